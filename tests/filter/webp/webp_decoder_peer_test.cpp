// libtiff's WebP strips, lossless and lossy, RGB and RGBA, decode to libtiff's rows; strips that are
// cut, damaged or of another frame than the page's say so.
#include <gtest/gtest.h>

#include "webp/webp_decoder.h"
#include "support/coded_stream_pieces.h"
#include "support/libtiff_coded_strip.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

// Has libtiff code a small RGB or RGBA page, then runs webpDecodeStrip on the coded bytes.
// webpStrip supplies both the coded strip and libtiff's own decoding of it, and that decoding is
// the reference for the intact strips. The second test alters either the bytes or the page size
// passed in, and checks the reported state and row count instead of the pixels.
constexpr uint32_t width = 77, height = 45;

testsupport::LibtiffCodedStrip webpStrip(uint16_t samples, bool lossless) {
    testsupport::LibtiffPage page{.width = width, .height = height, .samples = samples, .photometric = PHOTOMETRIC_RGB,
                                  .compression = COMPRESSION_WEBP,
                                  .codecFields = {{TIFFTAG_WEBP_LOSSLESS, lossless ? 1 : 0}, {TIFFTAG_WEBP_LEVEL, 80}}};
    page.alpha = samples == 4;
    return testsupport::libtiffCodesStrip(page, codedtest::samplePixels(size_t(width) * height * samples), "webp-peer.tif");
}

TEST(WebpPeer, LibtiffsStripsDecodeToLibtiffsRows) {
    for (const uint16_t samples : {uint16_t(3), uint16_t(4)}) {
        for (const bool lossless : {true, false}) {
            const testsupport::LibtiffCodedStrip strip = webpStrip(samples, lossless);
            ASSERT_EQ(strip.decoded.size(), size_t(width) * height * samples);
            // With three samples a row is 77 * 3 = 231 bytes and the stride 234; with four it is
            // 308 and 311.
            const int32_t stride = int32_t(width * samples) + 3;  // rows need not lie back to back
            // The fill is not zero, so a row left unwritten does not pass for black pixels.
            Bytes rows(size_t(stride) * height, 0xEE);
            const WebpStrip got = webpDecodeStrip(strip.coded.data(), uint32_t(strip.coded.size()), samples, width, height,
                                                  rows.data(), stride);
            EXPECT_EQ(got.state, CodedStreamState::ended);
            EXPECT_EQ(got.rows, int32_t(height));
            Bytes packed;
            for (uint32_t y = 0; y < height; ++y) {
                // Takes the 231 or 308 pixel bytes of each row and skips the three behind them,
                // whose content is not compared.
                packed.insert(packed.end(), rows.begin() + stride * y, rows.begin() + stride * y + width * samples);
            }
            // The comparison is with libtiff's decoding and not with the source pixels, because
            // lossy coding changes those.
            EXPECT_EQ(packed, strip.decoded) << samples << " samples, " << (lossless ? "lossless" : "lossy");
        }
    }
}

TEST(WebpPeer, StripsThatAreNotThePagesFrameGiveNoRows) {
    const testsupport::LibtiffCodedStrip strip = webpStrip(3, false);
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t width, maxRows;
        CodedStreamState state;
        bool someRows;
    };
    // The last two cases pass the intact strip and change only the page: 78 pixels wide against
    // the frame's 77, or room for 44 rows against its 45. Ten bytes end inside the 12-byte RIFF
    // header, which counts as input that ended, not as damage.
    for (const Case& c : {Case{"cut", Bytes(strip.coded.begin(), strip.coded.begin() + strip.coded.size() / 2), width, height,
                               CodedStreamState::inputEnded, true},
                          Case{"not a WebP stream", Bytes(200, 0x5A), width, height, CodedStreamState::damaged, false},
                          Case{"header cut", Bytes(strip.coded.begin(), strip.coded.begin() + 10), width, height,
                               CodedStreamState::inputEnded, false},
                          Case{"another width", strip.coded, width + 1, height, CodedStreamState::damaged, false},
                          Case{"taller than the strip", strip.coded, width, height - 1, CodedStreamState::damaged, false}}) {
        // Sized for the widest case, 78 * 3 = 234 bytes a row, so one buffer and one stride serve
        // every case.
        Bytes rows(size_t(width + 1) * 3 * height);
        const WebpStrip got = webpDecodeStrip(c.bytes.data(), uint32_t(c.bytes.size()), 3, c.width, c.maxRows, rows.data(),
                                              int32_t(width + 1) * 3);
        EXPECT_EQ(got.state, c.state) << c.name;
        EXPECT_LT(got.rows, int32_t(height)) << c.name;
        // The cut strip may give some rows but need not; the other cases must give none.
        if (!c.someRows) {
            EXPECT_EQ(got.rows, 0) << c.name;
        }
    }
}

}  // namespace
