// The host bitmap: how the row callback assembles rows and bands, and how a loaded page's pixels
// read as colours in display order.
#include <gtest/gtest.h>

#include "support/host_fixtures.h"

namespace {

using hosttest::Bytes;
using pxhost::PageBitmap;

struct Delivery {
    int32_t rowCount;  // rows in this call
    int32_t stride;    // bytes between rows of the call (the bitmap's bytesPerLine)
};

// Expected rows are unpadded and must all have the length of the first, which the test uses to cut
// up the pixels.
struct AssemblyCase {
    const char* name;
    int32_t width, height, bits;
    std::vector<Delivery> deliveries;
    std::vector<Bytes> expectedRows;  // every row of the bitmap after the deliveries
};

class RowAssembly : public ::testing::TestWithParam<AssemblyCase> {};

// Each delivery's rows hold the byte 16 × (row number in the call) + column, through their stride.
TEST_P(RowAssembly, StoresEachRowOnceAndNothingPastTheBitmap) {
    const AssemblyCase& c = GetParam();
    PageBitmap page;
    pxhost::startPage(page, c.bits);
    krnInitBitmap(&page.bitmap, c.width, c.height, c.bits);
    // Counts the rows of earlier calls, so values run on from call to call: the second of two
    // single rows starts with 16, not 0.
    int32_t base = 0;
    for (const Delivery& d : c.deliveries) {
        // receiveRows has no stride argument; it has to read the distance between rows from the
        // bitmap on each call.
        page.bitmap.bytesPerLine = d.stride;
        // The 64 spare bytes of 0xEE would show up in the pixels if a row were read past the data.
        // They also keep the size valid for a negative count: -3 rows of stride 4 wrap to -12,
        // plus 64 gives 52.
        Bytes rows(static_cast<size_t>(d.stride) * static_cast<size_t>(d.rowCount) + 64, 0xEE);
        for (int32_t r = 0; r < d.rowCount; ++r) {
            for (int32_t k = 0; k < d.stride; ++k) {
                rows[static_cast<size_t>(r * d.stride + k)] = static_cast<uint8_t>(16 * (base + r) + k);
            }
        }
        // The last argument carries the page's address, through which the callback finds where to
        // store. The answer is 1 even when the rows are dropped or the call is empty.
        EXPECT_EQ(pxhost::receiveRows(&page.bitmap, rows.data(), d.rowCount, reinterpret_cast<uintptr_t>(&page)), 1);
        base += std::max(d.rowCount, 0);
    }
    ASSERT_EQ(page.pixels.size(), c.expectedRows.size() * c.expectedRows[0].size());
    for (size_t y = 0; y < c.expectedRows.size(); ++y) {
        const Bytes row(page.pixels.begin() + static_cast<long>(y * c.expectedRows[0].size()),
                        page.pixels.begin() + static_cast<long>((y + 1) * c.expectedRows[0].size()));
        EXPECT_EQ(row, c.expectedRows[y]) << "row " << y;
    }
}

// In ABandLargerThanTheRowsLeftIsCut two bands of 2 rows meet a height of 3, so the row starting
// with 48 is dropped. In EmptyCallsStoreNothing only one of two rows arrives, and the other stays
// zero.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, RowAssembly,
    ::testing::Values(
        AssemblyCase{"SingleRowsTakeTheUnpaddedRow", 3, 2, 8, {{1, 4}, {1, 4}}, {{0, 1, 2}, {16, 17, 18}}},
        AssemblyCase{"BandRowsLieBytesPerLineApart", 2, 3, 8, {{2, 8}, {1, 8}}, {{0, 1}, {16, 17}, {32, 33}}},
        AssemblyCase{"RowsPastTheHeightAreDropped", 2, 2, 8, {{1, 4}, {1, 4}, {1, 4}}, {{0, 1}, {16, 17}}},
        AssemblyCase{"ABandLargerThanTheRowsLeftIsCut", 2, 3, 8, {{2, 4}, {2, 4}}, {{0, 1}, {16, 17}, {32, 33}}},
        AssemblyCase{"EmptyCallsStoreNothing", 1, 2, 8, {{0, 4}, {-3, 4}, {1, 4}}, {{0}, {0}}},
        // A band whose stride is shorter than a row gives no more than the stride.
        AssemblyCase{"ANarrowStrideIsNotOverread", 8, 2, 8, {{2, 4}}, {{0, 1, 2, 3, 0, 0, 0, 0}, {16, 17, 18, 19, 0, 0, 0, 0}}},
        AssemblyCase{"OneBitRowsAreWholeBytes", 10, 1, 1, {{1, 4}}, {{0, 1}}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

TEST(RowAssembly, APageTooLargeForTheHostStopsTheLoad) {
    PageBitmap page;
    pxhost::startPage(page, 24);
    krnInitBitmap(&page.bitmap, 60000, 60000, 24);
    // A row of this page would take 180000 bytes, so the refusal must come before anything is
    // copied from these 16.
    uint8_t row[16] = {};
    EXPECT_EQ(pxhost::receiveRows(&page.bitmap, row, 1, reinterpret_cast<uintptr_t>(&page)), pxhost::pageTooLarge);
    EXPECT_TRUE(page.pixels.empty());
}

TEST(RowAssembly, GeometryIsTakenOnceFromTheFirstCall) {
    PageBitmap page;
    pxhost::startPage(page, 8);
    krnInitBitmap(&page.bitmap, 2, 1, 8);
    uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    pxhost::receiveRows(&page.bitmap, row, 1, reinterpret_cast<uintptr_t>(&page));
    // A filter that changes the bitmap afterwards cannot make the host write past its memory.
    page.bitmap.width = 1000;
    page.bitmap.height = 1000;
    page.bitmap.bytesPerLine = 4000;
    // The page was fixed at 2 by 1 and is already full, so this row is dropped and still answered
    // with 1. Taking the new width would read far beyond the 8 bytes of row.
    EXPECT_EQ(pxhost::receiveRows(&page.bitmap, row, 1, reinterpret_cast<uintptr_t>(&page)), 1);
    EXPECT_EQ(page.pixels, (Bytes{1, 2}));
}

struct ColourCase {
    const char* name;
    int32_t width, bits;
    Bytes row;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> colours;
};

class PageColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PageColours, PixelsReadAsTheHostShowsThem) {
    const ColourCase& c = GetParam();
    const PageBitmap page = hosttest::makePage(c.width, 1, c.bits, {c.row}, c.palette);
    std::vector<uint32_t> colours(static_cast<size_t>(c.width));
    pxhost::pageColourRow(page, 0, colours.data());
    EXPECT_EQ(colours, c.colours);
}

// One-bit pixels come from the high bit down: 0xA0, 0x40 reads 1010000001 for 10 pixels, and each
// 1 picks the second palette colour. In the last 16-bit pixel, 0x0421, every channel is 1, which
// widens to 1 × 8 + 0 = 8, while a full 31 becomes 255.
INSTANTIATE_TEST_SUITE_P(
    Depths, PageColours,
    ::testing::Values(
        ColourCase{"OneBitThroughThePalette", 10, 1, {0xA0, 0x40}, {0xFFFFFF, 0x000000},
                   {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}},
        ColourCase{"FourBitsHighNibbleFirst", 3, 4, {0x21, 0x00}, {0x111111, 0x2200FF, 0x00FF00},
                   {0x00FF00, 0x2200FF, 0x111111}},
        ColourCase{"EightBitsThroughThePalette", 2, 8, {1, 0}, {0x102030, 0xA0B0C0}, {0xA0B0C0, 0x102030}},
        // 0x7C00 is pure red, 0x03E0 green, 0x001F blue; five bits widen by repeating their top bits.
        ColourCase{"SixteenBitsAreFiveFiveFiveLowByteFirst", 4, 16, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x21, 0x04},
                   {}, {0xFF0000, 0x00FF00, 0x0000FF, 0x080808}},
        ColourCase{"TwentyFourBitsAreRedGreenBlue", 2, 24, {1, 2, 3, 4, 5, 6}, {}, {0x010203, 0x040506}},
        ColourCase{"ThirtyTwoBitsDropTheFourthByte", 2, 32, {1, 2, 3, 99, 4, 5, 6, 99}, {}, {0x010203, 0x040506}}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST(PageColours, ABottomUpPageIsTurnedTopDown) {
    // The closing 2 makes this page bottom-up, so with 3 rows display row 0 comes from stored row
    // 2 and display row 2 from stored row 0.
    const PageBitmap page = hosttest::makePage(1, 3, 8, {{0}, {1}, {2}}, {0x000000, 0x010101, 0x020202}, 2);
    uint32_t colour = 0;
    pxhost::pageColourRow(page, 0, &colour);
    EXPECT_EQ(colour, 0x020202u);
    pxhost::pageColourRow(page, 2, &colour);
    EXPECT_EQ(colour, 0x000000u);
}

}  // namespace
