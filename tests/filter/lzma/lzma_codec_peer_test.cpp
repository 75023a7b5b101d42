// libtiff's Lzma strips, at the levels it writes, decode to libtiff's bytes, fed a span at a time.
#include <gtest/gtest.h>

#include "lzma/lzma_decoder.h"
#include "support/coded_stream_pieces.h"
#include "support/libtiff_coded_strip.h"
#include "support/memory_span_feeder.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

TEST(LzmaPeer, LibtiffsStripsDecodeToLibtiffsBytes) {
    for (const int level : {0, 6}) {
        // The page holds 300 * 200 * 3 = 180000 bytes, so the size given to samplePixels has to
        // follow any change of these dimensions.
        testsupport::LibtiffPage page{.width = 300, .height = 200, .samples = 3, .photometric = PHOTOMETRIC_RGB,
                                      .compression = COMPRESSION_LZMA, .codecFields = {{TIFFTAG_LZMAPRESET, level}}};
        const Bytes pixels = codedtest::samplePixels(300 * 200 * 3);
        const testsupport::LibtiffCodedStrip strip = testsupport::libtiffCodesStrip(page, pixels, "lzma-peer.tif");
        // Once libtiff's own decoding gives the pixels back, the comparison at the end holds our
        // output to both.
        ASSERT_EQ(strip.decoded, pixels);
        testsupport::MemorySpanFeeder feeder{strip.coded, 1000};
        LzmaDecoder decoder;
        ASSERT_EQ(lzmaDecodeInit(&decoder, feeder.input()), pxOk);
        Bytes decoded(pixels.size());
        // One call asks for the whole strip. A wrong count does not leave the test here, so
        // lzmaDecodeEnd still runs on the initialised decoder.
        EXPECT_EQ(lzmaDecode(&decoder, decoded.data(), int32_t(decoded.size())), int32_t(pixels.size()));
        lzmaDecodeEnd(&decoder);
        EXPECT_EQ(decoded, strip.decoded) << "level " << level;
    }
}

}  // namespace
