// libtiff's Deflate, Zstandard and LZMA strips, at the levels it writes, decode to libtiff's bytes
// through each reader's codec: held whole, and fed a span at a time.
#include <gtest/gtest.h>

#include "load/deflate_reader.h"
#include "load/lzma_reader.h"
#include "load/zstd_reader.h"
#include "support/coded_stream_pieces.h"
#include "support/libtiff_coded_strip.h"
#include "support/memory_span_feeder.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

// One setting of libtiff's encoder and the reader codec that has to undo it. levelTag and level go
// into the page together as one codec field, so the tag must belong to the compression.
struct PeerCase {
    const char* name;
    uint16_t compression;
    uint32_t levelTag;
    int level;
    const StreamCodec* codec;
};

// Takes a fresh state through obtain, open and one decode for all size bytes, so two calls share
// no decoder state. The checks are EXPECT because ASSERT cannot be used in a function that returns
// a value; after a failure the buffer is still returned for the caller to compare.
Bytes decodeThrough(const StreamCodec& codec, const CodedInput& input, size_t size) {
    StreamCodecState state;
    EXPECT_EQ(state.obtain(codec), pxOk);
    EXPECT_EQ(codec.open(state.get(), input, int64_t(size)), pxOk);
    Bytes decoded(size);
    EXPECT_EQ(codec.decode(state.get(), decoded.data(), int32_t(size)), pxOk);
    return decoded;
}

TEST(StreamCodecsPeer, LibtiffsStripsDecodeToLibtiffsBytes) {
    // Deflate is listed under both of its compression tags, and both go to the same codec.
    for (const PeerCase& c : {PeerCase{"Adobe Deflate 1", COMPRESSION_ADOBE_DEFLATE, TIFFTAG_ZIPQUALITY, 1, &deflateStreamCodec},
                              PeerCase{"Adobe Deflate 9", COMPRESSION_ADOBE_DEFLATE, TIFFTAG_ZIPQUALITY, 9, &deflateStreamCodec},
                              PeerCase{"Deflate 6", COMPRESSION_DEFLATE, TIFFTAG_ZIPQUALITY, 6, &deflateStreamCodec},
                              PeerCase{"Zstandard 1", COMPRESSION_ZSTD, TIFFTAG_ZSTD_LEVEL, 1, &zstdStreamCodec},
                              PeerCase{"Zstandard 16", COMPRESSION_ZSTD, TIFFTAG_ZSTD_LEVEL, 16, &zstdStreamCodec},
                              PeerCase{"LZMA 0", COMPRESSION_LZMA, TIFFTAG_LZMAPRESET, 0, &lzmaStreamCodec},
                              PeerCase{"LZMA 6", COMPRESSION_LZMA, TIFFTAG_LZMAPRESET, 6, &lzmaStreamCodec}}) {
        testsupport::LibtiffPage page{.width = 300, .height = 200, .samples = 3, .photometric = PHOTOMETRIC_RGB,
                                      .compression = c.compression, .codecFields = {{c.levelTag, c.level}}};
        // One byte a sample: 300 * 200 * 3 = 180000 bytes, which must agree with the page's width,
        // height and samples.
        const Bytes pixels = codedtest::samplePixels(300 * 200 * 3);
        const testsupport::LibtiffCodedStrip strip = testsupport::libtiffCodesStrip(page, pixels, "stream-codec-peer.tif");
        // libtiff's own round trip has to hold first, since strip.decoded is the reference for
        // both decodes below.
        ASSERT_EQ(strip.decoded, pixels) << c.name;
        EXPECT_EQ(decodeThrough(*c.codec, codedSpan(strip.coded.data(), uint32_t(strip.coded.size())), pixels.size()),
                  strip.decoded) << c.name << ", whole";
        testsupport::MemorySpanFeeder feeder{strip.coded, 1000};
        EXPECT_EQ(decodeThrough(*c.codec, feeder.input(), pixels.size()), strip.decoded) << c.name << ", in spans";
    }
}

}  // namespace
