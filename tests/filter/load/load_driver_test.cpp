/*
 * Builds small TIFF files, loads them through fltLoad and checks the result code, the rows handed
 * to the host and the bitmap fields the load fills in or leaves alone. A shared fixture notes the
 * kernel's account before each test and compares it afterwards, so a test also fails when its load
 * leaks a block, leaves a file open or closes one twice. Two table-driven suites build on that
 * fixture: one lists pages with the bitmap set-up they should produce, the other lists pages that
 * must be refused, with the code and how far the load had got.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/test_host.h"
#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using testhost::Loaded;
using testhost::loadBytes;
using testhost::loadFile;
using testsupport::Bytes;
using testsupport::TiffBuilder;

using Rows = std::vector<std::vector<uint8_t>>;

class LoadDriver : public testing::Test {
protected:
    void SetUp() override {
        krnTestReset();
        // Read after the reset, just as TearDown resets before it reads, so both accounts are
        // taken in the same state.
        before_ = krnTestAccount();
    }
    void TearDown() override {
        krnTestReset();
        const KrnAccount after = krnTestAccount();
        EXPECT_EQ(after.liveBlocks, before_.liveBlocks) << "blocks left allocated";
        EXPECT_EQ(after.openHandles, before_.openHandles) << "files left open";
        EXPECT_EQ(after.badCloses, before_.badCloses) << "a file closed twice";
    }
    // The checks compare against this starting point rather than zero, so blocks or handles that
    // existed before the test are not blamed on it.
    KrnAccount before_{};
};

TEST_F(LoadDriver, RefusesRequestsBeforeOpeningAnything) {
    // The file does not exist, so -27 rather than the -10 expected below for a missing file shows
    // that the depth is judged before the open is tried.
    for (int32_t bits : {0, 2, 12, 15, 48}) {
        const Loaded loaded = loadFile("/nonexistent.tif", 1, bits);
        EXPECT_EQ(loaded.result, -27) << bits;
    }
    HostBitmap bitmap = testhost::blankBitmap(8);
    // Only the bitmap is filled in and the rest of the request stays zero, which must be answered
    // with -8.
    LoadBlock request{};
    request.bitmap = &bitmap;
    EXPECT_EQ(fltLoad(&request), -8);
    EXPECT_EQ(loadFile("/nonexistent/page.tif").result, -10);
    EXPECT_EQ(loadBytes("not_tiff.tif", Bytes(64, 'x')).result, -9);
    // The text file above does exist and has to be opened before it can be found not to be a TIFF,
    // so this also covers closing the file on the -9 path.
    EXPECT_EQ(krnTestAccount().openHandles, before_.openHandles);
}

TEST_F(LoadDriver, PageNumberChoosesThePageAndPastTheLastGivesTheLast) {
    TiffBuilder builder;
    testsupport::greyPage(builder, {{1, 2}});
    testsupport::greyPage(builder, {{3, 4}});
    testsupport::greyPage(builder, {{5, 6}});
    const std::string path = testsupport::writeTempFile("three_pages.tif", builder.bytes());
    // Each pair is the page asked for and the first pixel expected. Numbers below 1 give page 1,
    // which starts with 1, and 9 gives page 3, which starts with 5.
    const std::vector<std::pair<int32_t, uint8_t>> cases = {{-5, 1}, {0, 1}, {1, 1}, {2, 3}, {3, 5}, {9, 5}};
    for (const auto& [pageNumber, firstPixel] : cases) {
        const Loaded loaded = loadFile(path, pageNumber);
        ASSERT_EQ(loaded.result, 1) << pageNumber;
        // The addition yields an int, which the braces would refuse to narrow to a byte without
        // the cast.
        EXPECT_EQ(loaded.image.rows, (Rows{{firstPixel, uint8_t(firstPixel + 1)}})) << pageNumber;
    }
}

TEST_F(LoadDriver, LaterPageThatFailsToDecodeLoadsTheLastGoodPage) {
    TiffBuilder builder;
    testsupport::greyPage(builder, {{7, 8}});
    // Page 2 has compression 6, which fails its decoding.
    testsupport::greyPage(builder, {{9, 9}}).shorts(259, {6});
    // The answer is success with page 1's row, so the result code alone does not tell a caller
    // that page 2 was passed over.
    const Loaded loaded = loadBytes("bad_second_page.tif", builder.bytes(), 2);
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.image.rows, (Rows{{7, 8}}));
}

// A later page whose entries decode but whose strip table lies beyond the file: the information
// query describes that page, so the load refuses it rather than hand over the page before it.
TEST_F(LoadDriver, LaterPageWithUnreadableStripsIsRefusedNotReplaced) {
    TiffBuilder builder;
    testsupport::greyPage(builder, {{7, 8}});
    // Two LONG strip offsets take 8 bytes, more than the 4 an entry can hold itself, so the value
    // is read as the file position of the table. With a count of 1 it would be the strip's offset
    // instead, and the table could not be out of reach.
    testsupport::greyPage(builder, {{9, 9}, {9, 9}}).rawEntry(273, 4, 2, 0x7FFFFF00);
    const std::string path = testsupport::writeTempFile("unreadable_second_strips.tif", builder.bytes());

    ImageInfo info{};
    InfoBlock query{};
    query.fileHandle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    query.info = &info;
    query.pageNumber = 2;
    ASSERT_EQ(fltInfo(&query), 1);
    // The query works on a handle the caller opened and leaves it open, so the test closes it;
    // otherwise TearDown would report an open file.
    krnClose(query.fileHandle);
    EXPECT_EQ(info.describedPage, 2);
    // Page 1 has one row and page 2 has two, so the height confirms which page was described.
    EXPECT_EQ(info.height, 2);

    const int64_t blocks = krnTestAccount().liveBlocks;
    const Loaded loaded = loadFile(path, 2);
    EXPECT_EQ(loaded.result, pxBadHeader);
    EXPECT_TRUE(loaded.image.rows.empty());
    EXPECT_EQ(krnTestAccount().liveBlocks, blocks);
    // The same file still gives its first page when asked for it: the refusal belongs to page 2,
    // not to the file.
    EXPECT_EQ(loadFile(path, 1).image.rows, (Rows{{7, 8}}));
}

// The name serves as both test name and file name. firstGreys may be shorter than the palette, as
// only the entries listed are compared, and is left empty for pages without one.
struct BitmapCase {
    const char* name;
    std::function<void(TiffBuilder&)> page;
    int32_t bits;         // as given to krnInitBitmap
    uint32_t flagsSet;    // paletteValid | greyRamp as expected
    int32_t colorCount;
    std::vector<uint8_t> firstGreys;  // red of palette entries 0, 1, ... (blue and green alike)
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LoadBitmapSetUp : public LoadDriver, public testing::WithParamInterface<BitmapCase> {};

TEST_P(LoadBitmapSetUp, DescribesThePageAndItsPalette) {
    const BitmapCase& c = GetParam();
    TiffBuilder builder;
    c.page(builder);
    const Loaded loaded = loadBytes(std::string(c.name) + ".tif", builder.bytes(), 1, 24);
    ASSERT_EQ(loaded.result, 1);
    const HostBitmap& bitmap = loaded.bitmap;
    EXPECT_EQ(bitmap.bitsPerPixel, c.bits);
    EXPECT_EQ(bitmap.flags & (paletteValid | greyRamp), c.flagsSet);
    EXPECT_EQ(bitmap.colorCount, c.colorCount);
    EXPECT_EQ(bitmap.formatCode, 3);
    EXPECT_EQ(bitmap.bitmapInfo.biSize, 40u);
    EXPECT_EQ(bitmap.bitmapInfo.biBitCount, 24);  // the depth asked for, not the page's
    EXPECT_EQ(bitmap.bitmapInfo.biPlanes, 1);
    // The limit includes 16-bit pixels, so a bitmap can be marked low depth and still have no
    // palette.
    EXPECT_EQ(bitmap.lowDepth, c.bits <= 16 ? 1u : 0u);
    for (size_t j = 0; j < c.firstGreys.size(); ++j) {
        EXPECT_EQ(bitmap.palette[j].rgbRed, c.firstGreys[j]) << j;
        EXPECT_EQ(bitmap.palette[j].rgbBlue, c.firstGreys[j]) << j;
        EXPECT_EQ(bitmap.palette[j].rgbReserved, 0) << j;
    }
}

void onePixelPage(TiffBuilder& b, uint32_t bits, uint32_t samples, uint32_t photometric) {
    // Eight bytes cover the widest pixel used here, four samples of 16 bits, so no case can fail
    // for want of strip data.
    b.page().image(1, 1, bits, samples).shorts(262, {photometric}).strips({Bytes(8, 0)});
}

// The grey levels follow from the depth. At four bits entry j is 16 * j + 8, giving 8, 24, 40, and
// white-is-zero takes that from 255, giving 247, 231. At two bits the step is 85, and at eight
// bits entry j is j or 255 - j. Grey samples of 12, 16 or 32 bits end up as 8-bit grey, while a
// single 16-bit sample with photometric 2 stays at 16 bits without a palette.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadBitmapSetUp,
    testing::Values(
        BitmapCase{"BilevelWhiteIsZero", [](TiffBuilder& b) { onePixelPage(b, 1, 1, 0); }, 1, paletteValid | greyRamp,
                   2, {255, 0}},
        BitmapCase{"BilevelBlackIsZero", [](TiffBuilder& b) { onePixelPage(b, 1, 1, 1); }, 1, paletteValid | greyRamp,
                   2, {0, 255}},
        BitmapCase{"FourBitRgbIsReadAsGrey", [](TiffBuilder& b) { onePixelPage(b, 4, 1, 2); }, 4,
                   paletteValid | greyRamp, 16, {8, 24, 40}},
        BitmapCase{"FourBitWhiteIsZero", [](TiffBuilder& b) { onePixelPage(b, 4, 1, 0); }, 4, paletteValid | greyRamp,
                   16, {247, 231}},
        BitmapCase{"EightBitFallingRamp", [](TiffBuilder& b) { onePixelPage(b, 8, 1, 0); }, 8,
                   paletteValid | greyRamp, 256, {255, 254, 253}},
        BitmapCase{"TwelveBitIsEightBitGrey", [](TiffBuilder& b) { onePixelPage(b, 12, 1, 1); }, 8,
                   paletteValid | greyRamp, 256, {0, 1, 2}},
        BitmapCase{"RgbHasNoPalette", [](TiffBuilder& b) { onePixelPage(b, 8, 3, 2); }, 24, 0, 0, {}},
        // Two bits are shown at four, with the four levels other readers show.
        BitmapCase{"TwoBitGreyIsFourLevels", [](TiffBuilder& b) { onePixelPage(b, 2, 1, 1); }, 4,
                   paletteValid | greyRamp, 4, {0, 85, 170, 255}},
        BitmapCase{"TwoBitWhiteIsZero", [](TiffBuilder& b) { onePixelPage(b, 2, 1, 0); }, 4, paletteValid | greyRamp,
                   4, {255, 170, 85, 0}},
        BitmapCase{"SixteenBitRgbIsTwentyFourBit", [](TiffBuilder& b) { onePixelPage(b, 16, 3, 2); }, 24, 0, 0, {}},
        BitmapCase{"GreyWithAlphaIsRgba", [](TiffBuilder& b) { onePixelPage(b, 8, 2, 1); }, 32, 0, 0, {}},
        BitmapCase{"SixteenBitCmykIsRgb", [](TiffBuilder& b) { onePixelPage(b, 16, 4, 5); }, 32, 0, 0, {}},
        BitmapCase{"SixteenBitGreyIsEightBitGrey", [](TiffBuilder& b) { onePixelPage(b, 16, 1, 1); }, 8,
                   paletteValid | greyRamp, 256, {0, 1, 2}},
        BitmapCase{"ThirtyTwoBitWhiteIsZeroIsEightBitGrey", [](TiffBuilder& b) { onePixelPage(b, 32, 1, 0); }, 8,
                   paletteValid | greyRamp, 256, {255, 254, 253}},
        BitmapCase{"SixteenBitRgbWordsKeepThePaletteEmpty", [](TiffBuilder& b) { onePixelPage(b, 16, 1, 2); }, 16,
                   0, 0, {}}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return info.param.name; });

// A 4-bit page with a colour map of the given values (red, green, blue runs of 16).
Bytes colourMapPage(char byteOrder, const std::vector<uint32_t>& map) {
    TiffBuilder builder(byteOrder);
    // Two 4-bit pixels fill the single strip byte, 0x01, as indexes 0 and 1. The tests look at the
    // palette, not at these pixels.
    builder.page().image(2, 1, 4, 1).shorts(262, {3}).shorts(320, map).strips({Bytes{0x01}});
    return builder.bytes();
}

TEST_F(LoadDriver, ColourMapTakesLowBytesUnlessAValueNeedsTheHighByte) {
    std::vector<uint32_t> low(48, 0), high(48, 0);
    for (uint32_t j = 0; j < 16; ++j) {
        low[j] = j;            // red
        low[16 + j] = 100;     // green
        low[32 + j] = 255;     // blue
        high[j] = j * 0x1000;  // red, high bytes 0x00, 0x10, ...
        high[16 + j] = 0x0110; // green: high byte 1, low byte 0x10
        high[32 + j] = 0xFFFF;
    }
    // The same map is written in both byte orders and must give the same palette, so a high byte
    // mistaken for a low one shows up in one of the two.
    for (char order : {'I', 'M'}) {
        const Loaded a = loadBytes("map_low.tif", colourMapPage(order, low));
        ASSERT_EQ(a.result, 1);
        EXPECT_EQ(a.bitmap.flags & (paletteValid | greyRamp), paletteValid);
        EXPECT_EQ(a.bitmap.colorCount, 16);
        EXPECT_EQ(a.bitmap.palette[3].rgbRed, 3);
        EXPECT_EQ(a.bitmap.palette[3].rgbGreen, 100);
        EXPECT_EQ(a.bitmap.palette[3].rgbBlue, 255);
        EXPECT_EQ(a.bitmap.palette[16].rgbRed, 0);  // entries past the map are cleared
        const Loaded b = loadBytes("map_high.tif", colourMapPage(order, high));
        ASSERT_EQ(b.result, 1);
        // Entry 3 has red 3 * 0x1000 = 0x3000, whose high byte is 0x30. Green is 0x0110 and tells
        // the two choices apart: the high byte gives 0x01, the low byte would give 0x10.
        EXPECT_EQ(b.bitmap.palette[3].rgbRed, 0x30);
        EXPECT_EQ(b.bitmap.palette[3].rgbGreen, 0x01);
        EXPECT_EQ(b.bitmap.palette[3].rgbBlue, 0xFF);
    }
}

TEST_F(LoadDriver, ColourMapOfMoreThan256ColoursGivesItsFirst256) {
    // 300 colours: red j, green 1000 + j, blue 2000 + j (all above 255: high bytes are taken).
    std::vector<uint32_t> map(900);
    for (uint32_t j = 0; j < 300; ++j) {
        // Green runs one ahead of red and blue two ahead, so a palette entry shows which run it
        // came from: entry 10 has blue 12. The runs start 300 apart, so they have to be located by
        // the map's own length even though only 256 colours are kept.
        map[j] = j << 8;
        map[300 + j] = (j + 1) << 8;
        map[600 + j] = (j + 2) << 8;
    }
    TiffBuilder builder;
    builder.page().image(1, 1, 8, 1).shorts(262, {3}).shorts(320, map).strips({Bytes{0}});
    const Loaded loaded = loadBytes("map_300.tif", builder.bytes());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.bitmap.colorCount, 256);
    EXPECT_EQ(loaded.bitmap.palette[255].rgbRed, 255);
    // Green 255 is 256 << 8 = 0x10000, which does not fit a 16-bit value; its low 16 bits are 0,
    // and so is the high byte taken from them.
    EXPECT_EQ(loaded.bitmap.palette[255].rgbGreen, 0);  // (255 + 1) & 0xFF
    EXPECT_EQ(loaded.bitmap.palette[10].rgbBlue, 12);
}

TEST_F(LoadDriver, ColourMapFailures) {
    std::vector<uint32_t> map(48, 1);
    // A map that lies past the end of the file cannot be read whole.
    TiffBuilder beyond;
    // The 48 shorts need 96 bytes, so the entry's value is a file position. This one still fits a
    // signed 32-bit number and gives -7; the one in the next page does not and gives -4.
    beyond.page().image(2, 1, 4, 1).shorts(262, {3}).rawEntry(320, 3, 48, 0x7FFFFF00).strips({Bytes{0x01}});
    EXPECT_EQ(loadBytes("map_beyond.tif", beyond.bytes()).result, -7);
    TiffBuilder unreachable;
    unreachable.page().image(2, 1, 4, 1).shorts(262, {3}).rawEntry(320, 3, 48, 0x90000000u).strips({Bytes{0x01}});
    EXPECT_EQ(loadBytes("map_unreachable.tif", unreachable.bytes()).result, -4);
}

TEST_F(LoadDriver, PaletteUpdateIsDecidedOnTheColourCountFoundOnEntry) {
    TiffBuilder builder;
    onePixelPage(builder, 8, 1, 1);
    const std::string path = testsupport::writeTempFile("update_palette.tif", builder.bytes());
    for (int32_t entryCount : {0, 5}) {
        Loaded loaded;
        testhost::BitmapSetup setup;
        // The load sets the count to 256 in both rounds, so a decision made afterwards would
        // update the palette each time. Only the round that enters with 5 colours may add to the
        // update counter.
        setup.colorCount = entryCount;
        loaded.bitmap = testhost::hostBitmap(setup);
        const int64_t updates = krnTestAccount().paletteUpdates;
        ASSERT_EQ(testhost::loadInto(path, 1, &loaded), 1);
        EXPECT_EQ(krnTestAccount().paletteUpdates - updates, entryCount > 0 ? 1 : 0) << entryCount;
        EXPECT_EQ(loaded.bitmap.colorCount, 256);
    }
}

TEST_F(LoadDriver, BitmapFieldsAreCopiedClearedOrLeftToTheHost) {
    TiffBuilder builder;
    testsupport::greyPage(builder, {{1, 2}});
    // The page carries real values for resolution, grey response unit and orientation, so the
    // fields copied from it can be told from those that are cleared or untouched.
    builder.rational(282, 300, 1).rational(283, 150, 1).shorts(296, {2}).shorts(290, {3}).shorts(274, {4});
    const std::string path = testsupport::writeTempFile("bitmap_fields.tif", builder.bytes());
    Loaded loaded;
    std::memset(&loaded.bitmap, 0x5A, sizeof loaded.bitmap);  // whatever the host left there
    // Set after the fill because the load acts on these two as it finds them: the depth is the one
    // being asked for, and stray flag bits could switch on behaviour such as keepGeometry.
    loaded.bitmap.bitsPerPixel = 24;
    loaded.bitmap.flags = 0;
    ASSERT_EQ(testhost::loadInto(path, 1, &loaded), 1);
    const HostBitmap& bitmap = loaded.bitmap;
    const PxBitmapInfoHeader& header = bitmap.bitmapInfo;
    EXPECT_EQ(bitmap.xResolution, 300u);
    EXPECT_EQ(bitmap.yResolution, 150u);
    EXPECT_EQ(bitmap.grayResponseUnit, 3u);
    EXPECT_EQ(bitmap.viewPerspective, 2u);  // stored bottom-up
    // The memory held 0x5A bytes on entry, so a zero here and in the header fields below proves
    // that the load wrote it.
    EXPECT_EQ(bitmap.clearedWordA, 0u);
    EXPECT_EQ(bitmap.clearedWordB, 0u);
    EXPECT_EQ(header.biCompression, 0u);
    // Cleared although the page states 300 by 150: the resolution reaches the host through
    // xResolution and yResolution only.
    EXPECT_EQ(header.biXPelsPerMeter, 0);
    EXPECT_EQ(header.biYPelsPerMeter, 0);
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biClrImportant, 0u);
    EXPECT_EQ(header.biBitCount, 24);
    // Fields the load does not own keep what the host put there.
    const uint8_t hostByte = 0x5A;
    const uint32_t hostWord = 0x5A5A5A5Au;
    // The header's width and height are signed, so they are cast to compare with the unsigned fill
    // pattern.
    EXPECT_EQ(static_cast<uint32_t>(header.biWidth), hostWord);
    EXPECT_EQ(static_cast<uint32_t>(header.biHeight), hostWord);
    EXPECT_EQ(header.biSizeImage, hostWord);
    EXPECT_EQ(bitmap.hostHead[0], hostByte);
    EXPECT_EQ(bitmap.hostAfterBytesPerLine[1], hostWord);
    EXPECT_EQ(bitmap.hostAfterPalette[23], hostByte);
    EXPECT_EQ(bitmap.hostAfterLowDepth[75], hostByte);
}

TEST_F(LoadDriver, KeepGeometryLeavesTheBitmapAlone) {
    TiffBuilder builder;
    testsupport::greyPage(builder, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    const std::string path = testsupport::writeTempFile("keep_geometry.tif", builder.bytes());
    testhost::BitmapSetup setup;
    setup.width = 2;  // narrower and shorter than the page
    setup.height = 1;
    // With this flag the page is fitted to the bitmap instead of the bitmap to the page, so the
    // small size given above must survive the load.
    setup.flags = keepGeometry;
    Loaded loaded;
    loaded.bitmap = testhost::hostBitmap(setup);
    // Counting the calls shows that the bitmap was not initialised again, which an unchanged width
    // alone would not prove.
    const int64_t inits = krnTestAccount().bitmapInits;
    ASSERT_EQ(testhost::loadInto(path, 1, &loaded), 1);
    EXPECT_EQ(krnTestAccount().bitmapInits, inits);
    EXPECT_EQ(loaded.bitmap.width, 2);
    // The tile layout: one band of the page's single strip, cut to the bitmap's row and height.
    EXPECT_EQ(loaded.image.rowCounts, (std::vector<int32_t>{1}));
    // Of the first row 1, 2, 3, 4 only two pixels fit the width, and the second row lies beyond
    // the height of 1.
    EXPECT_EQ(loaded.image.rows, (Rows{{1, 2}}));
}

// bitmapSetUp records how far the load got before refusing: true expects the format code 3 that
// the set-up writes, false expects it still 0.
struct RefusalCase {
    const char* name;
    std::function<void(TiffBuilder&)> page;
    int32_t result;
    bool bitmapSetUp;
};

class LoadRefusal : public LoadDriver, public testing::WithParamInterface<RefusalCase> {};

TEST_P(LoadRefusal, AnswersWithACodeAndHandsNothingOver) {
    const RefusalCase& c = GetParam();
    TiffBuilder builder;
    c.page(builder);
    const Loaded loaded = loadBytes(std::string(c.name) + ".tif", builder.bytes());
    EXPECT_EQ(loaded.result, c.result);
    // No band may reach the host, even when the refusal comes after the bitmap was set up.
    EXPECT_TRUE(loaded.image.rowCounts.empty());
    EXPECT_EQ(loaded.bitmap.formatCode, c.bitmapSetUp ? 3 : 0);
}

// The same code can come from different stages. Pixels of 3, 6 or 30 bits get -27 before the
// bitmap is touched, while the fax page's four 1-bit samples make an acceptable 4-bit pixel, so
// its -27 comes only after the set-up.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefusal,
    testing::Values(
        RefusalCase{"CompressionSeven", [](TiffBuilder& b) { onePixelPage(b, 8, 1, 1); b.shorts(259, {7}); }, -15,
                    true},
        RefusalCase{"ThreeBitsPerPixel", [](TiffBuilder& b) { onePixelPage(b, 3, 1, 1); }, -27, false},
        RefusalCase{"SixBitsPerPixel", [](TiffBuilder& b) { onePixelPage(b, 2, 3, 2); }, -27, false},
        RefusalCase{"TenBitRgb", [](TiffBuilder& b) { onePixelPage(b, 10, 3, 2); }, -27, false},
        RefusalCase{"NoWidth",
                    [](TiffBuilder& b) {
                        // The tags are written one by one because the width, tag 256, has to be
                        // absent; height and depth alone are not enough to set up a bitmap.
                        b.page().shorts(257, {1}).shorts(258, {8}).strips({Bytes{0}});
                    },
                    -9, false},
        RefusalCase{"NoStripOffsets",
                    [](TiffBuilder& b) { b.page().image(1, 1, 8, 1).longs(279, {1}); }, -9, true},
        RefusalCase{"TilesWithoutTileLength",
                    [](TiffBuilder& b) {
                        // Tag 322 gives a tile width but 323, the tile length, is missing. Rows
                        // per strip is 0 as well, so neither tag says how many rows a chunk holds.
                        b.page().image(8, 8, 8, 1).shorts(322, {4}).shorts(278, {0}).strips({Bytes(16, 0), Bytes(16, 0)});
                    },
                    -9, true},
        // Fax rows are one bit a pixel, whatever BitsPerSample and SamplesPerPixel claim.
        RefusalCase{"FaxPageOfFourBits",
                    [](TiffBuilder& b) { b.page().image(16, 1, 1, 4).shorts(259, {4}).strips({Bytes{0x00, 0x10, 0x01}}); },
                    -27, true},
        RefusalCase{"PlanarWithTooFewStrips",
                    [](TiffBuilder& b) {
                        // With planes stored separately, three samples need a strip each, and only
                        // two are given.
                        b.page().image(1, 1, 8, 3).shorts(284, {2}).strips({Bytes{1}, Bytes{2}});
                    },
                    -9, true},
        RefusalCase{"PackBitsPlanarWithTooFewStrips",
                    [](TiffBuilder& b) {
                        // Each strip is a complete PackBits literal of one byte (0, then the
                        // value), so the missing third plane is the only reason to refuse.
                        b.page().image(1, 1, 8, 3).shorts(259, {32773}).shorts(284, {2}).strips({Bytes{0, 1}, Bytes{0, 2}});
                    },
                    -9, true},
        // YCbCr whose ReferenceBlackWhite lies past the file's end cannot be converted.
        RefusalCase{"YCbCrWithReferenceOutsideTheFile",
                    [](TiffBuilder& b) {
                        // Six rationals take 48 bytes, so the value is a file position, here past
                        // the end. Subsampling of 1 by 1 makes the pixel exactly the three bytes
                        // supplied, which leaves the reference values as the cause, and they are
                        // needed before the bitmap is set up.
                        b.page().image(1, 1, 8, 3).shorts(262, {6}).shorts(530, {1, 1}).rawEntry(532, 5, 6, 0x7FFFFF00).strips(
                            {Bytes{1, 2, 3}});
                    },
                    -9, false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
