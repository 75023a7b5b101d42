#include "load/packbits_row.h"

#include <gtest/gtest.h>

#include "kernel_guards.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

using testsupport::Bytes;

// Decodes rows of rowBytes each from a file holding coded.
std::vector<Bytes> unpackRows(const Bytes& coded, int32_t rowBytes, int32_t rowCount, std::vector<int32_t>* consumed) {
    const std::string path = testsupport::writeTempFile("packbits_rows.bin", coded);
    pxcommon::KrnFile file(path.c_str(), 0x8000, 0x100);
    EXPECT_TRUE(file.isOpen());
    pxcommon::KrnBlock buffer(pxtif::packBufferSize);
    pxtif::PackBitsInput input;
    input.buffer = buffer.get();
    std::vector<Bytes> rows;
    for (int32_t r = 0; r < rowCount; ++r) {
        Bytes row(size_t(rowBytes + pxtif::packBitsOvershoot), 0xEE);
        consumed->push_back(pxtif::unpackBitsRow(row.data(), file.handle(), rowBytes, &input));
        row.resize(size_t(rowBytes));
        rows.push_back(row);
    }
    return rows;
}

struct PackCase {
    const char* name;
    Bytes coded;
    int32_t rowBytes;
    std::vector<Bytes> rows;
    std::vector<int32_t> consumed;
};

class UnpackBitsRow : public testing::TestWithParam<PackCase> {};

TEST_P(UnpackBitsRow, DecodesCodesIntoRows) {
    const PackCase& c = GetParam();
    std::vector<int32_t> consumed;
    EXPECT_EQ(unpackRows(c.coded, c.rowBytes, int32_t(c.rows.size()), &consumed), c.rows);
    EXPECT_EQ(consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackBitsRow,
    testing::Values(
        PackCase{"RunAndLiteral", {0xFE, 0xAA, 0x02, 1, 2, 3}, 6, {{0xAA, 0xAA, 0xAA, 1, 2, 3}}, {6}},
        PackCase{"NoOperationBetweenRuns", {0xFF, 7, 0x80, 0xFF, 8}, 4, {{7, 7, 8, 8}}, {5}},
        // The last code of a row overshoots; the next row starts with the next code.
        PackCase{"OvershootIsDropped", {0xFB, 5, 0x01, 6, 7}, 3, {{5, 5, 5}, {6, 7, 0xEE}}, {2, 3}},
        // The file ends: the row ends where it stands, and later rows get nothing.
        PackCase{"EndOfFileEndsTheRow", {0x03, 1, 2}, 4, {{1, 2, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}}, {3, 0}}),
    [](const testing::TestParamInfo<PackCase>& info) { return info.param.name; });

TEST(UnpackBitsRowRefill, LiteralStraddlingTheBufferEndIsCompletedAfterTheRefill) {
    // Rows of 128 bytes as literal codes; the buffer's end falls inside a literal.
    Bytes coded;
    const int32_t rowCount = pxtif::packBufferSize / 129 + 2;
    for (int32_t r = 0; r < rowCount; ++r) {
        coded.push_back(0x7F);
        for (int32_t i = 0; i < 128; ++i) coded.push_back(uint8_t(r + i));
    }
    std::vector<int32_t> consumed;
    const std::vector<Bytes> rows = unpackRows(coded, 128, rowCount, &consumed);
    for (int32_t r = 0; r < rowCount; ++r) {
        ASSERT_EQ(consumed[size_t(r)], 129) << r;
        for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(rows[size_t(r)][size_t(i)], uint8_t(r + i)) << r;
    }
}

}  // namespace
