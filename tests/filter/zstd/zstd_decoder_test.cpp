#include <gtest/gtest.h>
#include <zstd.h>

#include "zstd/zstd_decoder.h"
#include "support/coded_stream_cases.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

Bytes zstdEncode(const Bytes& pixels, int level) {
    // With the frame's checksum, so that damage shows at the latest at the frame's end (libtiff
    // writes none: damage there shows only where the codes themselves go wrong).
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    Bytes coded(ZSTD_compressBound(pixels.size()));
    const size_t size = ZSTD_compress2(context, coded.data(), coded.size(), pixels.data(), pixels.size());
    ZSTD_freeCCtx(context);
    EXPECT_FALSE(ZSTD_isError(size));
    coded.resize(size);
    return coded;
}

struct ZstdCodec {
    using Decoder = ZstdDecoder;
    static int32_t init(Decoder* d, const CodedInput& input) { return zstdDecodeInit(d, input); }
    static int32_t decode(Decoder* d, uint8_t* out, int32_t count) { return zstdDecode(d, out, count); }
    static void end(Decoder* d) { zstdDecodeEnd(d); }
    static Bytes encode(const Bytes& pixels) { return zstdEncode(pixels, 9); }
};

}  // namespace

namespace codedtest {
INSTANTIATE_TYPED_TEST_SUITE_P(Zstd, CodedStreamTest, ZstdCodec);
}  // namespace codedtest

namespace {

// A strip of two frames is one stream of rows.
TEST(ZstdDecoder, FramesOneAfterAnotherAreOneStrip) {
    const Bytes pixels = codedtest::samplePixels(9000);
    Bytes coded = zstdEncode(Bytes(pixels.begin(), pixels.begin() + 4000), 3);
    const Bytes second = zstdEncode(Bytes(pixels.begin() + 4000, pixels.end()), 3);
    coded.insert(coded.end(), second.begin(), second.end());
    CodedStreamState state{};
    EXPECT_EQ(codedtest::decodeInPieces<ZstdCodec>(codedSpan(coded.data(), uint32_t(coded.size())), 9001, 1500, &state), pixels);
    EXPECT_EQ(state, CodedStreamState::ended);
}

// A frame whose header asks for a window past the bound is refused before anything is reserved.
TEST(ZstdDecoder, AFrameAskingForAWindowPastTheBoundIsRefused) {
    const Bytes pixels = codedtest::samplePixels(1000);
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, zstdLargestWindowLog + 1);
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    Bytes coded(ZSTD_compressBound(pixels.size()));
    // Streamed, so that the coder does not know the size and keeps the window it was given.
    ZSTD_inBuffer in{pixels.data(), pixels.size() / 2, 0};
    ZSTD_outBuffer out{coded.data(), coded.size(), 0};
    ASSERT_FALSE(ZSTD_isError(ZSTD_compressStream2(context, &out, &in, ZSTD_e_continue)));
    in.size = pixels.size();
    ASSERT_EQ(ZSTD_compressStream2(context, &out, &in, ZSTD_e_end), 0u);
    ZSTD_freeCCtx(context);
    coded.resize(out.pos);
    krnTestReset();
    krnTestResetPeak();
    CodedStreamState state{};
    EXPECT_TRUE(codedtest::decodeInPieces<ZstdCodec>(codedSpan(coded.data(), uint32_t(coded.size())), 1000, 1000, &state).empty());
    EXPECT_EQ(state, CodedStreamState::damaged);
    EXPECT_LT(krnTestAccount().peakBytes, int64_t{1} << zstdLargestWindowLog);
}

}  // namespace
