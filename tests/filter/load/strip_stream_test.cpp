// Strips read as one stream by the uncompressed and PackBits readers: rows that straddle strips,
// strips stored out of order or apart, PackBits rows whose codes run past their strip's end, data
// at any offset within a file page (the source places each refill by it), and a failing read in
// the middle of the strips.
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

// Pages of several read blocks whose data starts at a chosen offset modulo 4096: the source puts
// each refill at an address in phase with it, and the rows must be the same wherever that is.
struct PhaseCase {
    const char* name;
    uint32_t compression;
    uint32_t width;          // grey bytes a row; 1024 makes every full block start at the same phase
    uint32_t rowsPerStrip;   // 0: one strip
    uint32_t dataOffset;     // where the first strip begins in the file
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class StripPhase : public ::testing::TestWithParam<PhaseCase> {};

// Literal codes of up to 128 bytes, so that the codes are about as long as the rows.
Bytes packLiterals(const std::vector<uint8_t>& row) {
    Bytes coded;
    for (size_t at = 0; at < row.size(); at += 128) {
        const size_t bytes = std::min<size_t>(128, row.size() - at);
        coded.push_back(uint8_t(bytes - 1));
        coded.insert(coded.end(), row.begin() + long(at), row.begin() + long(at + bytes));
    }
    return coded;
}

TEST_P(StripPhase, RowsAreTheSameAtEveryDataPhase) {
    const PhaseCase& c = GetParam();
    constexpr uint32_t height = 600;  // more than two read blocks of 256 KiB at these widths
    Rows rows(height, std::vector<uint8_t>(c.width));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) rows[y][x] = uint8_t(y * 31 + x * 7 + (x >> 8));
    }
    const uint32_t rowsPerStrip = c.rowsPerStrip == 0 ? height : c.rowsPerStrip;
    // One blob (written at 8) holds the padding that puts the data at dataOffset and every strip.
    Bytes stored(c.dataOffset - 8, 0xEE);
    std::vector<uint32_t> offsets, counts;
    uint32_t at = c.dataOffset;
    for (uint32_t y = 0; y < height; y += rowsPerStrip) {
        Bytes strip;
        for (uint32_t r = y; r < std::min(height, y + rowsPerStrip); ++r) {
            const Bytes row = c.compression == packBits ? packLiterals(rows[r]) : Bytes(rows[r]);
            strip.insert(strip.end(), row.begin(), row.end());
        }
        offsets.push_back(at);
        counts.push_back(uint32_t(strip.size()));
        at += uint32_t(strip.size());
        stored.insert(stored.end(), strip.begin(), strip.end());
    }
    TiffBuilder b;
    b.page().image(c.width, height).shorts(259, {c.compression}).shorts(278, {rowsPerStrip}).strips({stored});
    b.longs(273, offsets).longs(279, counts);
    const testhost::Loaded loaded = testhost::loadBytes(std::string("strip_phase_") + c.name + ".tif", b.bytes());
    ASSERT_EQ(loaded.result, 1);
    ASSERT_EQ(loaded.image.rows.size(), rows.size());
    EXPECT_EQ(testhost::firstDifference(loaded.image.rows, rows), "");
}

INSTANTIATE_TEST_SUITE_P(
    Readers, StripPhase,
    ::testing::Values(PhaseCase{"OneStripAt8", none, 1024, 0, 8}, PhaseCase{"OneStripAtPageStart", none, 1024, 0, 4096},
                      PhaseCase{"OneStripAtPageEnd", none, 1024, 0, 4095},
                      PhaseCase{"OneStripOddRowsAt17", none, 1001, 0, 17},
                      PhaseCase{"StripsAt8", none, 1024, 16, 8}, PhaseCase{"StripsOddRowsAt4081", none, 1001, 7, 4081},
                      PhaseCase{"PackBitsAt8", packBits, 1024, 16, 8},
                      PhaseCase{"PackBitsAtPageEnd", packBits, 1024, 16, 4095},
                      PhaseCase{"PackBitsOneStripOddRowsAt2049", packBits, 1001, 0, 2049}),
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

TEST(StripStreamFaults, ReadsThatComeShortStillGiveEveryRow) {
    // Rows of 4 bytes handed over from where they were read, in strips of 2 rows or in one strip
    // (which is read on from the file, a read at a time); from the n-th read on every read brings
    // at most 3 bytes, so that refills bring less than a row and rows are put together from
    // several reads. The rows are the same for every n.
    constexpr uint8_t width = 4;
    for (const uint32_t rowsPerStrip : {2u, 6u}) {
        Rows good;
        std::vector<Bytes> strips(6 / rowsPerStrip);
        for (uint8_t y = 0; y < 6; ++y) {
            good.emplace_back();
            for (uint8_t x = 0; x < width; ++x) good.back().push_back(uint8_t(1 + y * width + x));
            Bytes& strip = strips[y / rowsPerStrip];
            strip.insert(strip.end(), good.back().begin(), good.back().end());
        }
        TiffBuilder b;
        b.page().image(width, 6).shorts(278, {rowsPerStrip}).strips(strips);
        const std::string path = testsupport::writeTempFile("strip_stream_short_reads.tif", b.bytes());
        krnTestReset();
        ASSERT_EQ(testhost::loadFile(path).image.rows, good);
        const int32_t reads = krnTestCallCount(KrnCall::read);
        int32_t loads = 0;
        for (int32_t nth = 1; nth <= reads; ++nth) {
            krnTestReset();
            krnTestShortTransfer(KrnCall::read, nth, 3, true);
            const testhost::Loaded loaded = testhost::loadFile(path);
            krnTestReset();
            if (loaded.result != 1) continue;  // a read of the header or directory
            ++loads;
            EXPECT_EQ(loaded.image.rows, good) << rowsPerStrip << " rows a strip, short from read " << nth;
        }
        EXPECT_GT(loads, 0) << rowsPerStrip << " rows a strip";
    }
}

}  // namespace
