// libtiff's Deflate strips, at every level it writes, decode to libtiff's bytes, streamed and whole.
#include <gtest/gtest.h>

#include "deflate/deflate_decoder.h"
#include "deflate/whole_strip_inflate.h"
#include "support/coded_stream_pieces.h"
#include "support/memory_span_feeder.h"
#include "support/libtiff_coded_strip.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

// One test covers both tags and three levels, since the tag and the level change how libtiff
// labels and packs the strip but not the zlib format that both decoders read.
TEST(DeflatePeer, LibtiffsStripsDecodeToLibtiffsBytes) {
    for (const uint16_t compression : {uint16_t(COMPRESSION_ADOBE_DEFLATE), uint16_t(COMPRESSION_DEFLATE)}) {
        for (const int level : {1, 6, 9}) {
            testsupport::LibtiffPage page{.width = 300, .height = 200, .samples = 3, .photometric = PHOTOMETRIC_RGB,
                                          .compression = compression, .codecFields = {{TIFFTAG_ZIPQUALITY, level}}};
            const Bytes pixels = codedtest::samplePixels(300 * 200 * 3);
            const testsupport::LibtiffCodedStrip strip = testsupport::libtiffCodesStrip(page, pixels, "deflate-peer.tif");
            // Deflate is lossless, so libtiff must give back the 300 * 200 * 3 = 180000 bytes it
            // was handed. Without this check the comparisons below could rest on a bad reference.
            ASSERT_EQ(strip.decoded, pixels);

            // Spans of 1000 bytes make the decoder go back to the feeder for input within the
            // single decode call below.
            testsupport::MemorySpanFeeder feeder{strip.coded, 1000};
            DeflateDecoder decoder;
            ASSERT_EQ(deflateDecodeInit(&decoder, feeder.input()), pxOk);
            Bytes streamed(pixels.size());
            // EXPECT rather than ASSERT here: a wrong count must not leave the test before
            // deflateDecodeEnd has run.
            EXPECT_EQ(deflateDecode(&decoder, streamed.data(), int32_t(streamed.size())), int32_t(pixels.size()));
            deflateDecodeEnd(&decoder);
            EXPECT_EQ(streamed, strip.decoded) << "level " << level;

            WholeStripInflater inflater;
            Bytes whole(pixels.size());
            CodedStreamState state{};
            EXPECT_EQ(inflater.inflate(strip.coded.data(), uint32_t(strip.coded.size()), whole.data(), int32_t(whole.size()), &state),
                      int32_t(pixels.size()));
            EXPECT_EQ(whole, strip.decoded) << "level " << level;
        }
    }
}

}  // namespace
