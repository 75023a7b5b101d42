// Decoding a directory of a file built in memory, with the record and its tables copied out.
#pragma once

#include <vector>

#include "tiff/directory_decoder.h"
#include "tiff/header_reader.h"
#include "tiff/strip_tables.h"
#include "support/tiff_test_files.h"

namespace tifftest {

using namespace pxtif;

struct DecodedPage {
    int32_t result = -99;
    TiffDirectory directory{};
    std::vector<uint32_t> offsets;  // with the closing 0 entry
    std::vector<uint32_t> counts;
    bool tablesNull = true;
    int32_t positionAfter = -1;
};

inline std::vector<uint32_t> tableOf(const uint32_t* table, int32_t stripCount) {
    std::vector<uint32_t> values;
    if (table != nullptr) values.assign(table, table + stripCount + 1);
    return values;
}

// Reads the header and decodes the first directory of bytes; releases the tables afterwards.
inline DecodedPage decodeFirst(const Bytes& bytes, int32_t fullMode) {
    OpenFile file(bytes);
    DecodedPage page;
    TiffCursor cursor{};
    if (readHeader(file.handle(), &cursor) != 1) return page;
    page.directory.fileSize = file.size();
    page.result = decodeDirectory(file.handle(), &cursor, &page.directory, fullMode);
    page.positionAfter = krnSeek(file.handle(), 0, krnSeekCurrent);
    page.tablesNull = page.directory.stripOffsets == nullptr && page.directory.stripByteCounts == nullptr;
    page.offsets = tableOf(page.directory.stripOffsets, page.directory.stripCount);
    page.counts = tableOf(page.directory.stripByteCounts, page.directory.stripCount);
    releaseStripTables(&page.directory);
    return page;
}

}  // namespace tifftest
