// libtiff's side of every case, doing the work our side does: decoding strips or tiles into a
// reused buffer and digesting every row, writing strips from memory, walking to a page.
#pragma once

#include <cstdint>
#include <string>

#include "compare/images.h"
#include "compare/outcome.h"

namespace compare {

// TIFFOpen modes: reading with read() and reading through a memory map of the file.
constexpr const char* libtiffRead = "rm";
constexpr const char* libtiffMapped = "rM";

// TIFFReadEncodedStrip or TIFFReadEncodedTile over the first page; tiles are placed into a band
// of whole rows first, as the filter hands tiled pages over.
Outcome loadLibtiff(const std::string& path, const char* mode);

// How libtiff is to store a saved picture: our save's compression and strip layout.
struct SaveLayout {
    uint16_t compression = 1;
    uint32_t rowsPerStrip = 0;
    uint32_t t4Options = 0;
};
Outcome saveLibtiff(const std::string& path, const Image& image, const SaveLayout& layout);
// The strip layout and compression of a file our save wrote, for libtiff to write the same.
bool layoutOf(const std::string& path, SaveLayout* layout);

// TIFFSetDirectory to the page (from 1) and its ImageLength; the digest as infoOurs gives it.
Outcome infoLibtiff(const std::string& path, const char* mode, int32_t page);

// The digest of a saved page's pixels as a viewer sees them, whatever way the writer stored them:
// bilevel 1 for black, grey levels through a colour map or photometric, RGB as it is.
Outcome pixelsOf(const std::string& path);
// The same digest of a picture in memory.
uint64_t pixelsOf(const Image& image);

}  // namespace compare
