/*
 * Checks that krnInitBitmap stores the geometry it is given and derives a row stride rounded up to
 * a multiple of four bytes.
 */
#include <gtest/gtest.h>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

struct Geometry {
    int32_t width, height, bits, bytesPerLine;
};

class KernelBitmap : public ::testing::TestWithParam<Geometry> {};

TEST_P(KernelBitmap, RowsArePaddedToFourBytes) {
    const Geometry g = GetParam();
    HostBitmap bitmap{};
    krnInitBitmap(&bitmap, g.width, g.height, g.bits);
    EXPECT_EQ(bitmap.width, g.width);
    EXPECT_EQ(bitmap.height, g.height);
    EXPECT_EQ(bitmap.bitsPerPixel, g.bits);
    EXPECT_EQ(bitmap.bytesPerLine, g.bytesPerLine);
}

// For example, 33 pixels at 1 bit need 5 bytes and get 8, and 3 pixels at 24 bits need 9 and get
// 12. Test names are built from width and bits only, so a new entry must differ from the others in
// one of them.
INSTANTIATE_TEST_SUITE_P(Geometries, KernelBitmap,
                         ::testing::Values(Geometry{10, 3, 1, 4}, Geometry{33, 1, 1, 8}, Geometry{3, 2, 24, 12},
                                           Geometry{5, 1, 4, 4}, Geometry{7, 1, 16, 16}, Geometry{1, 1, 32, 4},
                                           // A row that no signed 32-bit stride can hold gets none.
                                           Geometry{0x7FFFFFFF, 1, 32, 0}),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                             return "W" + std::to_string(info.param.width) + "B" + std::to_string(info.param.bits);
                         });

}  // namespace
