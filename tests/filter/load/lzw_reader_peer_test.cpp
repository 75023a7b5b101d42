// LZW pages written by libtiff and other software, loaded by us and compared with libtiff's reading:
// strips and tiles, both packings, the predictor, planar pages, CMYK.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>

#include "support/lzw_page_fixture.h"
#include "support/libtiff_reader.h"

using namespace pxtif;

namespace {

using lzwtest::Bytes;
using lzwtest::Rows;

// Turns one TIFF file into two views of the same page: the directory and strip tables the loader
// is given, and the rows libtiff decodes. Each parameterized case picks a corpus file, has tiffcp
// rewrite it if options are given, then loads the first view and compares the rows with the
// second. The directory is filled from libtiff's fields, so the comparison covers decoding and
// placing of rows, not the reading of tags. The libtiff handle is closed before the load starts.
struct PeerPage {
    lzwtest::StoredPage stored;
    Rows expected;
};

// The page's directory as the load driver hands it over, and libtiff's rows of it.
PeerPage readWithLibtiff(const std::string& path) {
    PeerPage page;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr) << path;
    // EXPECT_NE records the failure but carries on, so this return keeps a null handle from the
    // calls below.
    if (tif == nullptr) return page;
    const testsupport::LibtiffFields fields = testsupport::libtiffFields(tif);
    const uint32_t width = fields.width, height = fields.height, rowsPerStrip = fields.rowsPerStrip;
    const uint32_t tileWidth = fields.tileWidth, tileLength = fields.tileLength;
    const uint16_t bits = fields.bitsPerSample, samples = fields.samples, photometric = fields.photometric;
    const uint16_t planar = fields.planar, predictor = fields.predictor;
    const bool tiled = fields.tiled;
    const int32_t pixelBits = bits * samples;
    const uint32_t rowWidth = tiled ? tileWidth : width;
    TiffDirectory& d = page.stored.directory;
    d.width = int32_t(width);
    d.height = int32_t(height);
    d.bitsPerPixel = pixelBits;
    d.compression = 5;
    d.samplesPerPixel = samples;
    // libtiff reports 0xFFFFFFFF when RowsPerStrip is absent, which would become -1 as int32_t;
    // the cap keeps it positive. A tiled page passes its tile length here instead.
    d.rowsPerStrip = int32_t(tiled ? tileLength : std::min(rowsPerStrip, 0x7FFFFFFFu));
    d.photometric = photometric;
    d.planarConfig = planar;
    d.predictor = predictor;
    d.tileWidth = int32_t(rowWidth);
    // Taken before the closing zero entries are pushed below, so the count covers real strips or
    // tiles only.
    d.stripCount = int32_t(fields.offsets.size());
    page.stored.offsets = fields.offsets;
    page.stored.counts = fields.counts;
    for (const uint32_t count : fields.counts) page.stored.maxStripBytes = std::max(page.stored.maxStripBytes, int32_t(count));
    page.stored.offsets.push_back(0);
    page.stored.counts.push_back(0);
    // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes. For tiles this is the
    // row of one tile, while the expected rows further down span the page width.
    page.stored.rowBytes = int32_t((int64_t(rowWidth) * pixelBits + 7) / 8);
    page.stored.path = path;

    // libtiff's samples, chunky, one row of the page each.
    const size_t rowBytes = size_t((int64_t(width) * pixelBits + 7) / 8);
    page.expected.assign(height, Bytes(rowBytes, 0));
    const uint32_t planes = planar == 2 ? samples : 1;
    const uint32_t step = planar == 2 ? samples : 1;  // bytes between two samples of one plane in a row
    if (tiled) {
        Bytes tile(size_t(TIFFTileSize(tif)));
        const size_t tileRow = size_t(TIFFTileRowSize(tif));
        for (uint32_t y = 0; y < height; y += tileLength) {
            for (uint32_t x = 0; x < width; x += tileWidth) {
                for (uint32_t k = 0; k < planes; ++k) {
                    EXPECT_GT(TIFFReadTile(tif, tile.data(), x, y, 0, uint16_t(k)), 0);
                    // The last band of tiles may reach below the page; those rows are dropped.
                    for (uint32_t r = 0; r < tileLength && y + r < height; ++r) {
                        for (size_t i = 0; i < tileRow; ++i) {
                            // A planar tile row holds one sample of each of its pixels.
                            const size_t at = planar == 2 ? (x + i) * samples + k : size_t(x) * pixelBits / 8 + i;
                            // Drops the columns of a tile past the right edge. On a 70-pixel RGB
                            // page (210 bytes), the chunky tile at x = 64 starts at byte 192, so
                            // only its first 18 bytes are kept.
                            if (at < rowBytes) page.expected[y + r][at] = tile[r * tileRow + i];
                        }
                    }
                }
            }
        }
    } else {
        // A chunky page takes one pass with step 1, a plain copy. With three planes, sample i = 4
        // of plane 2 lands at byte 4 * 3 + 2 = 14, which presumes one byte a sample.
        for (uint32_t k = 0; k < planes; ++k) {
            bool whole = false;
            const testsupport::LibtiffRows lines = testsupport::libtiffScanlines(tif, height, uint16_t(k), &whole);
            EXPECT_TRUE(whole) << "plane " << k;
            for (size_t y = 0; y < lines.size(); ++y) {
                const Bytes& line = lines[y];
                for (size_t i = 0; i < line.size() && i * step + k < rowBytes; ++i) page.expected[y][i * step + k] = line[i];
            }
        }
    }
    TIFFClose(tif);
    // Done last, because the conversion needs all four samples of a pixel and planar pages are
    // only complete after the final plane.
    if (photometric == PHOTOMETRIC_SEPARATED && pixelBits == 32) page.expected = lzwtest::cmykAsRgb(page.expected);
    return page;
}

// The name serves as the test's suffix and as the tiffcp output's file name, so it must be unique
// and hold only characters gtest accepts in test names.
struct PeerCase {
    const char* name;
    const char* source;    // a corpus file
    const char* tiffcp;    // options for tiffcp, or null to load the corpus file itself
};

class LzwPagePeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(LzwPagePeer, LoadsAsLibtiffReads) {
    const PeerCase& c = GetParam();
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus absent";
    std::string path = testsupport::corpusDirectory() + "/real/" + c.source;
    if (c.tiffcp != nullptr) {
        const std::string out = testsupport::tempDirectory() + "/" + c.name + ".tif";
        // The paths are quoted for the shell, but the options are not, so that they split into
        // separate arguments.
        const std::string command = std::string("tiffcp ") + c.tiffcp + " '" + path + "' '" + out + "' 2>/dev/null";
        // Fatal, unlike the checks after it: without the rewritten file there is nothing to
        // compare.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        path = out;
    }
    PeerPage page = readWithLibtiff(path);
    testhost::Loaded load = lzwtest::loadStored(page.stored);
    EXPECT_EQ(load.result, 1);
    // An empty string means that no difference was found; otherwise the text appears in the
    // failure message.
    EXPECT_EQ(testhost::firstDifference(load.image.rows, page.expected), "");
}

// In the tiffcp options, lzw:2 selects LZW with horizontal differencing, -r sets the rows per
// strip, -t with -w and -l the tile size, -p separate the planar layout and -B big-endian output.
// A value such as -r 9999 exceeds the image height, which gives one strip, or one per plane.
INSTANTIATE_TEST_SUITE_P(
    Files, LzwPagePeer,
    ::testing::Values(PeerCase{"KodakWithPredictor", "benches_kodim07-lzw.tif", nullptr},
                      PeerCase{"LeastSignificantBitFirst", "quad-lzw-compat.tiff", nullptr},
                      PeerCase{"HopperWithPredictor", "hopper_lzw.tif", nullptr},
                      PeerCase{"OneLargeBilevelStrip", "lzw-single-strip.tiff", nullptr},
                      PeerCase{"PlanarStrips", "tiff_strip_planar_lzw.tiff", nullptr},
                      PeerCase{"OneTile", "seq_seq-1c-8b-tiled-lzw-20f3db0c.tiff", nullptr},
                      PeerCase{"RowStripsWithPredictor", "rgb-3c-8b.tiff", "-c lzw:2 -r 1"},
                      PeerCase{"BigEndianStrips", "rgb-3c-8b.tiff", "-B -c lzw:2 -r 16"},
                      PeerCase{"TilesWithPredictor", "rgb-3c-8b.tiff", "-c lzw:2 -t -w 32 -l 48"},
                      PeerCase{"GreyTilesWithPredictor", "minisblack-1c-8b.tiff", "-c lzw:2 -t -w 16 -l 32"},
                      PeerCase{"RgbaTilesWithPredictor", "32bpp-None.tiff", "-c lzw:2 -t -w 32 -l 16"},
                      PeerCase{"PlanarStripsWithPredictor", "rgb-3c-8b.tiff", "-c lzw:2 -p separate -r 20"},
                      PeerCase{"PlanarTiles", "rgb-3c-8b.tiff", "-c lzw -p separate -t -w 32 -l 32"},
                      PeerCase{"PlanarOneStripPerPlane", "hopper.tif", "-c lzw:2 -p separate -r 9999"},
                      PeerCase{"CmykWithPredictor", "cmyk-3c-8b.tiff", "-c lzw:2"},
                      PeerCase{"RgbaWithPredictor", "32bpp-None.tiff", "-c lzw:2"},
                      PeerCase{"GreyOneStrip", "minisblack-1c-8b.tiff", "-c lzw:2 -r 9999"},
                      PeerCase{"FourBitPalette", "palette-1c-4b.tiff", "-c lzw -r 10"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
