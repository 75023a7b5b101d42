// The image writers: the form each picks for a page, and the bytes it stores, read back with
// libpng for PNG and by hand for PNM and BMP.
#include <gtest/gtest.h>

#include "support/host_fixtures.h"
#include "image_writer.h"

namespace {

using hosttest::Bytes;
using pxhost::ImageFileKind;
using pxhost::PageBitmap;

// Pages the cases share (rows in file order).
PageBitmap blackWhitePage() {  // 1 bit, entry 0 white: a fax-like page
    // A set bit is entry 1, black. The top row 0x80 0x40 has black at pixels 0 and 9, and the
    // bottom row is black in all ten; the last six bits of each row are padding.
    return hosttest::makePage(10, 2, 1, {{0x80, 0x40}, {0xFF, 0xC0}}, {0xFFFFFF, 0x000000});
}
PageBitmap fourGreysPage() {  // 8 bits, levels 0, 85, 170, 255: exact at 2 grey bits
    // The indices run backwards, so the pixels are 255, 170, 85, 0. These are multiples of 85, the
    // step of a 2-bit grey scale.
    return hosttest::makePage(4, 1, 8, {{3, 2, 1, 0}}, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF});
}
PageBitmap oddGreysPage() {  // greys that only 8 grey bits hold, but few enough for a 2-bit palette
    // Levels 16, 32 and 48 are not multiples of 17, the step of 4-bit grey, so no grey depth below
    // 8 holds them.
    return hosttest::makePage(3, 1, 8, {{0, 1, 2}}, {0x101010, 0x202020, 0x303030});
}
PageBitmap threeColoursPage() {  // 24 bits with three colours: a palette of 2 bits
    // A 24-bit page keeps its bytes in the order red, green, blue, so the pixels are red, green
    // and blue in turn.
    return hosttest::makePage(3, 1, 24, {{255, 0, 0, 0, 255, 0, 0, 0, 255}});
}
PageBitmap manyColoursPage() {  // 24 bits, 300 colours: RGB
    Bytes row;
    // The low byte of i is red and the high byte green, which keeps all 300 colours distinct:
    // pixel 43 is 43, 0, 7 and pixel 299 is 43, 1, 7. That is more than the 256 entries a palette
    // can have.
    for (int i = 0; i < 300; ++i) {
        row.push_back(static_cast<uint8_t>(i));
        row.push_back(static_cast<uint8_t>(i >> 8));
        row.push_back(7);
    }
    return hosttest::makePage(300, 1, 24, {row});
}
PageBitmap fourBitsTwoUsedPage() {  // 4 bits: sixteen entries, of which only black and white are used
    // The fourteen entries left red are not used by any pixel. The row 0x20 0x20 holds indices 2,
    // 0, 2, so the page shows white, black, white, and a writer that counted unused entries would
    // wrongly find a colour.
    std::vector<uint32_t> palette(16, 0xFF0000);
    palette[0] = 0x000000;
    palette[2] = 0xFFFFFF;
    return hosttest::makePage(3, 1, 4, {{0x20, 0x20}}, palette);
}
PageBitmap sameTwiceBilevelPage() {  // 1 bit whose two entries are one grey
    // Nine pixels need a second byte, and both bit values occur in the row although they show the
    // same grey.
    return hosttest::makePage(9, 1, 1, {{0x5A, 0x80}}, {0x808080, 0x808080});
}
PageBitmap bottomUpPage() {  // 8-bit grey stored bottom row first
    // The first stored row, black, is the bottom of the picture, so the top row is white.
    return hosttest::makePage(1, 2, 8, {{0}, {1}}, {0x000000, 0xFFFFFF}, 2);
}

// The page is held as a function and built when the test runs. The rows are expected as packed
// bytes at bitDepth, and an empty palette means the PNG must have none.
struct PngCase {
    const char* name;
    PageBitmap (*page)();
    int colourType;
    int bitDepth;
    std::vector<Bytes> rows;
    std::vector<uint32_t> palette;
};

class PngOutput : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngOutput, PicksTheSmallestExactForm) {
    const PngCase& c = GetParam();
    const PageBitmap page = c.page();
    const std::string path = testsupport::tempDirectory() + "/writer-" + c.name + ".png";
    std::string problem;
    ASSERT_EQ(pxhost::writePageFile(page, path, ImageFileKind::png, &problem), 1) << problem;
    hosttest::PngContent png;
    // The file is read back through the test support and not through the host's own reader, so an
    // error shared by writer and reader cannot cancel out.
    ASSERT_TRUE(hosttest::readPngContent(path, &png));
    EXPECT_EQ(png.colourType, c.colourType);
    EXPECT_EQ(png.bitDepth, c.bitDepth);
    EXPECT_EQ(png.rows, c.rows);
    EXPECT_EQ(png.palette, c.palette);
}

// In PNG grey, a set bit is white, the reverse of the black and white page: 0x80 0x40 turns into
// 0x7F 0x80, with the padding bits left at zero. The even greys 3, 2, 1, 0 pack to 0xE4. Palettes
// are expected in ascending colour order, so red, green, blue become indices 2, 1, 0, which pack
// to 0x90. Two equal entries merge into one, and all pixels become index 0.
INSTANTIATE_TEST_SUITE_P(
    Pages, PngOutput,
    ::testing::Values(
        PngCase{"BlackAndWhiteIsOneBitGrey", blackWhitePage, PNG_COLOR_TYPE_GRAY, 1, {{0x7F, 0x80}, {0x00, 0x00}}, {}},
        PngCase{"FourEvenGreysAreTwoBitGrey", fourGreysPage, PNG_COLOR_TYPE_GRAY, 2, {{0xE4}}, {}},
        PngCase{"OddGreysTakeASmallerPalette", oddGreysPage, PNG_COLOR_TYPE_PALETTE, 2, {{0x18}},
                {0x101010, 0x202020, 0x303030}},
        PngCase{"FewColoursTakeAPalette", threeColoursPage, PNG_COLOR_TYPE_PALETTE, 2, {{0x90}},
                {0x0000FF, 0x00FF00, 0xFF0000}},
        PngCase{"OnlyTheEntriesInUseCount", fourBitsTwoUsedPage, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}}, {}},
        PngCase{"OneGreyTwiceIsOneEntry", sameTwiceBilevelPage, PNG_COLOR_TYPE_PALETTE, 1, {{0x00, 0x00}}, {0x808080}},
        PngCase{"ABottomUpPageIsWrittenTopRowFirst", bottomUpPage, PNG_COLOR_TYPE_GRAY, 1, {{0x80}, {0x00}}, {}}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

TEST(PngOutput, ManyColoursAreRgbWithTheResolution) {
    PageBitmap page = manyColoursPage();
    page.bitmap.xResolution = 300;
    page.bitmap.yResolution = 150;
    const std::string path = testsupport::tempDirectory() + "/writer-rgb.png";
    std::string problem;
    ASSERT_EQ(pxhost::writePageFile(page, path, ImageFileKind::png, &problem), 1) << problem;
    hosttest::PngContent png;
    ASSERT_TRUE(hosttest::readPngContent(path, &png));
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.rows[0], Bytes(page.pixels.begin(), page.pixels.end()));
    EXPECT_TRUE(png.hasPhys);
    // 300 / 0.0254 is 11811.02 and 150 / 0.0254 is 5905.51, so the second value shows that the
    // writer rounds to the nearest whole number.
    EXPECT_EQ(png.xPerMetre, 11811u);  // 300 dpi
    EXPECT_EQ(png.yPerMetre, 5906u);
}

struct PnmCase {
    const char* name;
    PageBitmap (*page)();
    ImageFileKind kind;
    std::string expected;  // the whole file; "" when the writer must refuse the page
};

class PnmOutput : public ::testing::TestWithParam<PnmCase> {};

// The files all end in .pnm, whatever the case asks for, so the form follows from the kind passed
// in and not from the path.
TEST_P(PnmOutput, WritesTheFormTheNameAsksFor) {
    const PnmCase& c = GetParam();
    const std::string path = testsupport::tempDirectory() + "/writer-" + c.name + ".pnm";
    std::string problem;
    const int32_t written = pxhost::writePageFile(c.page(), path, c.kind, &problem);
    if (c.expected.empty()) {
        EXPECT_EQ(written, 0);
        EXPECT_FALSE(problem.empty());
        return;
    }
    ASSERT_EQ(written, 1) << problem;
    const Bytes bytes = testsupport::readFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
}

// The lengths are given because the rasters may hold zero bytes: the grey P5 file is 11 bytes of
// header and 4 of samples. P4 uses 1 for black, which matches the black and white page bit for
// bit. A plain pnm request picks P4, P5 or P6 by content; pgm and ppm widen black and white or
// grey to their own form, but a form that cannot hold the page is refused.
INSTANTIATE_TEST_SUITE_P(
    Pages, PnmOutput,
    ::testing::Values(
        PnmCase{"PnmOfBlackAndWhiteIsP4", blackWhitePage, ImageFileKind::pnm, std::string("P4\n10 2\n\x80\x40\xFF\xC0", 12)},
        PnmCase{"PnmOfGreyIsP5", fourGreysPage, ImageFileKind::pnm, std::string("P5\n4 1\n255\n\xFF\xAA\x55\x00", 15)},
        PnmCase{"PnmOfColourIsP6", threeColoursPage, ImageFileKind::pnm,
                std::string("P6\n3 1\n255\n\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 20)},
        PnmCase{"PpmIsAlwaysP6", fourGreysPage, ImageFileKind::ppm,
                std::string("P6\n4 1\n255\n\xFF\xFF\xFF\xAA\xAA\xAA\x55\x55\x55\x00\x00\x00", 23)},
        PnmCase{"PgmOfBlackAndWhiteIsP5", bottomUpPage, ImageFileKind::pgm, std::string("P5\n1 2\n255\n\xFF\x00", 13)},
        PnmCase{"PgmRefusesColour", threeColoursPage, ImageFileKind::pgm, ""},
        PnmCase{"PbmRefusesGrey", fourGreysPage, ImageFileKind::pbm, ""},
        PnmCase{"PbmOfBlackAndWhiteIsP4", blackWhitePage, ImageFileKind::pbm, std::string("P4\n10 2\n\x80\x40\xFF\xC0", 12)}),
    [](const ::testing::TestParamInfo<PnmCase>& info) { return std::string(info.param.name); });

// The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more shifted by
// 24 would not fit a signed int. The caller must make sure that four bytes exist from the given
// offset.
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

struct BmpCase {
    const char* name;
    PageBitmap (*page)();
    uint32_t bitCount;
    Bytes palette;  // blue, green, red, 0 for every entry
    Bytes pixels;   // the rows as stored: bottom row first, padded to 4 bytes
};

class BmpOutput : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpOutput, StoresRowsBottomFirstAndPadded) {
    const BmpCase& c = GetParam();
    const std::string path = testsupport::tempDirectory() + "/writer-" + c.name + ".bmp";
    std::string problem;
    const PageBitmap page = c.page();
    ASSERT_EQ(pxhost::writePageFile(page, path, ImageFileKind::bmp, &problem), 1) << problem;
    const Bytes bytes = testsupport::readFileBytes(path);
    // The two headers take 14 + 40 = 54 bytes. The test stops here on a shorter file, as the fixed
    // offsets below would read past its end.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le32(bytes, 2), bytes.size());
    const uint32_t dataOffset = le32(bytes, 10);
    EXPECT_EQ(dataOffset, 54 + c.palette.size());
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(le32(bytes, 18), static_cast<uint32_t>(page.width));
    // The height is positive, which in BMP means that the bottom row is stored first.
    EXPECT_EQ(le32(bytes, 22), static_cast<uint32_t>(page.height));
    EXPECT_EQ(bytes[28] | (bytes[29] << 8), static_cast<int>(c.bitCount));
    EXPECT_EQ(le32(bytes, 46), c.palette.size() / 4);
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.begin() + dataOffset), c.palette);
    EXPECT_EQ(Bytes(bytes.begin() + dataOffset, bytes.end()), c.pixels);
}

// The black and white page has its all-black row at the bottom, so 0x00 0x00 is stored first and
// 0x7F 0x80 second, each with two bytes of padding. Three colours need more than one bit and take
// 4, as BMP has no common 2-bit form: indices 2, 1, 0 pack to 0x21 0x00.
INSTANTIATE_TEST_SUITE_P(
    Pages, BmpOutput,
    ::testing::Values(
        // The palette is the page's colours in ascending order: black 0, white 1.
        BmpCase{"BlackAndWhiteIsOneBit", blackWhitePage, 1, {0, 0, 0, 0, 255, 255, 255, 0},
                {0x00, 0x00, 0, 0, 0x7F, 0x80, 0, 0}},
        BmpCase{"FewColoursAreFourBits", threeColoursPage, 4, {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}, {0x21, 0x00, 0, 0}},
        BmpCase{"ABottomUpPageIsStoredAsItLies", bottomUpPage, 1, {0, 0, 0, 0, 255, 255, 255, 0},
                {0x00, 0, 0, 0, 0x80, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

TEST(BmpOutput, ManyColoursAreBlueGreenRed) {
    const PageBitmap many = manyColoursPage();
    const std::string path = testsupport::tempDirectory() + "/writer-bgr.bmp";
    std::string problem;
    ASSERT_EQ(pxhost::writePageFile(many, path, ImageFileKind::bmp, &problem), 1) << problem;
    const Bytes bytes = testsupport::readFileBytes(path);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(le32(bytes, 10), 54u);
    // 300 pixels of 3 bytes make 900, already a multiple of 4, so the row has no padding.
    ASSERT_EQ(bytes.size(), 54u + 900u);
    EXPECT_EQ(bytes[54], 7);       // blue of pixel 0
    EXPECT_EQ(bytes[54 + 2], 0);   // red of pixel 0
    // The last pixel starts at 54 + 897. Its red is 299 cut to a byte, 43, and its green, the high
    // byte, is 1.
    EXPECT_EQ(bytes[54 + 3 * 299 + 2], static_cast<uint8_t>(299));
    EXPECT_EQ(bytes[54 + 3 * 299 + 1], 1);
}

TEST(ImageWriters, RefuseADepthNoPageHas) {
    // Two bits a pixel is a depth the PNG format has, but the writer must still refuse it as a
    // page depth and name it in the message.
    const PageBitmap page = hosttest::makePage(4, 1, 2, {{0x1B}});
    std::string problem;
    EXPECT_EQ(pxhost::writePageFile(page, testsupport::tempDirectory() + "/writer-2bit.png", ImageFileKind::png,
                                    &problem),
              0);
    EXPECT_NE(problem.find("2 bits"), std::string::npos) << problem;
}

// The extension counts regardless of case, and a dot in a folder name does not count: dir.png/file
// has no extension.
TEST(ImageWriters, KindFollowsTheExtensionInAnyCase) {
    EXPECT_EQ(pxhost::imageFileKindOf("a/b.PNG"), ImageFileKind::png);
    EXPECT_EQ(pxhost::imageFileKindOf("x.pbm"), ImageFileKind::pbm);
    EXPECT_EQ(pxhost::imageFileKindOf("x.tif"), ImageFileKind::unknown);
    EXPECT_EQ(pxhost::imageFileKindOf("dir.png/file"), ImageFileKind::unknown);
}

}  // namespace
