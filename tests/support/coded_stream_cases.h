// What every stream decoder (Deflate, Zstandard, LZMA) must do with the strips of its codec, as
// one table over any decoder: a Codec names the decoder record, its set-up, decode and release, and
// how the library itself codes a strip.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "load/coded_input.h"
#include "load/coded_stream_state.h"
#include "support/coded_stream_pieces.h"
#include "support/memory_span_feeder.h"
#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"

namespace codedtest {

template <typename Codec>
class CodedStreamTest : public ::testing::Test {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

TYPED_TEST_SUITE_P(CodedStreamTest);

// The whole strip in one span or fed a few bytes at a time, asked for in pieces of any size: the
// same bytes, and the stream's end is seen.
TYPED_TEST_P(CodedStreamTest, DecodesAStripInAnySpansAndPieces) {
    const Bytes pixels = samplePixels(70000);
    const Bytes coded = TypeParam::encode(pixels);
    struct Way {
        uint32_t spanBytes;  // 0: the strip in one span
        int32_t pieceBytes;
    };
    for (const Way way : {Way{0, 70000}, Way{0, 1}, Way{0, 4099}, Way{1, 333}, Way{17, 65536}, Way{4096, 7}}) {
        testsupport::MemorySpanFeeder feeder{coded, way.spanBytes};
        const pxtif::CodedInput input = way.spanBytes == 0 ? pxtif::codedSpan(coded.data(), uint32_t(coded.size()))
                                                           : feeder.input();
        pxtif::CodedStreamState state{};
        // One byte more than the strip holds, so that its end is met.
        EXPECT_EQ(decodeInPieces<TypeParam>(input, pixels.size() + 1, way.pieceBytes, &state), pixels)
            << "spans of " << way.spanBytes << ", pieces of " << way.pieceBytes;
        EXPECT_EQ(state, pxtif::CodedStreamState::ended);
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, 0);
}

// A strip whose rows go on past the request keeps decoding; the next request goes on from there.
TYPED_TEST_P(CodedStreamTest, ARequestShorterThanTheStripLeavesItDecoding) {
    const Bytes pixels = samplePixels(5000);
    const Bytes coded = TypeParam::encode(pixels);
    pxtif::CodedStreamState state{};
    const Bytes got = decodeInPieces<TypeParam>(pxtif::codedSpan(coded.data(), uint32_t(coded.size())), 3000, 1000, &state);
    EXPECT_EQ(got, Bytes(pixels.begin(), pixels.begin() + 3000));
    EXPECT_EQ(state, pxtif::CodedStreamState::decoding);
}

// A strip cut short gives what its bytes hold, at most the bytes before the cut, and says its input
// ended; a strip whose bytes go wrong says so once its codes or its checksum show it (bytes decoded
// from damaged codes before that cannot be told from good ones).
TYPED_TEST_P(CodedStreamTest, ACutOrDamagedStripGivesWhatComesBeforeTheFault) {
    const Bytes pixels = samplePixels(40000);
    const Bytes coded = TypeParam::encode(pixels);
    struct Fault {
        const char* name;
        Bytes strip;
        pxtif::CodedStreamState state;
    };
    Bytes cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(coded.size() / 2));
    Bytes damaged = coded;
    for (size_t i = coded.size() / 3; i < coded.size() / 3 + 64; ++i) damaged[i] = static_cast<uint8_t>(i * 37);
    Bytes noStream(200, 0xA5);
    for (const Fault& fault : {Fault{"cut", cut, pxtif::CodedStreamState::inputEnded},
                               Fault{"damaged", damaged, pxtif::CodedStreamState::damaged},
                               Fault{"not a stream", noStream, pxtif::CodedStreamState::damaged},
                               Fault{"empty", Bytes{}, pxtif::CodedStreamState::inputEnded}}) {
        for (uint32_t spanBytes : {0u, 100u}) {
            testsupport::MemorySpanFeeder feeder{fault.strip, spanBytes};
            const pxtif::CodedInput input = spanBytes == 0
                ? pxtif::codedSpan(fault.strip.data(), uint32_t(fault.strip.size())) : feeder.input();
            pxtif::CodedStreamState state{};
            const Bytes got = decodeInPieces<TypeParam>(input, pixels.size() + 1, 4096, &state);
            if (fault.state == pxtif::CodedStreamState::inputEnded) {
                EXPECT_LT(got.size(), pixels.size()) << fault.name;
                EXPECT_TRUE(std::equal(got.begin(), got.end(), pixels.begin())) << fault.name;
                EXPECT_EQ(state, pxtif::CodedStreamState::inputEnded) << fault.name;
            } else {
                EXPECT_EQ(state, fault.state) << fault.name;
            }
        }
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, 0);
}

// Every block the library asks for comes from the kernel: when one is refused, set-up or decoding
// says there is no memory (unless the strip was decoded whole without it), and whatever was had is
// released exactly once.
TYPED_TEST_P(CodedStreamTest, AnAllocationRefusedAtAnyPointIsNoMemoryAndLeavesNothingHeld) {
    const Bytes pixels = samplePixels(20000);
    const Bytes coded = TypeParam::encode(pixels);
    int32_t allocations = 0;
    {
        pxtif::CodedStreamState state{};
        decodeInPieces<TypeParam>(pxtif::codedSpan(coded.data(), uint32_t(coded.size())), pixels.size(), 8192, &state);
        allocations = krnTestCallCount(KrnCall::alloc);
    }
    ASSERT_GT(allocations, 0);
    for (int32_t nth = 1; nth <= allocations; ++nth) {
        krnTestReset();
        krnTestFailCall(KrnCall::alloc, nth, false);
        typename TypeParam::Decoder decoder;
        const int32_t init = TypeParam::init(&decoder, pxtif::codedSpan(coded.data(), uint32_t(coded.size())));
        if (init == pxOk) {
            // In pieces, so that the library needs its window between them.
            Bytes out(pixels.size());
            int32_t got = 0;
            for (int32_t piece = 0; piece < 5 && decoder.state == pxtif::CodedStreamState::decoding; ++piece) {
                got += TypeParam::decode(&decoder, out.data() + got, int32_t(out.size()) / 5);
            }
            if (decoder.state != pxtif::CodedStreamState::noMemory) {
                EXPECT_EQ(out, pixels) << "allocation " << nth;
            } else {
                EXPECT_LT(got, int32_t(out.size())) << "allocation " << nth;
            }
        } else {
            EXPECT_EQ(init, pxNoMemory) << "allocation " << nth;
        }
        TypeParam::end(&decoder);
        TypeParam::end(&decoder);  // a second release is harmless
        EXPECT_EQ(krnTestAccount().liveBlocks, 0) << "allocation " << nth;
    }
}

REGISTER_TYPED_TEST_SUITE_P(CodedStreamTest, DecodesAStripInAnySpansAndPieces, ARequestShorterThanTheStripLeavesItDecoding,
                            ACutOrDamagedStripGivesWhatComesBeforeTheFault,
                            AnAllocationRefusedAtAnyPointIsNoMemoryAndLeavesNothingHeld);

}  // namespace codedtest
