// Drawing black runs: the bits of exactly the run's pixels are set, whatever its place and length,
// and the bits around it are left as they were.
#include "bit_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RunCase {
    int32_t start, end;
    std::vector<uint8_t> expected;  // four bytes, drawn on zeros
};

TEST(BitRuns, SetExactlyTheRunsPixels) {
    const RunCase cases[] = {
        {5, 5, {0x00, 0x00, 0x00, 0x00}},  // an empty run draws nothing
        {9, 3, {0x00, 0x00, 0x00, 0x00}},  // nor does one that ends before it starts
        {0, 1, {0x80, 0x00, 0x00, 0x00}},  {7, 8, {0x01, 0x00, 0x00, 0x00}},
        {2, 5, {0x38, 0x00, 0x00, 0x00}},  {0, 8, {0xFF, 0x00, 0x00, 0x00}},
        {6, 10, {0x03, 0xC0, 0x00, 0x00}}, {3, 29, {0x1F, 0xFF, 0xFF, 0xF8}},
        {8, 24, {0x00, 0xFF, 0xFF, 0x00}}, {0, 32, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const RunCase& c : cases) {
        std::vector<uint8_t> row(4, 0x00);
        pxcommon::setBitRun(row.data(), c.start, c.end);
        EXPECT_EQ(row, c.expected) << "pixels " << c.start << " to " << c.end;
    }
}

TEST(BitRuns, LeaveTheOtherBitsAlone) {
    std::vector<uint8_t> row = {0x81, 0x00, 0x01, 0xFF};
    pxcommon::setBitRun(row.data(), 9, 15);
    EXPECT_EQ(row, (std::vector<uint8_t>{0x81, 0x7E, 0x01, 0xFF}));
}

}  // namespace
