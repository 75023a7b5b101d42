/*
 * Checks the Modified Huffman row coder from the outside in. Whole rows go through encode(), which
 * sets up an encoder, codes all rows in one call and returns just the bytes produced, to be
 * compared with codes worked out by hand. Below that, the run measuring step is tested alone with
 * its cursor and bit limits, and last the byte tables it looks runs up in. A failure in the tables
 * or in the measuring will usually show in the row cases too, so read the later tests first.
 */
#include "save/mh_encoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pxtif;

namespace {

using Bytes = std::vector<uint8_t>;

// Codes the rows in one call, with an output buffer of 8 bytes per row byte.
Bytes encode(const Bytes& rows, int32_t width, int32_t polarity, int32_t rowBytes = -1) {
    // Without an explicit row size the width is rounded up to whole bytes: 10 pixels take 2.
    if (rowBytes < 0) rowBytes = (width + 7) / 8;
    Bytes output(8 * static_cast<size_t>(rowBytes) * (rows.size() / static_cast<size_t>(rowBytes)) + 8);
    MhEncoder encoder{};
    encoder.outputBuffer = output.data();
    encoder.rowBytes = rowBytes;
    encoder.outputCapacity = static_cast<uint32_t>(output.size());
    EXPECT_EQ(mhInit(&encoder, width, polarity), 1);
    EXPECT_EQ(mhEncodeRows(&encoder, rows.data(), static_cast<int32_t>(rows.size())), 1);
    EXPECT_EQ(encoder.freeBits, 8);  // aligned at the end of the call
    mhFinish(&encoder);               // nothing is pending after a call
    // The count is read after mhFinish, so a byte that mhFinish added would make the comparison
    // fail.
    output.resize(encoder.outputCount);
    return output;
}

struct RowCase {
    const char* name;
    Bytes row;
    int32_t width;
    int32_t polarity;
    Bytes coded;
};

class MhRows : public testing::TestWithParam<RowCase> {};

// For example, a black row of 8 is white 0 (00110101) and black 8 (000101), padded with two zero
// bits: 0x35, 0x14.
TEST_P(MhRows, CodeToTheT4Runs) {
    const RowCase& c = GetParam();
    EXPECT_EQ(encode(c.row, c.width, c.polarity), c.coded);
}

// Expected bits, from the T.4 tables: white 0 00110101, white 4 1011, white 8 10011, white 10 00111,
// white 7 1111, white 63 00110100, white make-up 64 11011 and 1728 010011011, make-up 2560
// 000000011111; black 0 0000110111, black 1 010, black 8 000101, black make-up 64 0000001111.
INSTANTIATE_TEST_SUITE_P(
    Cases, MhRows,
    testing::Values(
        RowCase{"WhiteRowOf1728IsMakeUpAndTerminatingZero", Bytes(216, 0x00), 1728, 0, {0x4D, 0x9A, 0x80}},
        RowCase{"WhiteRowOf2624TakesTwoMakeUps", Bytes(328, 0x00), 2624, 0, {0x01, 0xFD, 0x9A, 0x80}},
        RowCase{"WhiteRowOf2623TakesOneMakeUp", Bytes(328, 0x00), 2623, 0, {0x01, 0xF3, 0x40}},
        RowCase{"WhiteRunOf5120TakesTheLongestMakeUpTwice", Bytes(640, 0x00), 5120, 0, {0x01, 0xF0, 0x1F, 0x35}},
        RowCase{"BlackRowStartsWithWhiteZero", {0xFF}, 8, 0, {0x35, 0x14}},
        RowCase{"BlackRunOf64", Bytes(8, 0xFF), 64, 0, {0x35, 0x03, 0xC3, 0x70}},
        RowCase{"RowEndingInWhiteCodesNoBlackZero", {0x0F, 0xF0}, 16, 0, {0xB1, 0x6C}},
        RowCase{"SingleBlackPixelFirst", {0x80}, 8, 0, {0x35, 0x5E}},
        RowCase{"BitsBeyondTheWidthAreIgnored", {0x00, 0x3F}, 10, 0, {0x38}},
        RowCase{"PolarityOneSeesOnesAsWhite", {0xFF}, 8, 1, {0x98}},
        RowCase{"PolarityOneSeesZerosAsBlack", {0x00}, 8, 1, {0x35, 0x14}}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// One such row takes 14 bits, so the second begins in the last two bits of the second byte: 0x14
// ends with two padding zeros when alone, but here the next code's leading 00 fills them. The 28
// bits together are padded to four bytes.
TEST(MhEncoder, RowsOfOneCallFollowEachOtherUnaligned) {
    EXPECT_EQ(encode({0xFF, 0xFF}, 8, 0), (Bytes{0x35, 0x14, 0xD4, 0x50}));
}

// The encoder serves as its own reference here. A width of 37 leaves three bits of the fifth byte
// unused; they are inverted as well and must not affect the result.
TEST(MhEncoder, PolarityOneCodesTheInvertedImage) {
    const Bytes row = {0x1C, 0x3F, 0x80, 0x01, 0xE7};
    Bytes inverted;
    for (uint8_t b : row) inverted.push_back(static_cast<uint8_t>(~b));
    EXPECT_EQ(encode(row, 37, 1), encode(inverted, 37, 0));
}

// start and end are bit positions counted from the top bit of the first byte, and end is
// exclusive. The run stops at end even if equal bits follow.
struct MeasureCase {
    const char* name;
    Bytes bytes;
    int32_t start, end;
    bool ones;
    int32_t run;
    int32_t cursorByte;  // where the cursor points afterwards
};

class MhMeasure : public testing::TestWithParam<MeasureCase> {};

TEST_P(MhMeasure, CountsTheRunAndMovesToItsEnd) {
    const MeasureCase& c = GetParam();
    // The cursor must enter on the byte that holds start, and leaves on byte (start + run) / 8:
    // from bit 0 a run of 20 ends in byte 2. In EmptyAtTheRowEnd it starts one past the data,
    // where nothing may be read.
    const uint8_t* cursor = c.bytes.data() + c.start / 8;
    const uint8_t* table = c.ones ? mhOneRunTable.data() : mhZeroRunTable.data();
    EXPECT_EQ(mhMeasureRun(&cursor, c.start, c.end, table), c.run);
    EXPECT_EQ(cursor - c.bytes.data(), c.cursorByte);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MhMeasure,
    testing::Values(MeasureCase{"AcrossWholeBytes", {0x00, 0x00, 0x0F}, 0, 24, false, 20, 2},
                    MeasureCase{"FromMidByteToItsEnd", {0x0F}, 4, 8, true, 4, 1},
                    MeasureCase{"EndsInsideTheFirstByte", {0xE7}, 3, 8, false, 2, 0},
                    MeasureCase{"CutByTheRowEndInsideAByte", {0x00}, 2, 5, false, 3, 0},
                    MeasureCase{"FromMidByteAcrossBytes", {0x00, 0x00, 0x00}, 5, 20, false, 15, 2},
                    MeasureCase{"CutByTheRowEndInALaterByte", {0xFF, 0xFF}, 0, 12, true, 12, 1},
                    MeasureCase{"EmptyAtTheRowEnd", {0xFF}, 8, 8, true, 0, 1}),
    [](const testing::TestParamInfo<MeasureCase>& info) { return info.param.name; });

// Bits count from the top: 0x01 has seven zeros before its one, 0x80 has none.
TEST(MhEncoder, RunTablesCountLeadingEqualBits) {
    EXPECT_EQ(mhZeroRunTable[0x00], 8);
    EXPECT_EQ(mhZeroRunTable[0x80], 0);
    EXPECT_EQ(mhZeroRunTable[0x01], 7);
    EXPECT_EQ(mhOneRunTable[0xFF], 8);
    EXPECT_EQ(mhOneRunTable[0x7F], 0);
    EXPECT_EQ(mhOneRunTable[0xFE], 7);
}

}  // namespace
