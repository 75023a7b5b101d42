// The depth a page is saved at when none is asked for: the smallest that holds its colours exactly.
#include <gtest/gtest.h>

#include "page_save.h"

namespace {

struct DepthCase {
    const char* name;
    uint32_t colours;  // distinct RGB colours, one pixel each; 0: black and white
    int32_t bits;
};

class ExactDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ExactDepth, IsTheSmallestThatHoldsTheColours) {
    const DepthCase& c = GetParam();
    pxhost::HostImage image;
    image.kind = pxhost::ImageKind::rgb;
    image.height = 1;
    if (c.colours == 0) {
        image.width = 2;
        image.pixels = {0, 0, 0, 255, 255, 255};
    } else {
        image.width = int32_t(c.colours);
        for (uint32_t i = 0; i < c.colours; ++i) {
            image.pixels.insert(image.pixels.end(), {uint8_t(i), uint8_t(i >> 8), 7});
        }
    }
    EXPECT_EQ(pxhost::exactDepth(image), c.bits);
}

INSTANTIATE_TEST_SUITE_P(Colours, ExactDepth,
                         ::testing::Values(DepthCase{"BlackAndWhite", 0, 1}, DepthCase{"Three", 3, 4},
                                           DepthCase{"Sixteen", 16, 4}, DepthCase{"Seventeen", 17, 8},
                                           DepthCase{"TwoHundredFiftySix", 256, 8},
                                           DepthCase{"TwoHundredFiftySeven", 257, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
