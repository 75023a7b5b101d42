// Strips read as one stream by the uncompressed and PackBits readers: rows that straddle strips,
// strips stored out of order or apart, PackBits rows whose codes run past their strip's end, and
// a failing read in the middle of the strips.
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;
using Rows = std::vector<std::vector<uint8_t>>;

struct StreamCase {
    const char* name;
    uint32_t compression;
    uint32_t width, height, rowsPerStrip;
    std::vector<Bytes> strips;
    std::vector<uint32_t> offsets;  // empty: as written, one after the other from offset 8
    std::vector<uint32_t> counts;   // empty: each strip's size
    Rows expected;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StripStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StripStream, RowsComeFromTheStripsInTableOrder) {
    const StreamCase& c = GetParam();
    TiffBuilder b;
    b.page().image(c.width, c.height).shorts(259, {c.compression}).shorts(278, {c.rowsPerStrip}).strips(c.strips);
    if (!c.offsets.empty()) b.longs(273, c.offsets);
    if (!c.counts.empty()) b.longs(279, c.counts);
    const testhost::Loaded loaded = testhost::loadBytes(std::string("strip_stream_") + c.name + ".tif", b.bytes());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.image.rows, c.expected);
}

constexpr uint32_t none = 1;
constexpr uint32_t packBits = 32773;

INSTANTIATE_TEST_SUITE_P(
    Readers, StripStream,
    ::testing::Values(
        StreamCase{"UncompressedRowsStraddleStrips", none, 3, 2, 1, {{1, 2, 3, 4}, {5, 6}}, {}, {}, {{1, 2, 3}, {4, 5, 6}}},
        StreamCase{"UncompressedRowsLongerThanAStrip", none, 6, 2, 1,
                   {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, {}, {}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
        StreamCase{"UncompressedPaddedStrips", none, 3, 2, 1, {{1, 2, 3}, {4, 5, 6}}, {}, {}, {{1, 2, 3}, {4, 5, 6}}},
        StreamCase{"UncompressedStripsOutOfFileOrder", none, 3, 2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}, {12, 8}, {},
                   {{5, 6, 7}, {8, 1, 2}}},
        // Rows of two replicate codes each: strips that end on a row boundary and follow one
        // another, strips with the writer's pad byte between them, strips stored the other way round.
        StreamCase{"PackBitsAdjacentStrips", packBits, 4, 4, 2, {{0xFD, 9, 0xFD, 8}, {0xFD, 7, 0xFD, 6}}, {}, {},
                   {{9, 9, 9, 9}, {8, 8, 8, 8}, {7, 7, 7, 7}, {6, 6, 6, 6}}},
        StreamCase{"PackBitsPaddedStrips", packBits, 4, 2, 1, {{0x03, 1, 2, 3, 4}, {0xFD, 7}}, {}, {},
                   {{1, 2, 3, 4}, {7, 7, 7, 7}}},
        StreamCase{"PackBitsStripsOutOfFileOrder", packBits, 4, 4, 2, {{0xFD, 9, 0xFD, 8}, {0xFD, 7, 0xFD, 6}}, {12, 8},
                   {}, {{7, 7, 7, 7}, {6, 6, 6, 6}, {9, 9, 9, 9}, {8, 8, 8, 8}}},
        // The second row's literal reads on into the next strip; the row after it still starts
        // at that strip's own offset.
        StreamCase{"PackBitsRowRunsPastItsStrip", packBits, 4, 4, 2, {{0xFD, 9, 0x03, 1}, {0xFD, 5, 0xFD, 6}}, {}, {},
                   {{9, 9, 9, 9}, {1, 0xFD, 5, 0xFD}, {5, 5, 5, 5}, {6, 6, 6, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripStreamFaults, AFailedReadCostsOnlyTheRowThatMeetsIt) {
    // Every strip is one row; a strip whose read fails leaves its row as the row before it was.
    // Rows of 2 bytes are filled in the row buffer (the bitmap line is wider); rows of 4 are
    // handed over from where they were read.
    for (const uint8_t width : {2, 4}) {
        Rows good;
        for (uint8_t y = 0; y < 4; ++y) {
            good.emplace_back();
            for (uint8_t x = 0; x < width; ++x) good.back().push_back(uint8_t(1 + y * width + x));
        }
        // Stored last row first, so that every strip takes a read of its own.
        const std::vector<Bytes> stored(good.rbegin(), good.rend());
        std::vector<uint32_t> offsets;
        for (uint32_t y = 0; y < 4; ++y) offsets.push_back(8 + (3 - y) * width);
        TiffBuilder b;
        b.page().image(width, 4).shorts(278, {1}).strips(stored).longs(273, offsets);
        const std::string path = testsupport::writeTempFile("strip_stream_faults.tif", b.bytes());
        krnTestReset();
        ASSERT_EQ(testhost::loadFile(path).image.rows, good);
        const int32_t reads = krnTestCallCount(KrnCall::read);
        for (int32_t nth = 1; nth <= reads; ++nth) {
            krnTestReset();
            krnTestFailCall(KrnCall::read, nth, false);
            const testhost::Loaded loaded = testhost::loadFile(path);
            krnTestReset();
            if (loaded.result != 1) continue;  // a read of the header or directory
            ASSERT_EQ(loaded.image.rows.size(), good.size());
            int32_t spoilt = 0;
            for (size_t y = 0; y < good.size(); ++y) {
                if (loaded.image.rows[y] == good[y]) continue;
                ++spoilt;
                const std::vector<uint8_t> before = y == 0 ? std::vector<uint8_t>(width, 0) : good[y - 1];
                EXPECT_EQ(loaded.image.rows[y], before) << "width " << int(width) << ", read " << nth;
            }
            EXPECT_LE(spoilt, 1) << "width " << int(width) << ", read " << nth;
        }
    }
}

}  // namespace
