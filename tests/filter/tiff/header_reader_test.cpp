#include <gtest/gtest.h>

#include "tiff/header_reader.h"
#include "support/tiff_test_files.h"

using namespace pxtif;

namespace {

using tifftest::Bytes;
using tifftest::OpenFile;

struct HeaderCase {
    const char* name;
    std::string mark;        // the two bytes of the byte-order mark
    uint32_t version;
    uint32_t firstOffset;
    size_t fileBytes;        // the file is padded with zeros to this size
    uint32_t entryCount;     // written at firstOffset when it lies in the file
    int32_t expected;
};

// Header bytes in the byte order that the mark's first letter names.
Bytes headerFile(const HeaderCase& c) {
    const testsupport::TiffBuilder numbers(c.mark[0] == 'M' ? 'M' : 'I');
    Bytes file{uint8_t(c.mark[0]), uint8_t(c.mark[1])};
    for (uint8_t b : numbers.u16(c.version)) file.push_back(b);
    for (uint8_t b : numbers.u32(c.firstOffset)) file.push_back(b);
    file.resize(c.fileBytes, 0);
    if (c.firstOffset + 2 <= c.fileBytes) {
        const Bytes count = numbers.u16(c.entryCount);
        file[c.firstOffset] = count[0];
        file[c.firstOffset + 1] = count[1];
    }
    return file;
}

class ReadHeader : public tifftest::KernelAccounted, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ReadHeader, ChecksMarkVersionAndFirstDirectory) {
    const HeaderCase& c = GetParam();
    OpenFile file(headerFile(c));
    TiffCursor cursor{'x', 7, 77, 7};
    ASSERT_EQ(readHeader(file.handle(), &cursor), c.expected);
    if (c.expected != 1) {
        if (c.mark[0] != c.mark[1]) {
            EXPECT_EQ(cursor.byteOrder, 'x') << "a refused mark leaves the cursor alone";
        }
        return;
    }
    EXPECT_EQ(cursor.byteOrder, c.mark[0]);
    EXPECT_EQ(int32_t{cursor.version}, 42);
    EXPECT_EQ(int32_t{cursor.directoryOffset}, int32_t(c.firstOffset));
    EXPECT_EQ(directoryEntryCount(cursor), int32_t(c.entryCount));
    // The position is on the first entry, right behind the count.
    EXPECT_EQ(krnSeek(file.handle(), 0, krnSeekCurrent), int32_t(c.firstOffset + 2));
}

const HeaderCase headerCases[] = {
    {"LittleEndian", "II", 42, 8, 64, 3, 1},
    {"BigEndian", "MM", 42, 8, 64, 3, 1},
    {"VersionFortyThreeRefused", "II", 43, 8, 64, 3, 0},
    {"BigEndianVersionFortyThreeRefused", "MM", 43, 8, 64, 3, 0},
    {"MixedMarkIM", "IM", 42, 8, 64, 3, 0},
    {"MixedMarkMI", "MI", 42, 8, 64, 3, 0},
    {"NoMark", "PK", 42, 8, 64, 3, 0},
    {"ShortHeader", "II", 42, 8, 6, 3, 0},
    // The first directory may lie anywhere the file can be sought to, also in its last 64 bytes.
    {"FirstDirectoryNearTheEnd", "II", 42, 96, 100, 1, 1},
    {"FirstDirectoryCountBeyondTheEnd", "MM", 42, 99, 100, 1, 0},
    {"FirstDirectoryOffsetNegative", "II", 42, 0x80000000u, 64, 1, 0},
    // Entry counts are unsigned: 40000 is a large count, not a negative one.
    {"EntryCountAboveSignedRange", "MM", 42, 16, 64, 40000, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadHeader, ::testing::ValuesIn(headerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
