/*
 * Runs the shared coded-stream tests on the LZMA decoder through a small adapter, with liblzma
 * writing the .xz streams they decode. A separate test gives the decoder a stream that declares a
 * 1 GiB dictionary and checks both the reported state and the peak of the kernel's memory account.
 */
#include <gtest/gtest.h>
#include <lzma.h>

#include "lzma/lzma_decoder.h"
#include "support/coded_stream_cases.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

Bytes xzEncode(const Bytes& pixels, uint32_t preset) {
    // The bound covers incompressible input too; size starts at 0 because liblzma takes it as the
    // write position and moves it to the end of the stream.
    Bytes coded(lzma_stream_buffer_bound(pixels.size()));
    size_t size = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC64, nullptr, pixels.data(), pixels.size(), coded.data(), &size,
                                      coded.size()),
              LZMA_OK);
    coded.resize(size);
    return coded;
}

struct LzmaCodec {
    using Decoder = LzmaDecoder;
    static int32_t init(Decoder* d, const CodedInput& input) { return lzmaDecodeInit(d, input); }
    static int32_t decode(Decoder* d, uint8_t* out, int32_t count) { return lzmaDecode(d, out, count); }
    static void end(Decoder* d) { lzmaDecodeEnd(d); }
    static Bytes encode(const Bytes& pixels) { return xzEncode(pixels, 1); }
};

}  // namespace

namespace codedtest {
// The instantiation has to stand in the namespace that registered CodedStreamTest, hence the break
// between the two unnamed ones.
INSTANTIATE_TYPED_TEST_SUITE_P(Lzma, CodedStreamTest, LzmaCodec);
}  // namespace codedtest

namespace {

// A stream whose dictionary passes the bound is refused before the dictionary is reserved.
TEST(LzmaDecoder, ADictionaryPastTheBoundIsRefusedAsNoMemory) {
    const Bytes pixels = codedtest::samplePixels(3000);
    CodedStreamState state{};
    Bytes coded;
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    // Replaces the preset's 8 MiB: the stream declares 1 GiB though it codes only 3000 bytes.
    options.dict_size = 1u << 30;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    coded.assign(lzma_stream_buffer_bound(pixels.size()), 0);
    size_t size = 0;
    const lzma_ret encoded = lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC64, nullptr, pixels.data(), pixels.size(),
                                                       coded.data(), &size, coded.size());
    // The encoder holds the whole dictionary; a 32-bit address space has no room for it.
    if (encoded == LZMA_MEM_ERROR && sizeof(void*) < 8) GTEST_SKIP() << "no room for the encoder of a 1 GiB dictionary";
    ASSERT_EQ(encoded, LZMA_OK);
    coded.resize(size);
    krnTestReset();
    // Restarts the peak after encoding, so that the last check measures the decoding.
    krnTestResetPeak();
    EXPECT_TRUE(codedtest::decodeInPieces<LzmaCodec>(codedSpan(coded.data(), uint32_t(coded.size())), 3000, 3000, &state).empty());
    EXPECT_EQ(state, CodedStreamState::noMemory);
    EXPECT_LT(krnTestAccount().peakBytes, int64_t(lzmaMemoryLimit));
}

}  // namespace
