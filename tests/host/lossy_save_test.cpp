// What a save loses is named exactly when it loses something, with the option that keeps it.
#include <gtest/gtest.h>

#include "lossy_save.h"
#include "pxtif/filter.h"

namespace {

using pxhost::HostImage;
using pxhost::ImageKind;

HostImage rgbImage(std::vector<uint8_t> pixels) {
    HostImage image;
    image.kind = ImageKind::rgb;
    // The pixels must come in whole triples. The width is taken before the vector is moved away,
    // after which its size can no longer be relied on.
    image.width = static_cast<int32_t>(pixels.size() / 3);
    image.height = 1;
    image.pixels = std::move(pixels);
    return image;
}

HostImage greyRamp(int levels) {
    HostImage image;
    image.kind = ImageKind::grey;
    image.width = levels;
    image.height = 1;
    // The levels run from 0 to 255 in whole numbers: five give 0, 63, 127, 191, 255, and sixteen
    // give the multiples of 17. At least two levels are needed, as one would divide by zero.
    for (int i = 0; i < levels; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 255 / (levels - 1)));
    return image;
}

HostImage manyColours() {
    std::vector<uint8_t> pixels;
    // Red repeats after 256 pixels, but green then differs by 128, so all 300 colours are
    // distinct.
    for (int i = 0; i < 300; ++i) pixels.insert(pixels.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 7});
    return rgbImage(pixels);
}

// The loss is compared as a whole string, so a change of wording in the host has to be made here
// too.
struct LossCase {
    const char* name;
    HostImage image;
    int32_t bits;
    int32_t formatCode;
    std::string loss;  // "" when nothing is lost
};

class LossOfSave : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossOfSave, IsNamedWithTheOptionThatKeepsIt) {
    const LossCase& c = GetParam();
    EXPECT_EQ(pxhost::lossOfSave(c.image, c.bits, c.formatCode), c.loss);
}

HostImage flattened() {
    // The one pixel is white and would fit any depth, so the flag alone must cause the message.
    HostImage image = rgbImage({255, 255, 255});
    image.transparencyFlattened = true;
    return image;
}

HostImage blackAndWhitePalette() {
    HostImage image;
    image.kind = ImageKind::palette;
    image.width = 2;
    image.height = 1;
    image.pixels = {0, 1};
    image.palette = {0xFFFFFF, 0x000000};
    return image;
}

// Five bits a channel hold 132 exactly: 132 >> 3 is 16, and widening gives 16 * 8 + 4 = 132. The
// values 1, 2 and 3 all fall to 0 and are lost. Seventeen greys are one too many for 4 bits, while
// sixteen fit. Group 4 stores nothing but black and white, so its hint names another compression,
// not a depth.
INSTANTIATE_TEST_SUITE_P(
    Saves, LossOfSave,
    ::testing::Values(
        LossCase{"GreyToGroup4", greyRamp(5), 1, saveFormatGroup4,
                 "grey levels thresholded to black and white (--compression lzw keeps them)"},
        LossCase{"ColourToOneBitLzw", rgbImage({200, 10, 10, 0, 0, 0}), 1, saveFormatLzw,
                 "colours thresholded to black and white (--bits 8 keeps them)"},
        LossCase{"BlackAndWhiteToGroup4", blackAndWhitePalette(), 1, saveFormatGroup4, ""},
        LossCase{"SeventeenGreysAtFourBits", greyRamp(17), 4, saveFormatLzw, "grey levels reduced to 16 (--bits 8 keeps them)"},
        LossCase{"SixteenGreysAtFourBits", greyRamp(16), 4, saveFormatLzw, ""},
        LossCase{"ManyColoursAtEightBits", manyColours(), 8, saveFormatLzw, "colours reduced to 256 (--bits 24 keeps them)"},
        LossCase{"ColoursOffTheFiveBitGrid", rgbImage({1, 2, 3}), 16, 1, "colours rounded to 5 bits a channel (--bits 24 keeps them)"},
        LossCase{"ColoursOnTheFiveBitGrid", rgbImage({255, 0, 132}), 16, 1, ""},
        LossCase{"TwentyFourBitsKeepEveryColour", manyColours(), 24, saveFormatLzw, ""},
        LossCase{"TransparencyIsNamed", flattened(), 24, 1, "transparency flattened onto white (TIFF pages here hold none)"}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
