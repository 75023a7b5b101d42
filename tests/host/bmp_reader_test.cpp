// BMP input at every depth the host reads, stored either way up, against pixels written by hand.
#include <gtest/gtest.h>

#include "image_reader.h"
#include "support/tiff_builder.h"

namespace {

using pxhost::HostImage;
using pxhost::ImageKind;
using testsupport::Bytes;

// Bytes go out low half first, and bits above the sixteenth are dropped: 0x12345 would be stored
// as 45 23.
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so the whole value is little-endian whatever machine runs the test:
// 11811 is 0x2E23 and becomes 23 2E 00 00.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 3 x 2 bitmap: rows as stored (each padded to 4 bytes by the caller), palette as B, G, R, 0.
Bytes bmp(uint32_t bits, int32_t height, const Bytes& palette, const Bytes& rows, uint32_t compression = 0) {
    Bytes file = {'B', 'M'};
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the palette:
    // byte 54 without a palette, 62 with two entries, 118 with sixteen.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    put32(file, offset + static_cast<uint32_t>(rows.size()));
    put32(file, 0);
    put32(file, offset);
    put32(file, 40);
    put32(file, 3);
    // A negative height means the rows are stored top row first. The cast keeps its two's
    // complement bits, so -2 is written as 0xFFFFFFFE.
    put32(file, static_cast<uint32_t>(height));
    put16(file, 1);
    put16(file, bits);
    put32(file, compression);
    put32(file, static_cast<uint32_t>(rows.size()));
    put32(file, 11811);  // 300 dots per inch
    put32(file, 3937);   // 100
    put32(file, static_cast<uint32_t>(palette.size() / 4));
    put32(file, 0);
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// For a case with readable false, the kind, pixels and palette are placeholders, as the test
// returns before it looks at them.
struct BmpCase {
    const char* name;
    Bytes file;
    bool readable;
    ImageKind kind;
    Bytes pixels;  // top row first
    std::vector<uint32_t> palette;
};

class BmpInput : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpInput, GivesThePixelsTopRowFirst) {
    const BmpCase& c = GetParam();
    const std::string path = testsupport::writeTempFile(std::string("bmp-") + c.name + ".bmp", c.file);
    HostImage image;
    std::string problem;
    const int32_t read = pxhost::readImageFile(path, &image, &problem);
    if (!c.readable) {
        EXPECT_EQ(read, 0);
        EXPECT_NE(problem.find("which the host does not read"), std::string::npos) << problem;
        return;
    }
    ASSERT_EQ(read, 1) << problem;
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.palette, c.palette);
    // BMP stores pixels per metre: 11811 * 0.0254 is 299.9994 and 3937 * 0.0254 is 99.9998, so the
    // reader has to round, not truncate, to give 300 and 100.
    EXPECT_EQ(image.xResolution, 300u);
    EXPECT_EQ(image.yResolution, 100u);
}

const Bytes twoColours = {0, 0, 0, 0, 255, 255, 255, 0};
const Bytes sixteen = [] {
    Bytes p;
    // Entry i is blue i, green 16 * i, red 0, so a reader that swaps channels gives other colours.
    for (int i = 0; i < 16; ++i) p.insert(p.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 16), 0, 0});
    return p;
}();

std::vector<uint32_t> sixteenColours() {
    std::vector<uint32_t> colours;
    // The same entries as 0xRRGGBB: i = 3 gives 0x003003, green 0x30 and blue 3.
    for (uint32_t i = 0; i < 16; ++i) colours.push_back((i * 16) << 8 | i);
    return colours;
}

// In the one-bit case the stored first byte 0xA0 is 101 and belongs to the bottom row, while 0x40
// is 010 and belongs to the top, hence 0 1 0 1 0 1. A 24-bit row has 9 bytes of pixels and 3 of
// padding, which must not show up as samples.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpInput,
    ::testing::Values(
        // Bottom row first: the stored first row is the picture's last.
        BmpCase{"OneBitBottomUp", bmp(1, 2, twoColours, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), true, ImageKind::palette,
                {0, 1, 0, 1, 0, 1}, {0x000000, 0xFFFFFF}},
        BmpCase{"FourBitsTopDown", bmp(4, -2, sixteen, {0x12, 0x30, 0, 0, 0xF0, 0x10, 0, 0}), true, ImageKind::palette,
                {1, 2, 3, 15, 0, 1}, sixteenColours()},
        BmpCase{"EightBitsBottomUp", bmp(8, 2, sixteen, {4, 5, 6, 0, 1, 2, 3, 0}), true, ImageKind::palette,
                {1, 2, 3, 4, 5, 6}, sixteenColours()},
        BmpCase{"TwentyFourBitsAreBlueGreenRed",
                bmp(24, -2, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}), true,
                ImageKind::rgb, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}, {}},
        BmpCase{"ThirtyTwoBitsDropTheFourthByte",
                bmp(32, 2, {}, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99, 13, 14, 15, 99, 16, 17, 18, 99}),
                true, ImageKind::rgb, {12, 11, 10, 15, 14, 13, 18, 17, 16, 3, 2, 1, 6, 5, 4, 9, 8, 7}, {}},
        BmpCase{"RunLengthIsRefused", bmp(8, 2, sixteen, {0, 0}, 1), false, ImageKind::palette, {}, {}},
        BmpCase{"SixteenBitsAreRefused", bmp(16, 2, {}, Bytes(16, 0)), false, ImageKind::rgb, {}, {}}),
    [](const ::testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

TEST(BmpInput, ATruncatedFileIsRefused) {
    Bytes file = bmp(24, 2, {}, Bytes(24, 7));
    // Each row takes 12 bytes, so 19 of the 24 remain: one whole row and 7 bytes of the second.
    // The header still states the full size, as it was written before the cut.
    file.resize(file.size() - 5);
    const std::string path = testsupport::writeTempFile("bmp-truncated.bmp", file);
    HostImage image;
    std::string problem;
    EXPECT_EQ(pxhost::readImageFile(path, &image, &problem), 0);
    EXPECT_NE(problem.find("truncated: row 2 of 2 is cut short"), std::string::npos) << problem;
}

}  // namespace
