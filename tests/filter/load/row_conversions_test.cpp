/*
 * Runs the two in-place row converters on small hand-worked rows and compares the resulting bytes,
 * with no file or page involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "load/cmyk_row.h"
#include "load/twelve_bit_row.h"

using namespace pxtif;

namespace {

struct CmykCase {
    std::vector<uint8_t> cmyk, rgb0;
};

TEST(CmykRowToRgb, InksAreTakenFromWhiteAndLimited) {
    // Each colour is 255 less its ink less black, held at 0: {200, 100, 0, 100} gives -45, 55 and
    // 155, stored as 0, 55, 155 and a zero fourth byte.
    const std::vector<CmykCase> cases = {
        {{0, 0, 0, 0}, {255, 255, 255, 0}},
        {{200, 100, 0, 100}, {0, 55, 155, 0}},
        {{255, 255, 255, 255}, {0, 0, 0, 0}},
        {{0, 10, 20, 235}, {20, 10, 0, 0}},
        {{1, 2, 3, 0}, {254, 253, 252, 0}},
    };
    std::vector<uint8_t> row, expected;
    for (const CmykCase& c : cases) {
        row.insert(row.end(), c.cmyk.begin(), c.cmyk.end());
        expected.insert(expected.end(), c.rgb0.begin(), c.rgb0.end());
    }
    row.push_back(0x77);  // past the pixels: untouched
    expected.push_back(0x77);
    pxtif::cmykRowToRgb(row.data(), static_cast<int32_t>(cases.size()));
    EXPECT_EQ(row, expected);
}

TEST(Reduce12BitRow, KeepsTheUpperEightOfTwelveBits) {
    // The last pair, 0x0F 0x01, is 0x10F and becomes 0x10: the low four bits are dropped, not
    // rounded.
    std::vector<uint8_t> row = {0x34, 0x0A, 0xFF, 0x0F, 0x00, 0x00, 0x0F, 0x01};
    pxtif::reduce12BitRow(row.data(), 4);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 4), (std::vector<uint8_t>{0xA3, 0xFF, 0x00, 0x10}));
}

}  // namespace
