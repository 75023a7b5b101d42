#include "load/packbits_row.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kernel_guards.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

using testsupport::Bytes;

// The input buffer of these tests.
constexpr int32_t bufferBytes = 32767;

// Coded bytes in a file, refilled straight from it as a page of one strip reads on from where it
// stands.
struct CodedFile {
    pxcommon::KrnFile file;
    int32_t handle;
    pxcommon::KrnBlock buffer{bufferBytes};
    pxtif::PackBitsInput input;

    CodedFile(const char* name, const Bytes& coded)
        : file(testsupport::writeTempFile(name, coded).c_str(), 0x8000, 0x100), handle(file.handle()) {
        input.refill = [](void* source, uint8_t** bytes) {
            auto* in = static_cast<CodedFile*>(source);
            *bytes = in->buffer.get();
            return krnRead(in->handle, *bytes, bufferBytes);
        };
        input.source = this;
    }
    CodedFile(const CodedFile&) = delete;
    CodedFile& operator=(const CodedFile&) = delete;
};

// Decodes rows of rowBytes each from a file holding coded.
std::vector<Bytes> unpackRows(const Bytes& coded, int32_t rowBytes, int32_t rowCount, std::vector<int32_t>* consumed) {
    CodedFile in("packbits_rows.bin", coded);
    EXPECT_TRUE(in.file.isOpen());
    std::vector<Bytes> rows;
    const Bytes previous(size_t(rowBytes + pxtif::packBitsOvershoot), 0xEE);
    for (int32_t r = 0; r < rowCount; ++r) {
        Bytes row(size_t(rowBytes + pxtif::packBitsOvershoot), 0xEE);
        consumed->push_back(pxtif::unpackBitsRow(row.data(), previous.data(), rowBytes, &in.input));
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
    const int32_t rowCount = bufferBytes / 129 + 2;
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

namespace {

TEST(UnpackBitsRowRuns, EveryRunLengthFillsExactlyItsBytes) {
    // Each row: a replicate run of lead bytes (none, 2 or 3) so that runs start at differing
    // offsets, then one literal or replicate run of every length; the row ends with the run, so
    // any byte written before or after it shows in the row or in the guard bytes behind it.
    struct RowCase {
        int32_t lead;
        int32_t length;
        bool literal;
    };
    std::vector<RowCase> cases;
    Bytes coded;
    for (const int32_t lead : {0, 2, 3}) {
        for (int32_t length = 1; length <= 128; ++length) {
            for (const bool literal : {true, false}) {
                if (!literal && length < 2) continue;
                cases.push_back({lead, length, literal});
                if (lead > 0) {
                    coded.push_back(uint8_t(257 - lead));
                    coded.push_back(0x5A);
                }
                if (literal) {
                    coded.push_back(uint8_t(length - 1));
                    for (int32_t i = 0; i < length; ++i) coded.push_back(uint8_t(length + 3 * i + 1));
                } else {
                    coded.push_back(uint8_t(257 - length));
                    coded.push_back(uint8_t(length));
                }
            }
        }
    }
    // Decoded in one buffer (no previous row given) or over a previous row in another.
    for (const bool overPrevious : {false, true}) {
        CodedFile in("packbits_run_lengths.bin", coded);
        ASSERT_TRUE(in.file.isOpen());
        for (const RowCase& c : cases) {
            const int32_t rowBytes = c.lead + c.length;
            Bytes row(size_t(rowBytes + pxtif::packBitsOvershoot), 0xEE);
            const Bytes previous(row.size(), 0xEE);
            const int32_t consumed =
                pxtif::unpackBitsRow(row.data(), overPrevious ? previous.data() : nullptr, rowBytes, &in.input);
            const int32_t codeBytes = (c.lead > 0 ? 2 : 0) + (c.literal ? c.length + 1 : 2);
            ASSERT_EQ(consumed, codeBytes) << c.lead << " " << c.length << " " << c.literal;
            // Over a previous row, a run of up to 16 bytes is one 16-byte store, which past the row
            // may leave anything up to 16 bytes from the run's start; nothing else past it changes.
            const int32_t loose =
                !overPrevious ? 0 : std::max(c.lead > 0 ? 16 : 0, c.length <= 16 ? c.lead + 16 : 0);
            for (int32_t i = 0; i < int32_t(row.size()); ++i) {
                if (i >= rowBytes && i < loose) continue;
                uint8_t expected = 0xEE;
                if (i < c.lead) {
                    expected = 0x5A;
                } else if (i < rowBytes) {
                    expected = c.literal ? uint8_t(c.length + 3 * (i - c.lead) + 1) : uint8_t(c.length);
                }
                ASSERT_EQ(row[size_t(i)], expected)
                    << overPrevious << " " << c.lead << " " << c.length << " " << c.literal << " at " << i;
            }
        }
    }
}

}  // namespace

namespace {

// A row that ends short shows the previous row's bytes where no code reached, also when it ended
// after short codes, which are written 16 bytes at a time.
TEST(UnpackBitsRowShortRow, RestOfTheRowIsThePreviousRow) {
    struct ShortCase {
        const char* name;
        int32_t runs;      // two-byte repeat runs (0xFF, value) first
        int32_t literals;  // then one-byte literals (0x00, value)
        int32_t noOps;     // then no-operation codes, before the file ends
    };
    const ShortCase cases[] = {
        {"AfterRepeatRuns", 100, 0, 200},
        {"AfterLiterals", 0, 90, 200},
        {"AfterBothKinds", 40, 40, 3},
    };
    constexpr int32_t rowBytes = 1000;
    for (const ShortCase& c : cases) {
        Bytes coded;
        Bytes expected(static_cast<size_t>(rowBytes));
        int32_t at = 0;
        for (int32_t i = 0; i < c.runs; ++i, at += 2) {
            coded.insert(coded.end(), {0xFF, uint8_t(i + 1)});
            expected[size_t(at)] = expected[size_t(at + 1)] = uint8_t(i + 1);
        }
        for (int32_t i = 0; i < c.literals; ++i, ++at) {
            coded.insert(coded.end(), {0x00, uint8_t(0x80 + i)});
            expected[size_t(at)] = uint8_t(0x80 + i);
        }
        coded.insert(coded.end(), size_t(c.noOps), 0x80);
        Bytes previous(size_t(rowBytes + pxtif::packBitsOvershoot));
        for (size_t i = 0; i < previous.size(); ++i) previous[i] = uint8_t(i * 7 + 3);
        for (int32_t i = at; i < rowBytes; ++i) expected[size_t(i)] = previous[size_t(i)];

        // The row before is in another buffer, or in the row's own buffer.
        for (const bool overPrevious : {false, true}) {
            CodedFile in("packbits_short_row.bin", coded);
            ASSERT_TRUE(in.file.isOpen());
            Bytes row = overPrevious ? Bytes(previous.size(), 0xEE) : previous;
            const int32_t consumed =
                pxtif::unpackBitsRow(row.data(), overPrevious ? previous.data() : nullptr, rowBytes, &in.input);
            EXPECT_EQ(consumed, int32_t(coded.size())) << c.name;
            row.resize(size_t(rowBytes));
            EXPECT_EQ(row, expected) << c.name << (overPrevious ? " over a previous row" : " in one buffer");
        }
    }
}

}  // namespace
