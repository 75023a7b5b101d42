#include <gtest/gtest.h>

#include "support/lzw_test_streams.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;

namespace {

using lzwtest::Bytes;
using lzwtest::bytesOf;

class LzwEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

struct GoldenCase {
    const char* name;
    Bytes input;
    Bytes stream;
};

class LzwEncoderGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(LzwEncoderGolden, WritesTheStreamByteForByte) {
    EXPECT_EQ(lzwtest::encodeWithOurs(GetParam().input), GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(Streams, LzwEncoderGolden,
                         ::testing::Values(GoldenCase{"Nothing", {}, {0x80, 0x80}},
                                           GoldenCase{"OneZeroByte", {0x00}, {0x80, 0x00, 0x20, 0x20}},
                                           GoldenCase{"Abc", bytesOf("abc"), {0x80, 0x18, 0x4C, 0x46, 0x38, 0x08}},
                                           GoldenCase{"FourTimesA", bytesOf("aaaa"),
                                                      {0x80, 0x18, 0x60, 0x46, 0x18, 0x08}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs that exercise the width steps, full-table clears, ratio clears and long strings; each one
// must come back through our decoder, also when coded in pieces and through a small buffer.
TEST_F(LzwEncoderTest, EveryStreamDecodesBack) {
    Bytes twoLetters(10000, 0);
    const Bytes letters = lzwtest::randomBytes(30000, 2, 7, 'a');
    twoLetters.insert(twoLetters.end(), letters.begin(), letters.end());
    const std::vector<Bytes> inputs = {
        bytesOf("TOBEORNOTTOBEORTOBEORNOT"),
        lzwtest::randomBytes(100000),     // full tables again and again
        twoLetters,                       // a ratio clear
        Bytes(3000000, 0x00),             // strings of thousands of bytes
        lzwtest::randomBytes(200000, 3),  // slow growth: many 12-bit codes
    };
    for (const Bytes& input : inputs) {
        const Bytes whole = lzwtest::encodeWithOurs(input);
        EXPECT_EQ(lzwtest::encodeWithOurs(input, lzwEncodeBufferSize, 777), whole) << "pieces";
        EXPECT_EQ(lzwtest::encodeWithOurs(input, 1920), whole) << "small buffer";
        EXPECT_EQ(lzwtest::decodeWithOurs(whole, input.size()), input) << input.size() << " bytes";
    }
}

TEST_F(LzwEncoderTest, ASmallBufferGivesTheSameStreamInMoreWrites) {
    const Bytes input = lzwtest::randomBytes(50000);
    krnTestReset();
    const Bytes large = lzwtest::encodeWithOurs(input);
    const int32_t largeWrites = krnTestCallCount(KrnCall::write);
    krnTestReset();
    const Bytes small = lzwtest::encodeWithOurs(input, 1920);
    const int32_t smallWrites = krnTestCallCount(KrnCall::write);
    EXPECT_EQ(small, large);
    EXPECT_EQ(largeWrites, 2);  // one flush of a nearly full buffer, then the rest at the end
    EXPECT_GE(smallWrites, int32_t(large.size() / 1920));
}

// The first 10-bit code is the one put out right after entry 511 was defined. Distinct bytes
// define one entry per code: bytes 0 to 254 define entries 258 to 511 while codes 0 to 253 go out.
TEST_F(LzwEncoderTest, WidensRightAfterEntry511) {
    for (uint32_t count : {254u, 255u}) {
        Bytes input;
        std::vector<lzwtest::Code> expected{{256, 9}};
        for (uint32_t i = 0; i < count; ++i) input.push_back(uint8_t(i));
        for (uint32_t i = 0; i + 1 < count; ++i) expected.push_back({i, 9});
        const uint32_t tailWidth = count == 255 ? 10 : 9;
        expected.push_back({count - 1, tailWidth});
        expected.push_back({257, tailWidth});
        EXPECT_EQ(lzwtest::encodeWithOurs(input), lzwtest::packCodes(expected)) << count << " bytes";
    }
}

// 10000 zero bytes and then bytes from two letters: the compression falls off and the table is
// cleared at the first code put out once 20000 bytes are in.
TEST_F(LzwEncoderTest, ClearsWhenTheRatioFallsOff) {
    Bytes input(10000, 0);
    const Bytes letters = lzwtest::randomBytes(20000, 2, 99, 'a');
    input.insert(input.end(), letters.begin(), letters.end());
    std::vector<uint8_t> buffer(lzwEncodeBufferSize);
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = buffer.data();
    lzwBytes.codeBufferLength = lzwEncodeBufferSize;
    const std::string path = testsupport::tempDirectory() + "/lzw-ratio.bin";
    const int32_t handle = krnOpen(path.c_str(), krnOpenForCreating, krnModeWrite);
    ASSERT_GE(handle, 0);
    currentStreamContext()->fileHandle = handle;
    LzwEncoder* encoder = nullptr;
    ASSERT_EQ(lzwEncodeInit(&lzwBytes, &encoder), 1);
    size_t clearedAt = 0;
    for (size_t i = 0; i < input.size() && clearedAt == 0; ++i) {
        const uint32_t before = encoder->inputCount;
        ASSERT_EQ(lzwEncode(&lzwBytes, &input[i], 1, encoder), 1);
        if (encoder->inputCount < before) clearedAt = i + 1;
    }
    EXPECT_GT(clearedAt, 20000u);
    EXPECT_LT(clearedAt, 20100u);
    EXPECT_EQ(encoder->nextCode, 258u);
    EXPECT_EQ(encoder->codeWidth, 9);
    krnFree(encoder);
    krnClose(handle);
}

TEST_F(LzwEncoderTest, AShortWriteIsReported) {
    const Bytes input = lzwtest::randomBytes(200000);
    int32_t result = 0;
    krnTestShortTransfer(KrnCall::write, 1, 100, false);  // the first flush, in lzwEncode
    lzwtest::encodeWithOurs(input, lzwEncodeBufferSize, 0, &result);
    EXPECT_EQ(result, -5);
    krnTestReset();
    krnTestFailCall(KrnCall::write, 1, false);  // the only write, in lzwEncodeFinish
    lzwtest::encodeWithOurs(bytesOf("abc"), lzwEncodeBufferSize, 0, &result);
    EXPECT_EQ(result, -5);
}

TEST_F(LzwEncoderTest, RefusesWhatItCannotWorkWith) {
    uint8_t tiny[3];
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = tiny;
    lzwBytes.codeBufferLength = sizeof tiny;  // no room for a code and a partial byte
    LzwEncoder* encoder = nullptr;
    EXPECT_EQ(lzwEncodeInit(&lzwBytes, &encoder), -1);
    uint8_t buffer[64];
    lzwBytes.codeBuffer = buffer;
    lzwBytes.codeBufferLength = sizeof buffer;
    krnTestFailCall(KrnCall::alloc, 1, false);
    EXPECT_EQ(lzwEncodeInit(&lzwBytes, &encoder), -1);
    EXPECT_EQ(encoder, nullptr);
}

}  // namespace
