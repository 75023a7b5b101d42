#include "load/mh_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/stream_context.h"
#include "load/mh_reader.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/code_bits.h"
#include "support/file_span_feeder.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

using pxtif::MhDecodeState;

using BitWriter = testsupport::CodeBitWriter;

class MhDecode : public testing::Test {
protected:
    void SetUp() override {
        context_ = currentStreamContext();
        ASSERT_NE(context_, nullptr);
    }

    // Decodes rowCount rows of width pixels from bytes held whole in memory.
    int32_t decode(const std::vector<uint8_t>& bytes, int32_t width, int32_t rowCount) {
        input_ = bytes;
        state_.width = width;
        state_.rowBytes = (width + 7) / 8;
        rows_.assign(size_t(state_.rowBytes) * size_t(rowCount) + 8, 0xEE);
        state_.rows = rows_.data();
        pxtif::restartMhInput(&state_, input_.data());
        context_->stripMode = 2;
        context_->bytesLeft = int32_t(input_.size());
        return pxtif::decodeMhRows(&state_, rowCount);
    }
    std::vector<uint8_t> row(int32_t r) const {
        auto first = rows_.begin() + r * state_.rowBytes;
        return {first, first + state_.rowBytes};
    }

    MhDecodeState state_;
    ThreadStreamContext* context_ = nullptr;
    std::vector<uint8_t> input_, rows_;
};

struct RowCase {
    const char* name;
    int32_t width;
    std::vector<int32_t> runs;  // alternating white, black, ... from white
    std::vector<uint8_t> expected;
    bool fillOrder2 = false;  // the coded bytes are stored with their bits turned around
};

class MhRows : public MhDecode, public testing::WithParamInterface<RowCase> {};

TEST_P(MhRows, DecodesRunsIntoBits) {
    const RowCase& c = GetParam();
    BitWriter writer;
    for (size_t i = 0; i < c.runs.size(); ++i) writer.run(i % 2 == 1, c.runs[i]);
    if (c.fillOrder2) {
        for (uint8_t& byte : writer.bytes) {
            uint8_t turned = 0;
            for (int32_t bit = 0; bit < 8; ++bit) turned |= uint8_t((byte >> bit & 1) << (7 - bit));
            byte = turned;
        }
    }
    state_.reversedBits = c.fillOrder2;
    ASSERT_EQ(decode(writer.bytes, c.width, 1), 1);
    EXPECT_EQ(row(0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MhRows,
    testing::Values(RowCase{"AllWhiteWideRow", 100, {100}, std::vector<uint8_t>(13, 0)},
                    RowCase{"BlackTenFromPixelThree", 16, {3, 10, 3}, {0x1F, 0xF8}},
                    RowCase{"MakeUpThenZeroIsExact", 1728, {0, 1728}, std::vector<uint8_t>(216, 0xFF)},
                    RowCase{"ExtendedMakeUpBlack", 2600, {10, 2590}, [] {
                                std::vector<uint8_t> bytes(325, 0xFF);
                                bytes[0] = 0x00;
                                bytes[1] = 0x3F;
                                return bytes;
                            }()},
                    RowCase{"OverlongRunEndsTheRow", 8, {2, 4, 9}, {0x3C}},
                    RowCase{"FillOrderTwoIsReadLowBitFirst", 16, {3, 10, 3}, {0x1F, 0xF8}, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// Rows drawn only as far as usedBytes: those bytes are as a full drawing makes them, the bytes past
// them are not written, and the codes are still taken to each row's end (the next row decodes).
TEST_F(MhDecode, RowsAreDrawnOnlyAsFarAsTheirUsedBytes) {
    constexpr int32_t width = 300;
    BitWriter writer;
    // Row 0: a black run that crosses byte 2 and goes on far past it; row 1: black from pixel 9 on.
    writer.run(false, 5);
    writer.run(true, 270);
    writer.run(false, 25);
    writer.align();
    writer.run(false, 9);
    writer.run(true, 291);
    writer.align();
    ASSERT_EQ(decode(writer.bytes, width, 2), 1);
    const std::vector<uint8_t> full = rows_;
    state_.usedBytes = 2;
    ASSERT_EQ(decode(writer.bytes, width, 2), 1);
    for (int32_t r = 0; r < 2; ++r) {
        const auto first = rows_.begin() + r * state_.rowBytes;
        EXPECT_EQ(std::vector<uint8_t>(first, first + 2),
                  std::vector<uint8_t>(full.begin() + r * state_.rowBytes, full.begin() + r * state_.rowBytes + 2))
            << r;
        EXPECT_EQ(std::vector<uint8_t>(first + 2, first + state_.rowBytes),
                  std::vector<uint8_t>(size_t(state_.rowBytes - 2), 0xEE))
            << r;
    }
}

TEST_F(MhDecode, RowsStartOnTheNextByteBoundary) {
    BitWriter writer;
    writer.run(false, 8);  // 10011: ends inside byte 0, the rest of it is skipped
    writer.align();
    writer.run(false, 2);  // 0111
    writer.run(true, 2);   // 11
    writer.run(false, 4);  // 1011
    ASSERT_EQ(writer.bits % 8, 2);
    writer.align();        // ends on a boundary after 16 bits: the next row starts at byte 3
    writer.run(false, 0);
    writer.run(true, 8);
    ASSERT_EQ(decode(writer.bytes, 8, 3), 1);
    EXPECT_EQ(row(0), std::vector<uint8_t>{0x00});
    EXPECT_EQ(row(1), std::vector<uint8_t>{0x30});
    EXPECT_EQ(row(2), std::vector<uint8_t>{0xFF});
}

TEST_F(MhDecode, UnmatchedPatternFailsAndCountsTheRowsBefore) {
    BitWriter writer;
    writer.run(false, 8);
    writer.align();
    writer.put(0x001, 12);  // an end-of-line code is no run code
    EXPECT_EQ(decode(writer.bytes, 8, 2), 0);
    EXPECT_EQ(state_.rowsDone, 1);
}

TEST_F(MhDecode, NeverReadsPastTheBytesGiven) {
    // A row that needs more codes than the input holds runs into zero bits and fails.
    BitWriter writer;
    writer.run(false, 3);
    EXPECT_EQ(decode(writer.bytes, 64, 1), 0);
    EXPECT_TRUE(state_.inputEnded);
    EXPECT_EQ(context_->bytesLeft, 0);
}

TEST_F(MhDecode, CodesStraddleBufferLoadsInStreamingMode) {
    // Rows of 1000 pixels in alternating runs of 7, streamed through a file in loads of 3 bytes.
    BitWriter writer;
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t i = 0; i < 1000 / 7; ++i) writer.run(i % 2 == 1, 7);
        writer.run(false, 1000 % 7);
        writer.align();
    }
    const std::string path = testsupport::tempDirectory() + "/mh_stream.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(writer.bytes.data(), 1, writer.bytes.size(), file);
    std::fclose(file);
    const int32_t handle = krnOpen(path.c_str(), 0x8000, 0x100);
    ASSERT_GE(handle, 0);
    std::vector<uint8_t> buffer(3);
    context_->fileHandle = handle;
    context_->buffer = buffer.data();
    context_->bufferSize = 3;
    context_->stripMode = 1;
    context_->bytesLeft = 0;
    testsupport::FileSpanFeeder feeder{handle, buffer.data(), 3};
    state_.feed = feeder.feed();
    state_.width = 1000;
    state_.rowBytes = 125;
    rows_.assign(125 * 4 + 8, 0);
    state_.rows = rows_.data();
    pxtif::restartMhInput(&state_, buffer.data());
    for (int32_t r = 0; r < 4; ++r) {
        state_.rows = rows_.data() + r * 125;
        ASSERT_EQ(pxtif::decodeMhRows(&state_, 1), 1) << r;
    }
    krnClose(handle);
    std::vector<uint8_t> expected(125);
    for (int32_t x = 0; x < 1000; ++x)
        if ((x / 7) % 2 == 1 && x < 994) expected[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(row(r), expected) << r;
}

}  // namespace
