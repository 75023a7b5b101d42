// libtiff's JPEG strips (JPEGTables in the directory, abbreviated streams in the strips) decode to
// libtiff's rows: grey, RGB, CMYK as stored; YCbCr of each subsampling converted to RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "jpeg/jpeg_decoder.h"
#include "support/coded_stream_pieces.h"
#include "support/libtiff_coded_strip.h"
#include "support/memory_span_feeder.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

// The subsampling is read for YCbCr cases only, and the others leave it at 0.
struct PeerCase {
    const char* name;
    uint16_t samples;
    uint16_t photometric;
    uint16_t subsamplingX, subsamplingY;
    JpegColours colours;
};

// Buffers of different sizes give at least 256, more than two bytes can differ by (255), so a
// missing row fails both the exact and the near comparison.
int maxDifference(const Bytes& a, const Bytes& b) {
    int most = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

TEST(JpegPeer, LibtiffsStripsDecodeToLibtiffsRows) {
    for (const PeerCase& c : {PeerCase{"grey", 1, PHOTOMETRIC_MINISBLACK, 0, 0, JpegColours::grey},
                              PeerCase{"rgb", 3, PHOTOMETRIC_RGB, 0, 0, JpegColours::rgb},
                              PeerCase{"cmyk", 4, PHOTOMETRIC_SEPARATED, 0, 0, JpegColours::cmyk},
                              PeerCase{"ycbcr 2x2", 3, PHOTOMETRIC_YCBCR, 2, 2, JpegColours::ycbcrToRgb},
                              PeerCase{"ycbcr 2x1", 3, PHOTOMETRIC_YCBCR, 2, 1, JpegColours::ycbcrToRgb},
                              PeerCase{"ycbcr 1x1", 3, PHOTOMETRIC_YCBCR, 1, 1, JpegColours::ycbcrToRgb}}) {
        // Neither side is a multiple of 8 or 16, so the right and bottom blocks are partly outside
        // the page. With 2x2 subsampling a coded unit is 16 x 16, and 77 = 4 * 16 + 13, 45 = 2 *
        // 16 + 13.
        constexpr uint32_t width = 77, height = 45;
        testsupport::LibtiffPage page{.width = width, .height = height, .samples = c.samples, .photometric = c.photometric,
                                      .compression = COMPRESSION_JPEG};
        if (c.photometric == PHOTOMETRIC_YCBCR) {
            // In this mode libtiff takes and returns RGB and converts to and from YCbCr itself.
            // The setting is not stored in the TIFF, so it is given for reading as well as for
            // writing.
            page.codecFields = {{TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB}};
            page.readFields = {{TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB}};
            page.subsamplingX = c.subsamplingX;
            page.subsamplingY = c.subsamplingY;
        }
        const Bytes pixels = codedtest::samplePixels(size_t(width) * height * c.samples);
        const testsupport::LibtiffCodedStrip strip = testsupport::libtiffCodesStrip(page, pixels, "jpeg-peer.tif");
        // The strips leave out their quantization and Huffman tables, so the decoder needs the
        // ones from the directory before it can decode any row.
        ASSERT_FALSE(strip.tables.empty()) << c.name;
        ASSERT_EQ(strip.decoded.size(), pixels.size()) << c.name;

        testsupport::MemorySpanFeeder feeder{strip.coded, 700};
        JpegDecoder decoder;
        ASSERT_EQ(jpegDecodeBegin(&decoder, strip.tables.data(), uint32_t(strip.tables.size()), feeder.input(), c.colours), pxOk)
            << c.name;
        // The frame header has been read by the time begin returns, so the width is known before
        // the first row is asked for.
        ASSERT_EQ(decoder.width, width);
        Bytes rows(pixels.size());
        // The stride is width * samples with no padding, which lays the rows out as libtiff's
        // buffer has them.
        EXPECT_EQ(jpegDecodeRows(&decoder, rows.data(), int32_t(width * c.samples), int32_t(height)), int32_t(height)) << c.name;
        EXPECT_EQ(decoder.state, CodedStreamState::ended) << c.name;
        jpegDecodeEnd(&decoder);
        // A difference of 0 holds only if the inverse transform, the chroma upsampling and the
        // colour conversion all round as libtiff's do.
        EXPECT_EQ(maxDifference(rows, strip.decoded), 0) << c.name;
        // And near the page that was coded: JPEG's loss at quality 75 stays within a bound.
        EXPECT_LT(maxDifference(rows, pixels), 96) << c.name;
    }
}

}  // namespace
