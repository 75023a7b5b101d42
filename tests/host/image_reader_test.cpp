// The image readers: PNM in all six forms and PNG in the colour types, depths and chunks that
// change what the host gets.
#include <gtest/gtest.h>

#include "support/host_fixtures.h"
#include "colour_summary.h"
#include "image_reader.h"

namespace {

using hosttest::Bytes;
using pxhost::HostImage;
using pxhost::ImageKind;

using pxhost::black;
using pxhost::white;

// When readable is false, the test checks for a refusal with a message and ignores the fields from
// kind onwards.
struct PnmCase {
    const char* name;
    std::string file;
    bool readable;
    ImageKind kind;
    int32_t width, height;
    Bytes pixels;
    std::vector<uint32_t> palette;
};

class PnmInput : public ::testing::TestWithParam<PnmCase> {};

TEST_P(PnmInput, GivesTheSamplesAtEightBits) {
    const PnmCase& c = GetParam();
    // Each form is written under a .pnm name, so the reader can tell P1 to P6 apart by the content
    // alone.
    const std::string path = testsupport::writeTempFile(std::string("reader-") + c.name + ".pnm",
                                                        Bytes(c.file.begin(), c.file.end()));
    HostImage image;
    std::string problem;
    const int32_t read = pxhost::readImageFile(path, &image, &problem);
    if (!c.readable) {
        EXPECT_EQ(read, 0);
        EXPECT_FALSE(problem.empty());
        return;
    }
    // A failed read ends the test here, since the comparisons below mean nothing without an image.
    ASSERT_EQ(read, 1) << problem;
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.palette, c.palette);
}

// Raw P4 rows start on a byte boundary: ten pixels take two bytes, and 0x80 0x40 is 1000000001
// followed by six padding bits. A set bit is black, hence the palette white, black. Samples are
// scaled to 255: 7 of 15 gives 7 * 255 / 15 = 119, and 0x8000 of 65535 gives a little over 127.5,
// expected as 128. Strings holding a zero byte need an explicit length, because construction from
// a plain literal would stop at that byte.
INSTANTIATE_TEST_SUITE_P(
    Files, PnmInput,
    ::testing::Values(
        PnmCase{"PlainBitsMayRunTogether", "P1\n3 2\n1 0 1\n010\n", true, ImageKind::palette, 3, 2, {1, 0, 1, 0, 1, 0},
                {white, black}},
        PnmCase{"RawBitsArePaddedPerRow", std::string("P4\n10 2\n\x80\x40\xFF\xC0", 12), true, ImageKind::palette, 10, 2,
                {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {white, black}},
        PnmCase{"PlainGreyIsScaledFromItsMaxval", "P2\n3 1\n15\n0 7 15\n", true, ImageKind::grey, 3, 1, {0, 119, 255}, {}},
        PnmCase{"CommentsMayStandInTheHeader", "P5\n# made by hand\n2 1 # size\n255\n\x10\x20", true, ImageKind::grey, 2,
                1, {0x10, 0x20}, {}},
        PnmCase{"TwoByteSamplesAreBigEndian", std::string("P5\n2 1\n65535\n\xFF\xFF\x80\x00", 18), true, ImageKind::grey,
                2, 1, {255, 128}, {}},
        PnmCase{"PlainRgb", "P3\n1 1\n255\n1 2 3\n", true, ImageKind::rgb, 1, 1, {1, 2, 3}, {}},
        PnmCase{"RawRgb", "P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", true, ImageKind::rgb, 2, 1, {1, 2, 3, 4, 5, 6}, {}},
        PnmCase{"ARasterCutShortIsRefused", "P6\n2 1\n255\n\x01\x02", false, ImageKind::rgb, 0, 0, {}, {}},
        PnmCase{"ASampleAboveMaxvalIsRefused", "P2\n1 1\n10\n11\n", false, ImageKind::grey, 0, 0, {}, {}},
        PnmCase{"AZeroWidthIsRefused", "P5\n0 1\n255\n", false, ImageKind::grey, 0, 0, {}, {}},
        PnmCase{"ASizeBeyondTheHostIsRefused", "P5\n99999999 99999999\n255\n", false, ImageKind::grey, 0, 0, {}, {}},
        PnmCase{"AnUnknownMagicIsRefused", "P7\n1 1\n255\n\x01", false, ImageKind::grey, 0, 0, {}, {}}),
    [](const ::testing::TestParamInfo<PnmCase>& info) { return std::string(info.param.name); });

// The fixture describes the PNG to write, and the other fields say what the reader must make of
// it. For grey and RGB results the palette stays empty.
struct PngCase {
    const char* name;
    hosttest::PngFixture fixture;
    ImageKind kind;
    Bytes pixels;
    std::vector<uint32_t> palette;
    bool flattened = false;  // some pixel was not opaque: the host says so when it saves
};

class PngInput : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngInput, GivesGreyRgbOrPaletteFlattenedOntoWhite) {
    const PngCase& c = GetParam();
    const std::string path = testsupport::tempDirectory() + "/reader-" + c.name + ".png";
    // The file is built anew for each case, so the expected width and height below come from the
    // same fixture that wrote it.
    hosttest::writePngFixture(path, c.fixture);
    HostImage image;
    std::string problem;
    ASSERT_EQ(pxhost::readImageFile(path, &image, &problem), 1) << problem;
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, static_cast<int32_t>(c.fixture.width));
    EXPECT_EQ(image.height, static_cast<int32_t>(c.fixture.height));
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.palette, c.palette);
    // This tells an alpha channel that changed something from one that did not: a file with alpha
    // 255 throughout must leave the flag false.
    EXPECT_EQ(image.transparencyFlattened, c.flattened);
}

// The palette byte 0x18 is 00 01 10 at two bits a pixel, so the indices are 0, 1, 2. Alpha 128
// leaves 127 parts of white: blue 0x0000FF becomes red 127, green 127, blue 255, which is
// 0x7F7FFF. Flattening changes the palette entries and keeps the indices. One-bit grey 0xA0 is 101
// and widens to 255, 0, 255. The interlaced case expects the same bytes in the same order as its
// rows were given.
INSTANTIATE_TEST_SUITE_P(
    Files, PngInput,
    ::testing::Values(
        // Entry 0 is fully transparent (white), entry 2 half so (blue over white).
        PngCase{"PaletteKeepsIndicesAndFlattensTransparency",
                {PNG_COLOR_TYPE_PALETTE, 2, 3, 1, {{0x18}}, {0xFF0000, 0x00FF00, 0x0000FF}, {0, 255, 128}},
                ImageKind::palette, {0, 1, 2}, {white, 0x00FF00, 0x7F7FFF}, true},
        PngCase{"OneBitGreyWidensToFullRange", {PNG_COLOR_TYPE_GRAY, 1, 3, 1, {{0xA0}}}, ImageKind::grey, {255, 0, 255}, {}},
        PngCase{"SixteenBitGreyKeepsTheHighByte", {PNG_COLOR_TYPE_GRAY, 16, 1, 1, {{0x12, 0x34}}}, ImageKind::grey, {0x12}, {}},
        PngCase{"GreyAlphaIsFlattened", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, 1, {{100, 0, 100, 255}}}, ImageKind::grey,
                {255, 100}, {}, true},
        PngCase{"RgbaIsFlattened", {PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, 1, {{10, 20, 30, 255, 0, 0, 0, 0}}}, ImageKind::rgb,
                {10, 20, 30, 255, 255, 255}, {}, true},
        PngCase{"OpaqueAlphaLosesNothing", {PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 1, {{10, 20, 30, 255}}}, ImageKind::rgb,
                {10, 20, 30}, {}, false},
        PngCase{"InterlacedRowsArriveInPlace",
                {PNG_COLOR_TYPE_RGB, 8, 2, 3, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}}, {}, {}, true},
                ImageKind::rgb, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {}}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

TEST(PngInput, TheResolutionComesFromPhysInMetres) {
    const std::string path = testsupport::tempDirectory() + "/reader-phys.png";
    // The last two numbers are pixels per metre. 11811 * 0.0254 is 299.9994 and 7874 * 0.0254 is
    // 199.9996, so the expected 300 and 200 depend on rounding. Different values across and down
    // also show a swap of the two.
    hosttest::writePngFixture(path, {PNG_COLOR_TYPE_GRAY, 8, 1, 1, {{0}}, {}, {}, false, 11811, 7874});
    HostImage image;
    std::string problem;
    ASSERT_EQ(pxhost::readImageFile(path, &image, &problem), 1) << problem;
    EXPECT_EQ(image.xResolution, 300u);
    EXPECT_EQ(image.yResolution, 200u);
}

TEST(PngInput, ATruncatedFileIsRefused) {
    const std::string whole = testsupport::tempDirectory() + "/reader-whole.png";
    // A row of 64 RGB pixels is 192 bytes, and there are 64 such rows.
    hosttest::writePngFixture(whole, {PNG_COLOR_TYPE_RGB, 8, 64, 64, std::vector<Bytes>(64, Bytes(192, 0x5A))});
    Bytes bytes = testsupport::readFileBytes(whole);
    // Half the file keeps the signature and header whole, so the refusal has to come from the
    // missing remainder and not from an unknown file type.
    bytes.resize(bytes.size() / 2);
    const std::string cut = testsupport::writeTempFile("reader-cut.png", bytes);
    HostImage image;
    std::string problem;
    EXPECT_EQ(pxhost::readImageFile(cut, &image, &problem), 0);
    EXPECT_FALSE(problem.empty());
}

}  // namespace
