#include "band_delivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "support/test_host.h"
#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxcommon;

namespace {

using testhost::CollectedImage;
using testhost::collectRows;

constexpr int64_t bandBound = int64_t{256} * 1024 * 1024;

// Strips or tiles of tileWidth pixels and rowsPerStrip rows, each row tileRowBytes in a band row.
BandLayout pageOf(int32_t tileWidth, int32_t rowsPerStrip, int32_t tileRowBytes) {
    BandLayout layout;
    layout.tileWidth = tileWidth;
    layout.rowsPerStrip = rowsPerStrip;
    layout.tileRowBytes = tileRowBytes;
    layout.largestBand = bandBound;
    return layout;
}

HostBitmap bitmapOf(int32_t width, int32_t height, int32_t bits) {
    HostBitmap bitmap = testhost::blankBitmap(bits);
    krnInitBitmap(&bitmap, width, height, bits);
    return bitmap;
}

// Runs the hand-over loop with rows whose every byte is the number of the row produced (0, 1, ...).
int32_t runBands(BandHandover* handover, int32_t rowBytes) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    uint8_t produced = 0;
    int32_t result = 1;
    for (int32_t band = 0; result == 1 && band < handover->bandCount; ++band) {
        for (int32_t column = 0; result == 1 && column < handover->tilesAcross; ++column) {
            for (int32_t r = 0; result == 1 && r < handover->bandRows; ++r) {
                std::fill(row.begin(), row.end(), produced++);
                result = pxcommon::handOverRow(handover, column, r, row.data());
            }
        }
        if (result == 1) result = pxcommon::handOverBand(handover, band);
    }
    return result;
}

struct LayoutCase {
    const char* name;
    int32_t bitmapWidth, bitmapHeight, tileWidth, rowsPerStrip;
    bool stripLayout;
    int32_t bandRows, tilesAcross, bandCount;
};

class LayoutChoice : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutChoice, FollowsTheBitmapAndThePage) {
    const LayoutCase& c = GetParam();
    HostBitmap bitmap = bitmapOf(c.bitmapWidth, c.bitmapHeight, 8);
    BandHandover handover;
    ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, 0, pageOf(c.tileWidth, c.rowsPerStrip, c.tileWidth)),
              1);
    EXPECT_EQ(handover.stripLayout, c.stripLayout);
    EXPECT_EQ(handover.bandRows, c.bandRows);
    EXPECT_EQ(handover.tilesAcross, c.tilesAcross);
    EXPECT_EQ(handover.bandCount, c.bandCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutChoice,
    testing::Values(LayoutCase{"StripsOfEightRows", 10, 20, 10, 8, true, 8, 1, 3},
                    LayoutCase{"NoRowsPerStripIsOneBand", 10, 20, 10, 0, true, 20, 1, 1},
                    LayoutCase{"TallStripIsCutToTheBitmap", 10, 20, 10, 500, true, 20, 1, 1},
                    LayoutCase{"NegativeRowsPerStripCountsAsHuge", 10, 20, 10, -1, true, 20, 1, 1},
                    LayoutCase{"TilesAcrossRoundUp", 40, 20, 16, 16, false, 16, 3, 2},
                    LayoutCase{"NarrowerBitmapOfAStripPage", 10, 20, 30, 4, false, 4, 1, 5},
                    LayoutCase{"EmptyBitmapHasNoBands", 10, 0, 10, 8, true, 0, 1, 0}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(BandHandover, StripLayoutHandsOverSingleRowsUpToTheBitmapHeight) {
    HostBitmap bitmap = bitmapOf(4, 5, 8);
    CollectedImage image;
    BandHandover handover;
    ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(&image),
                                       pageOf(4, 3, 4)),
              1);
    ASSERT_EQ(runBands(&handover, 4), 1);
    // Two bands of three rows: the sixth row is decoded but dropped.
    ASSERT_EQ(image.rowCounts, std::vector<int32_t>(5, 1));
    for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(image.rows[size_t(r)], std::vector<uint8_t>(4, uint8_t(r)));
}

TEST(BandHandover, TileLayoutAssemblesBandsAndCutsAtBytesPerLine) {
    // Bitmap 10 pixels wide (12 bytes a line), tiles 4 x 2: three tile columns, the last one cut.
    HostBitmap bitmap = bitmapOf(10, 3, 8);
    CollectedImage image;
    image.rowBytes = 12;
    BandHandover handover;
    ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(&image),
                                       pageOf(4, 2, 4)),
              1);
    ASSERT_EQ(runBands(&handover, 4), 1);
    ASSERT_EQ(image.rowCounts, (std::vector<int32_t>{2, 1}));
    // Band 0: column c row r holds the number 2c + r; band 1 continues from 6.
    const std::vector<std::vector<uint8_t>> expected = {
        {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4},
        {1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5},
        {6, 6, 6, 6, 8, 8, 8, 8, 10, 10, 10, 10},
    };
    EXPECT_EQ(image.rows, expected);
}

TEST(BandHandover, TileColumnsPastTheLineAreDroppedWhole) {
    // A bitmap narrower than one tile: only the first column lands, and only bytesPerLine of it.
    HostBitmap bitmap = bitmapOf(2, 2, 8);  // 4 bytes a line
    CollectedImage image;
    image.rowBytes = 4;
    BandHandover handover;
    // Tiles one pixel wide, rows of 6 bytes handed over.
    ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(&image),
                                       pageOf(1, 2, 6)),
              1);
    EXPECT_EQ(handover.tilesAcross, 2);
    ASSERT_EQ(runBands(&handover, 6), 1);
    EXPECT_EQ(image.rows, (std::vector<std::vector<uint8_t>>{{0, 0, 0, 0}, {1, 1, 1, 1}}));
}

TEST(BandHandover, BandBytesNoTileCoversAreZero) {
    // A 1-bit bitmap 10 pixels wide has 4 bytes a line; one tile 16 pixels wide gives 2 of them.
    HostBitmap bitmap = bitmapOf(10, 2, 1);
    ASSERT_EQ(bitmap.bytesPerLine, 4);
    // Leave a freed block of the band buffer's size full of ones, as a heap would.
    void* used = krnAlloc(8);
    std::memset(used, 0xFF, 8);
    krnFree(used);
    CollectedImage image;
    image.rowBytes = 4;
    BandHandover handover;
    ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(&image),
                                       pageOf(16, 2, 2)),
              1);
    ASSERT_EQ(runBands(&handover, 2), 1);
    EXPECT_EQ(image.rows, (std::vector<std::vector<uint8_t>>{{0, 0, 0, 0}, {1, 1, 0, 0}}));
}

TEST(BandHandover, HostStopEndsTheHandOverWithItsValue) {
    for (bool strips : {true, false}) {
        HostBitmap bitmap = bitmapOf(8, 8, 8);
        CollectedImage image;
        image.stopAtCall = 1;
        image.stopValue = -300;
        BandHandover handover;
        ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(&image),
                                           pageOf(strips ? 8 : 4, 2, strips ? 8 : 4)),
                  1);
        EXPECT_EQ(runBands(&handover, 8), -300);
        EXPECT_EQ(image.rowCounts.size(), 1u);
    }
}

TEST(BandHandover, TileLayoutWithoutTileGeometryIsRefused) {
    HostBitmap bitmap = bitmapOf(8, 8, 8);
    for (const BandLayout& layout : {pageOf(4, 0, 4), pageOf(0, 4, 4), pageOf(-1, 4, 4)}) {
        BandHandover handover;
        EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, 0, layout), -9);
    }
}

TEST(BandHandover, BandBufferHoldsOnlyTheRowsTheBitmapHasAndIsReleased) {
    const KrnAccount before = krnTestAccount();
    {
        HostBitmap bitmap = bitmapOf(8, 3, 8);
        BandHandover handover;
        // A tile length far beyond the bitmap does not size the buffer.
        ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, 0, pageOf(4, 1 << 30, 4)), 1);
        EXPECT_EQ(handover.bufferRows, 3);
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks + 1);
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
}

TEST(BandHandover, NoMemoryForTheBandBuffer) {
    HostBitmap bitmap = bitmapOf(8, 8, 8);
    krnTestReset();
    krnTestFailCall(KrnCall::alloc, 1, false);
    BandHandover handover;
    EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, 0, pageOf(4, 4, 4)), -1);
    krnTestReset();
}

// A producer whose rows are filled with the number of the row produced (1, 2, ...), noting the
// slots it was asked to start and the rows it was asked for.
struct CountingProducer {
    explicit CountingProducer(int32_t rowBytes) : row(size_t(rowBytes)) {}
    std::vector<uint8_t> row;
    uint8_t produced = 0;
    std::vector<std::pair<int32_t, int32_t>> slots;  // band, column
    int32_t rowsAsked = 0;
    int32_t skips = 0;
    int32_t startSlot(int32_t band, int32_t column) {
        slots.emplace_back(band, column);
        return 1;
    }
    ProducedRows produce(int32_t, int32_t, int32_t, int32_t) {
        ++rowsAsked;
        std::fill(row.begin(), row.end(), ++produced);
        return ProducedRows{row.data(), 1, 0, 1};
    }
    void skipRestOfSlot() { ++skips; }
};

// The fax library's tile bands: each band is cleared to the fill byte before its tiles come in,
// so that what no tile reaches shows the host's white, and a tile column past the line is started
// (its strip is taken up) but none of its rows decoded.
TEST(BandHandover, FilledBandsAndSkippedColumnsPastTheLine) {
    // 1-bit bitmap 40 pixels wide (8 bytes a line, 5 of them reached by pixels), 3 rows; tiles of
    // 8 pixels (one byte) and 2 rows: five columns, all within the line, and bands of 2 and 1 rows.
    HostBitmap bitmap = bitmapOf(40, 3, 1);
    ASSERT_EQ(bitmap.bytesPerLine, 8);
    CollectedImage image;
    image.rowBytes = 8;
    BandLayout layout = pageOf(8, 2, 1);
    layout.bandFill = 0xFF;
    layout.skipsColumnsPastLine = true;
    BandHandover handover;
    ASSERT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(&image), layout),
              1);
    CountingProducer producer{1};
    ASSERT_EQ(pxcommon::handOverRows(&handover, SlotRows::shownRows, producer), 1);
    ASSERT_EQ(image.rowCounts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(image.rows, (std::vector<std::vector<uint8_t>>{{1, 3, 5, 7, 9, 0xFF, 0xFF, 0xFF},
                                                             {2, 4, 6, 8, 10, 0xFF, 0xFF, 0xFF},
                                                             {11, 12, 13, 14, 15, 0xFF, 0xFF, 0xFF}}));

    // Tiles two bytes wide on a 4-byte line: columns 2 to 4 lie past it.
    HostBitmap narrow = bitmapOf(10, 2, 1);
    ASSERT_EQ(narrow.bytesPerLine, 4);
    layout = pageOf(2, 2, 2);
    layout.bandFill = 0;
    layout.skipsColumnsPastLine = true;
    CollectedImage narrowImage;
    narrowImage.rowBytes = 4;
    BandHandover narrowHandover;
    ASSERT_EQ(pxcommon::beginBandHandover(&narrowHandover, &narrow, collectRows,
                                          reinterpret_cast<uintptr_t>(&narrowImage), layout),
              1);
    CountingProducer skipping{2};
    ASSERT_EQ(pxcommon::handOverRows(&narrowHandover, SlotRows::shownRows, skipping), 1);
    EXPECT_EQ(skipping.slots.size(), 5u);
    EXPECT_EQ(skipping.rowsAsked, 4);
    EXPECT_EQ(narrowImage.rows, (std::vector<std::vector<uint8_t>>{{1, 1, 3, 3}, {2, 2, 4, 4}}));
}

TEST(BandHandover, BandOverTheBoundIsRefusedUnallocated) {
    HostBitmap bitmap = bitmapOf(64, 16, 8);
    krnTestReset();
    BandLayout layout = pageOf(8, 16, 8);
    layout.largestBand = int64_t{bitmap.bytesPerLine} * 16 - 1;
    {
        BandHandover handover;
        EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, 0, layout), -1);
    }
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 0);
    layout.largestBand += 1;
    BandHandover handover;
    EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, 0, layout), 1);
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 1);
    krnTestReset();
}

}  // namespace

// A producer over a table of tableSlots slots: the rows of a slot are filled with a number of their
// own (1, 2, ...), the slots after the table's end with the blank byte. Only with TellsEnd does it
// say when its table has ended, which lets the hand-over repeat the blank row across the band.
template <bool TellsEnd>
struct EndingProducer {
    EndingProducer(int32_t rowBytes, int32_t tableSlots) : row(size_t(rowBytes)), slotsInTable(tableSlots) {}
    std::vector<uint8_t> row;
    int32_t slotsInTable;
    int32_t started = 0;
    uint8_t produced = 0;
    int32_t startSlot(int32_t, int32_t) {
        ++started;
        return 1;
    }
    ProducedRows produce(int32_t, int32_t, int32_t, int32_t) {
        if (started > slotsInTable) {
            std::fill(row.begin(), row.end(), uint8_t{0x80});
        } else {
            std::fill(row.begin(), row.end(), ++produced);
        }
        return ProducedRows{row.data(), 1, 0, 1};
    }
    void skipRestOfSlot() {}
    bool slotsLeft() const
        requires TellsEnd
    {
        return started <= slotsInTable;
    }
};

struct TableEndCase {
    const char* name;
    int32_t bitmapWidth;
    int32_t bitmapHeight;
    int32_t tileWidth;     // pixels; tileRowBytes follows
    int32_t tileLength;
    int32_t tableSlots;    // slots before the table ends
};

class BlankAfterTableEnd : public ::testing::TestWithParam<TableEndCase> {};

// Once the table has ended, the band holds exactly what starting and decoding every remaining
// column would have put there, with the blank row unlike the band's fill and the last column cut
// at the line; and past the table's end only one slot is started a band.
TEST_P(BlankAfterTableEnd, BandsMatchTheColumnByColumnHandOver) {
    const TableEndCase& c = GetParam();
    const int32_t tileRowBytes = (c.tileWidth + 7) / 8;
    auto handOver = [&](auto& producer, CollectedImage* image) {
        HostBitmap bitmap = bitmapOf(c.bitmapWidth, c.bitmapHeight, 1);
        image->rowBytes = bitmap.bytesPerLine;
        BandLayout layout = pageOf(c.tileWidth, c.tileLength, tileRowBytes);
        layout.bandFill = 0xFF;
        layout.skipsColumnsPastLine = true;
        BandHandover handover;
        EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(image), layout),
                  1);
        EXPECT_EQ(pxcommon::handOverRows(&handover, SlotRows::shownRows, producer), 1);
    };
    EndingProducer<false> everyColumn(tileRowBytes, c.tableSlots);
    CollectedImage expected;
    handOver(everyColumn, &expected);
    EndingProducer<true> endAware(tileRowBytes, c.tableSlots);
    CollectedImage image;
    handOver(endAware, &image);
    EXPECT_EQ(image.rowCounts, expected.rowCounts);
    EXPECT_EQ(testhost::firstDifference(image.rows, expected.rows), "");
    const int32_t bands = (c.bitmapHeight + c.tileLength - 1) / c.tileLength;
    EXPECT_LE(endAware.started, c.tableSlots + bands);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BlankAfterTableEnd,
    ::testing::Values(TableEndCase{"OnePixelTilesEndMidBand", 200, 3, 1, 1, 7},
                      TableEndCase{"ThreeByteTilesCutAtTheLine", 100, 5, 20, 2, 4},
                      TableEndCase{"ColumnsPastTheLine", 8, 2, 1, 2, 0},
                      TableEndCase{"EndInTheSecondBand", 64, 4, 5, 2, 12},
                      TableEndCase{"TableCoversThePage", 24, 2, 8, 1, 6}),
    [](const ::testing::TestParamInfo<TableEndCase>& info) { return std::string(info.param.name); });

// A producer whose slots give rows numbered on from 1, until row repeatFrom + column of the slot,
// and from there the same row to the slot's end. With Runs that row comes once for all of them
// (stride 0), as a decoder whose data has ended gives it, and the producer says when its table of
// tableSlots slots has ended (none when tableSlots is negative); without, every row comes once and
// every slot is started. Slots past the table give the blank byte.
template <bool Runs>
struct RepeatingProducer {
    RepeatingProducer(int32_t rowBytes, int32_t from, int32_t slots)
        : row(size_t(rowBytes)), repeatFrom(from), tableSlots(slots) {}
    std::vector<uint8_t> row;
    int32_t repeatFrom;
    int32_t tableSlots;
    int32_t started = 0;
    uint8_t produced = 0;
    int32_t startSlot(int32_t, int32_t) {
        ++started;
        return 1;
    }
    ProducedRows produce(int32_t, int32_t column, int32_t r, int32_t rowsLeft) {
        if (tableSlots >= 0 && started > tableSlots) {
            std::fill(row.begin(), row.end(), uint8_t{0x5A});
            return ProducedRows{row.data(), 1, 0, 1};
        }
        if (r < repeatFrom + column) {
            std::fill(row.begin(), row.end(), ++produced);
            return ProducedRows{row.data(), 1, 0, 1};
        }
        std::fill(row.begin(), row.end(), uint8_t(0xA0 + column));
        return ProducedRows{row.data(), Runs ? rowsLeft : 1, 0, 1};
    }
    void skipRestOfSlot() {}
    bool slotsLeft() const
        requires Runs
    {
        return tableSlots < 0 || started <= tableSlots;
    }
};

struct RepeatCase {
    const char* name;
    int32_t bitmapWidth;
    int32_t bitmapHeight;
    int32_t tileWidth;
    int32_t tileRowBytes;
    int32_t tileLength;
    int32_t repeatFrom;
    int32_t tableSlots;
    SlotRows rows;
    int32_t bandFill = -1;
};

class RepeatedRows : public ::testing::TestWithParam<RepeatCase> {};

// A run of one repeated row puts into the band exactly what the same rows one at a time put there:
// none past the rows the band holds, none past the line, the last column cut at it; and where the
// table ends after such runs, the lines copied down whole hold what every column started and
// produced row by row would have put there.
TEST_P(RepeatedRows, BandsMatchTheRowByRowHandOver) {
    const RepeatCase& c = GetParam();
    auto handOver = [&](auto& producer, CollectedImage* image) {
        HostBitmap bitmap = bitmapOf(c.bitmapWidth, c.bitmapHeight, 8);
        image->rowBytes = bitmap.bytesPerLine;
        BandLayout layout = pageOf(c.tileWidth, c.tileLength, c.tileRowBytes);
        layout.bandFill = c.bandFill;
        BandHandover handover;
        EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(image), layout),
                  1);
        EXPECT_EQ(pxcommon::handOverRows(&handover, c.rows, producer), 1);
    };
    // The runs go first: a band that the row-by-row hand-over freed could lend them its bytes.
    RepeatingProducer<true> runs(c.tileRowBytes, c.repeatFrom, c.tableSlots);
    CollectedImage image;
    handOver(runs, &image);
    RepeatingProducer<false> rowByRow(c.tileRowBytes, c.repeatFrom, c.tableSlots);
    CollectedImage expected;
    handOver(rowByRow, &expected);
    EXPECT_EQ(image.rowCounts, expected.rowCounts);
    EXPECT_EQ(testhost::firstDifference(image.rows, expected.rows), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RepeatedRows,
    ::testing::Values(RepeatCase{"FromTheFirstRow", 12, 6, 4, 4, 3, 0, -1, SlotRows::shownRows},
                      RepeatCase{"MidTileLastColumnCut", 10, 8, 4, 4, 4, 2, -1, SlotRows::wholeBand},
                      // Tile rows of three bytes a pixel: the second column is cut, the third lies
                      // past the line.
                      RepeatCase{"ColumnsPastTheLine", 3, 4, 1, 3, 4, 1, -1, SlotRows::wholeBand},
                      RepeatCase{"BitmapShorterThanTheTile", 16, 3, 8, 8, 10, 1, -1, SlotRows::bufferRows},
                      RepeatCase{"LastBandCut", 8, 7, 8, 8, 3, 2, -1, SlotRows::shownRows},
                      // Runs from rows 2, 3 and 4 of the first three columns, then the table ends:
                      // the lines from row 4 on are alike; on a padded line, and on a cleared band.
                      RepeatCase{"TableEndsAfterRuns", 21, 12, 4, 4, 12, 2, 3, SlotRows::shownRows},
                      RepeatCase{"TableEndsAfterRunsClearedBand", 21, 12, 4, 4, 12, 2, 3, SlotRows::shownRows, 0x5A},
                      RepeatCase{"TableEndsInTheSecondBand", 16, 10, 4, 4, 6, 1, 6, SlotRows::wholeBand},
                      // One-byte columns of a line ten times wider, each ending in a run a row
                      // lower than the last, down a band of many rows: the band is copied down
                      // once, and every column's rows above its run stay its own.
                      RepeatCase{"NarrowColumnsOfATallBandEachEndInARun", 30, 150, 1, 1, 200, 1, 12,
                                 SlotRows::shownRows},
                      // A run that starts past the band's rows leaves nothing to copy down.
                      RepeatCase{"RunsPastTheBandsRows", 12, 5, 4, 4, 5, 4, 2, SlotRows::shownRows}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

namespace {

// A producer whose slot rows are rows of their own down to a column's fill row, then one fill row to
// the slot's end, and from secondFillAfter rows later another. With Repeats each fill comes as one
// row given many times (stride 0), as a decoder whose data has ended gives it; without, row by row.
template <bool Repeats>
struct FillingProducer {
    FillingProducer(int32_t rowBytes, std::vector<int32_t> fills, int32_t secondAfter)
        : row(size_t(rowBytes)), fillFrom(std::move(fills)), secondFillAfter(secondAfter) {}
    std::vector<uint8_t> row;
    std::vector<int32_t> fillFrom;  // by column, taken round
    int32_t secondFillAfter;
    int32_t startSlot(int32_t, int32_t) { return 1; }
    ProducedRows produce(int32_t band, int32_t column, int32_t r, int32_t rowsLeft) {
        const int32_t first = fillFrom[size_t(column) % fillFrom.size()];
        const int32_t second = first + secondFillAfter;
        const int32_t base = r < first ? 1 + band * 31 + column * 7 + r : (r < second ? 0xA0 : 0xD0) + band + column;
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(base + 3 * i);
        if (r < first) return ProducedRows{row.data(), 1, 0, 1};
        const int32_t count = r < second ? std::min(rowsLeft, second - r) : rowsLeft;
        return ProducedRows{row.data(), Repeats ? count : 1, 0, 1};
    }
    void skipRestOfSlot() {}
};

struct GivenAtOnceCase {
    const char* name;
    int32_t bitmapWidth, bitmapHeight;  // 8-bit
    int32_t tileWidth, tileLength, tileRowBytes;
    std::vector<int32_t> fillFrom;
    int32_t secondFillAfter;
    int32_t stopAtCall;  // the host's call that answers 3; 0: none
};

void PrintTo(const GivenAtOnceCase& c, std::ostream* out) { *out << c.name; }

class RepeatedRowsGivenAtOnce : public ::testing::TestWithParam<GivenAtOnceCase> {};

// A row given many times at once leaves the host exactly what giving it row by row would: the band's
// bytes (its line padding too), the calls and their row counts, and the host's stop.
TEST_P(RepeatedRowsGivenAtOnce, MatchTheRowByRowHandOver) {
    const GivenAtOnceCase& c = GetParam();
    auto handOver = [&](auto& producer, CollectedImage* image) {
        HostBitmap bitmap = bitmapOf(c.bitmapWidth, c.bitmapHeight, 8);
        image->rowBytes = bitmap.bytesPerLine;
        image->stopAtCall = c.stopAtCall;
        image->stopValue = 3;
        BandHandover handover;
        EXPECT_EQ(pxcommon::beginBandHandover(&handover, &bitmap, collectRows, reinterpret_cast<uintptr_t>(image),
                                              pageOf(c.tileWidth, c.tileLength, c.tileRowBytes)),
                  1);
        return pxcommon::handOverRows(&handover, SlotRows::bufferRows, producer);
    };
    // A row the strip layout hands over holds the whole line, as a reader's row buffer does.
    const int32_t rowBytes = std::max(c.tileRowBytes, bitmapOf(c.bitmapWidth, c.bitmapHeight, 8).bytesPerLine);
    FillingProducer<false> rowByRow(rowBytes, c.fillFrom, c.secondFillAfter);
    CollectedImage expected;
    const int32_t expectedResult = handOver(rowByRow, &expected);
    FillingProducer<true> repeating(rowBytes, c.fillFrom, c.secondFillAfter);
    CollectedImage image;
    EXPECT_EQ(handOver(repeating, &image), expectedResult);
    EXPECT_EQ(image.rowCounts, expected.rowCounts);
    EXPECT_EQ(testhost::firstDifference(image.rows, expected.rows), "");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RepeatedRowsGivenAtOnce,
    ::testing::Values(GivenAtOnceCase{"OneTileWiderAndLongerThanTheBitmap", 12, 20, 30, 32, 30, {3}, 100, 0},
                      GivenAtOnceCase{"ColumnsFillFromOtherRowsLastCutAtTheLine", 40, 9, 16, 4, 16, {2, 0, 3}, 100, 0},
                      GivenAtOnceCase{"FillsFromTheTopRightOfAColumnOfOwnRows", 36, 13, 12, 6, 12, {6, 0, 0}, 100, 0},
                      GivenAtOnceCase{"ASecondFillBelowTheFirst", 20, 11, 10, 8, 10, {1, 2}, 2, 0},
                      GivenAtOnceCase{"LinePaddingNoColumnReaches", 10, 7, 5, 7, 5, {0, 1}, 3, 0},
                      GivenAtOnceCase{"NarrowColumnsOfAWideLine", 200, 9, 16, 5, 16, {2, 0, 3}, 2, 0},
                      // Later columns' own rows reach above and below the lines left due by the
                      // runs before them, and a second run starts inside them.
                      GivenAtOnceCase{"OwnRowsAboveAndBelowTheDueLines", 24, 40, 3, 40, 3, {5, 1, 9, 0, 7}, 4, 0},
                      GivenAtOnceCase{"StripLayoutHostStops", 10, 20, 10, 8, 10, {2}, 100, 5},
                      GivenAtOnceCase{"TileLayoutHostStopsAtTheSecondBand", 24, 12, 8, 5, 8, {1, 4, 0}, 2, 2}),
    [](const ::testing::TestParamInfo<GivenAtOnceCase>& info) { return std::string(info.param.name); });

}  // namespace
