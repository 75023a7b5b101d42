// Our LZW streams against libtiff's: what we write libtiff reads, what libtiff writes we read.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/libtiff_reader.h"
#include "support/lzw_test_streams.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;

namespace {

using lzwtest::Bytes;

struct Page {
    uint32_t width;
    uint32_t height;
    uint32_t samples;
    Bytes pixels;
};

// A one-strip 8-bit page around a ready code stream, decoded by libtiff.
Bytes libtiffDecodesStrip(const Page& page, const Bytes& stream) {
    testsupport::TiffBuilder builder('I');
    builder.page().shorts(256, {page.width}).shorts(257, {page.height});
    builder.shorts(258, std::vector<uint32_t>(page.samples, 8)).shorts(259, {5});
    builder.shorts(262, {page.samples == 3 ? 2u : 1u}).shorts(277, {page.samples});
    builder.longs(278, {page.height});
    builder.strips({stream});
    const std::string path = testsupport::writeTempFile("lzw-ours.tif", builder.bytes());
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    if (tif == nullptr) return {};
    Bytes out(page.pixels.size());
    const tmsize_t got = TIFFReadEncodedStrip(tif, 0, out.data(), tmsize_t(out.size()));
    TIFFClose(tif);
    EXPECT_EQ(got, tmsize_t(out.size()));
    return out;
}

// libtiff codes the page as one LZW strip; returns the raw strip.
Bytes libtiffEncodesStrip(const Page& page) {
    const std::string path = testsupport::tempDirectory() + "/lzw-libtiff.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    Bytes copy = page.pixels;
    EXPECT_EQ(TIFFWriteEncodedStrip(tif, 0, copy.data(), tmsize_t(copy.size())), tmsize_t(copy.size()));
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    Bytes raw(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    EXPECT_EQ(TIFFReadRawStrip(tif, 0, raw.data(), tmsize_t(raw.size())), tmsize_t(raw.size()));
    TIFFClose(tif);
    return raw;
}

std::vector<Page> pages() {
    Bytes text;
    for (int i = 0; i < 4000; ++i) text.push_back(uint8_t("the quick brown fox "[i % 20] + (i / 997)));
    return {
        {2000, 2000, 1, Bytes(2000 * 2000, 0xFF)},            // an all-white page: strings of thousands of bytes
        {640, 480, 3, lzwtest::randomBytes(640 * 480 * 3)},  // full tables, clear after clear
        {300, 200, 1, lzwtest::randomBytes(300 * 200, 5)},   // slow growth up to 12 bits
        {80, 50, 1, text},
        {1, 1, 1, Bytes{42}},
    };
}

TEST(LzwPeer, LibtiffReadsWhatWeWrite) {
    for (const Page& page : pages()) {
        const Bytes stream = lzwtest::encodeWithOurs(page.pixels, lzwEncodeBufferSize, page.width * page.samples);
        EXPECT_EQ(libtiffDecodesStrip(page, stream), page.pixels) << page.width << " x " << page.height;
    }
}

TEST(LzwPeer, WeReadWhatLibtiffWrites) {
    for (const Page& page : pages()) {
        const Bytes stream = libtiffEncodesStrip(page);
        lzwtest::DecodeOptions rows;
        rows.pieceSize = page.width * page.samples;
        EXPECT_EQ(lzwtest::decodeWithOurs(stream, page.pixels.size(), rows), page.pixels)
            << page.width << " x " << page.height;
    }
}

// The literal streams that the decoder tests build by hand widen where libtiff widens too.
TEST(LzwPeer, HandMadeLiteralStreamsAreValid) {
    const Page page{3800, 1, 1, lzwtest::randomBytes(3800)};  // up to 12-bit codes, as far as libtiff reads
    EXPECT_EQ(libtiffDecodesStrip(page, lzwtest::literalStream(page.pixels)), page.pixels);
}

// Undoes nothing: gives libtiff's decoded strip back in the form stored before the predictor was
// undone, so that it compares with our bare decoder output.
void redoHorizontalDifferencing(Bytes* strip, uint32_t rowBytes, uint32_t samples) {
    for (size_t row = 0; row + rowBytes <= strip->size(); row += rowBytes) {
        for (uint32_t i = rowBytes - 1; i >= samples; --i) {
            (*strip)[row + i] = uint8_t((*strip)[row + i] - (*strip)[row + i - samples]);
        }
    }
}

// Every strip of the corpus's LZW files, both packings among them, decodes as libtiff decodes it.
TEST(LzwPeer, CorpusStripsDecodeAsInLibtiff) {
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus absent";
    for (const char* name : {"benches_kodim07-lzw.tif", "quad-lzw-compat.tiff", "hopper_lzw.tif",
                             "lzw-single-strip.tiff", "tiff_strip_planar_lzw.tiff",
                             "seq_seq-1c-8b-tiled-lzw-20f3db0c.tiff"}) {
        const std::string path = testsupport::corpusDirectory() + "/real/" + name;
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr) << name;
        const testsupport::LibtiffFields fields = testsupport::libtiffFields(tif);
        const uint16_t predictor = fields.predictor, samples = fields.samples, planar = fields.planar;
        const uint16_t bits = fields.bitsPerSample;
        const bool tiled = fields.tiled;
        const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        const uint32_t rowBytes = uint32_t(tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif));
        for (uint32_t s = 0; s < chunks; ++s) {
            const uint64_t rawSize = TIFFGetStrileByteCount(tif, s);
            Bytes raw(static_cast<size_t>(rawSize));
            const tmsize_t read = tiled ? TIFFReadRawTile(tif, s, raw.data(), tmsize_t(raw.size()))
                                        : TIFFReadRawStrip(tif, s, raw.data(), tmsize_t(raw.size()));
            ASSERT_EQ(read, tmsize_t(raw.size())) << name;
            Bytes expected(static_cast<size_t>(tiled ? TIFFTileSize(tif) : TIFFStripSize(tif)));
            const tmsize_t decoded = tiled ? TIFFReadEncodedTile(tif, s, expected.data(), tmsize_t(expected.size()))
                                           : TIFFReadEncodedStrip(tif, s, expected.data(), tmsize_t(expected.size()));
            ASSERT_GT(decoded, 0) << name << " strip " << s;
            expected.resize(size_t(decoded));
            if (predictor == 2 && bits == 8) redoHorizontalDifferencing(&expected, rowBytes, planar == 2 ? 1 : samples);
            lzwtest::DecodeOptions options;
            options.bufferSize = 960;  // the smallest streaming buffer: many refills
            EXPECT_EQ(lzwtest::decodeWithOurs(raw, expected.size(), options), expected) << name << " strip " << s;
        }
        TIFFClose(tif);
    }
}

}  // namespace
