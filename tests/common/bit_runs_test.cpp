// Drawing rows from their changes: the bits of exactly the black runs are set, whatever their place
// and length, every byte of the row is written, and nothing past the width.
#include "bit_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Positions in changes alternate between the start of a black run and the start of the white after
// it, counted from 0 at the left, and the most significant bit is the leftmost pixel. {2, 5}
// blackens pixels 2, 3 and 4, which is 0x38. An odd count leaves the last run open to the width.
struct PaintCase {
    const char* name;
    int32_t width;
    std::vector<int32_t> changes;
    std::vector<uint8_t> expected;  // (width + 7) / 8 bytes, drawn on a row of 0xEE
};

TEST(ChangePainter, DrawsExactlyTheBlackRuns) {
    const std::vector<uint8_t> ones8(8, 0xFF);
    const PaintCase cases[] = {
        {"AllWhite", 32, {}, {0x00, 0x00, 0x00, 0x00}},
        {"EmptyRunDrawsNothing", 32, {5, 5}, {0x00, 0x00, 0x00, 0x00}},
        {"FirstPixel", 32, {0, 1}, {0x80, 0x00, 0x00, 0x00}},
        {"LastPixelOfAByte", 32, {7, 8}, {0x01, 0x00, 0x00, 0x00}},
        {"InsideAByte", 32, {2, 5}, {0x38, 0x00, 0x00, 0x00}},
        {"AcrossBytes", 32, {6, 10}, {0x03, 0xC0, 0x00, 0x00}},
        {"WholeBytes", 32, {8, 24}, {0x00, 0xFF, 0xFF, 0x00}},
        {"LongRun", 32, {3, 29}, {0x1F, 0xFF, 0xFF, 0xF8}},
        {"EndsBlackToTheWidth", 20, {4}, {0x0F, 0xFF, 0xF0}},
        {"ZeroLengthRunsCancel", 16, {3, 3, 3, 9, 9, 12}, {0x1F, 0xF0}},
        {"RunEndsExactlyAtAWordBoundary", 72, {60, 64}, {0, 0, 0, 0, 0, 0, 0, 0x0F, 0x00}},
        {"RunStartsExactlyAtAWordBoundary", 72, {64, 66}, {0, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"RunAcrossWordsAndWholeWords", 200, {62, 130}, [] {
             // The run covers pixels 62 to 129: two bits end byte 7, bytes 8 to 15 hold pixels 64
             // to 127, and two bits begin byte 16.
             std::vector<uint8_t> row(25, 0x00);
             row[7] = 0x03;
             for (int i = 8; i < 16; ++i) row[size_t(i)] = 0xFF;
             row[16] = 0xC0;
             return row;
         }()},
        {"BlackToTheEndOfAWordWideRow", 64, {0}, ones8},
        {"WidthNotAWholeByteLeavesTheTailZero", 61, {0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}},
    };
    for (const PaintCase& c : cases) {
        // The four extra bytes are a guard. Width 20 needs 3 bytes, so the row gets 7, and the
        // 0xEE fill exposes both an unwritten row byte and a write beyond the row.
        std::vector<uint8_t> row(size_t(c.width + 7) / 8 + 4, 0xEE);
        pxcommon::paintChanges(row.data(), c.width, c.changes.data(), int32_t(c.changes.size()));
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.end() - 4), c.expected) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(row.end() - 4, row.end()), std::vector<uint8_t>(4, 0xEE)) << c.name << ": past the row";
    }
}

}  // namespace
