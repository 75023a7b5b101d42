// libtiff's Zstd strips, at the levels it writes, decode to libtiff's bytes, fed a span at a time.
#include <gtest/gtest.h>

#include "zstd/zstd_decoder.h"
#include "support/coded_stream_pieces.h"
#include "support/libtiff_coded_strip.h"
#include "support/memory_span_feeder.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

// Codes one RGB page through libtiff at three levels and decodes each strip with ZstdDecoder,
// which draws its input from a MemorySpanFeeder. The order is init, decode, end.
TEST(ZstdPeer, LibtiffsStripsDecodeToLibtiffsBytes) {
    for (const int level : {1, 9, 16}) {
        testsupport::LibtiffPage page{.width = 300, .height = 200, .samples = 3, .photometric = PHOTOMETRIC_RGB,
                                      .compression = COMPRESSION_ZSTD, .codecFields = {{TIFFTAG_ZSTD_LEVEL, level}}};
        const Bytes pixels = codedtest::samplePixels(300 * 200 * 3);
        const testsupport::LibtiffCodedStrip strip = testsupport::libtiffCodesStrip(page, pixels, "zstd-peer.tif");
        // Zstd is lossless, so libtiff's decoding must equal the source before it can serve as the
        // reference.
        ASSERT_EQ(strip.decoded, pixels);
        testsupport::MemorySpanFeeder feeder{strip.coded, 1000};
        ZstdDecoder decoder;
        ASSERT_EQ(zstdDecodeInit(&decoder, feeder.input()), pxOk);
        Bytes decoded(pixels.size());
        // One call asks for all 300 * 200 * 3 = 180000 bytes. EXPECT lets the test go on to
        // zstdDecodeEnd when the count is wrong.
        EXPECT_EQ(zstdDecode(&decoder, decoded.data(), int32_t(decoded.size())), int32_t(pixels.size()));
        zstdDecodeEnd(&decoder);
        EXPECT_EQ(decoded, strip.decoded) << "level " << level;
    }
}

}  // namespace
