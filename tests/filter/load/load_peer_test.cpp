// Pages written by libtiff, loaded with fltLoad and compared with libtiff's own decoding, taken
// through the filter's rules: rows as stored (no byte swapping of 16-bit samples), planar samples
// interleaved, CMYK turned into RGB, Modified Huffman rows with 1 for black.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/libtiff_reader.h"

namespace {

using testhost::Loaded;
using Rows = std::vector<std::vector<uint8_t>>;

// One page to write and load. The table at the end fills it by position and leaves trailing fields
// at their defaults, so a new field belongs at the end with a default. Planar cases need samples
// of 8 bits, and tiled cases need chunky samples and pixels of whole bytes, because the copying
// code below counts in those units.
struct PeerCase {
    const char* name;
    uint32_t width, height;
    uint16_t bitsPerSample, samples, photometric, compression;
    bool bigEndian = false;
    bool planar = false;
    uint32_t rowsPerStrip = 0;  // 0: one strip
    uint32_t tile = 0;          // tile width and length; 0: strips
    int32_t shortReads = 0;     // every read of the load brings at most this many bytes; 0: any
    uint16_t fillOrder = 1;     // 2: the coded bytes are stored least significant bit first
};

// The case name makes the file name, so two cases with the same name would overwrite each other's
// page.
std::string peerPath(const PeerCase& c) { return testsupport::tempDirectory() + "/peer_" + c.name + ".tif"; }

int32_t bitsPerPixel(const PeerCase& c) { return c.bitsPerSample * c.samples; }

// Rows of the page as the filter stores them: row r, samples in chunky order. Bilevel pages get
// runs of random length, so that Modified Huffman coding has codes of every size to do.
Rows makePixels(const PeerCase& c) {
    // Seeded from the page size, so a case gets the same pixels on each run, and a failing row can
    // be looked at again.
    std::mt19937 random(c.width * 131 + c.height);
    // Rows are rounded up to whole bytes: 13 bilevel pixels take 2 bytes, and 37 pixels of 4 bits
    // (148 bits) take 19.
    const size_t rowBytes = (size_t(c.width) * bitsPerPixel(c) + 7) / 8;
    Rows rows(c.height, std::vector<uint8_t>(rowBytes));
    for (uint32_t y = 0; y < c.height; ++y) {
        if (c.bitsPerSample == 1) {
            bool black = false;
            for (uint32_t x = 0; x < c.width;) {
                // About one run in four may reach 2999 pixels, the others stay below 40. A run of
                // 0 draws nothing and just changes the colour, which is how a row can start black.
                // The inner loop cuts a run off at the row's end.
                uint32_t run = random() % (random() % 4 == 0 ? 3000 : 40);
                for (; run > 0 && x < c.width; --run, ++x)
                    if (black) rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));
                black = !black;
            }
        } else {
            // Unused bits at the end of a row are random too, as in the last byte of 37 pixels of
            // 4 bits. They are compared like the rest, so the filter has to pass them on
            // unchanged.
            for (auto& byte : rows[y]) byte = uint8_t(random() % 7 == 0 ? 0 : random());
        }
    }
    return rows;
}

// Writes the pixels so that the file holds the bytes of makePixels, whatever its byte order. It
// returns void because the ASSERT macros need that; a failed one leaves this function but not the
// test that called it.
void writePage(const PeerCase& c, const Rows& pixels) {
    TIFF* tif = TIFFOpen(peerPath(c).c_str(), c.bigEndian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
    // RGB accounts for three samples, so the fourth has to be declared as an extra one. CMYK has
    // four of its own and needs no such tag.
    if (c.samples == 4 && c.photometric == PHOTOMETRIC_RGB) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Colour map entries have 16 bits. Multiplying by 257 puts the 8-bit value in both bytes, so
    // the high byte gives it back exactly: entry 10 is 10, 245, 70, which the test checks after
    // loading.
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (int j = 0; j < 256; ++j) {
            red[j] = uint16_t(j * 257);
            green[j] = uint16_t((255 - j) * 257);
            blue[j] = uint16_t((j * 7 % 256) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const size_t samplesBytes = c.bitsPerSample / 8;
    if (c.tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
        const size_t pixelBytes = size_t(bitsPerPixel(c)) / 8;
        std::vector<uint8_t> tileBytes(size_t(c.tile) * c.tile * pixelBytes);
        for (uint32_t ty = 0; ty < c.height; ty += c.tile) {
            for (uint32_t tx = 0; tx < c.width; tx += c.tile) {
                // Tiles at the right and bottom edges are stored whole. At a width of 40 and tiles
                // of 16, the third tile has 8 columns of the page, and the rest must be zero, not
                // left over from the tile before.
                std::fill(tileBytes.begin(), tileBytes.end(), 0);
                for (uint32_t y = 0; y < c.tile && ty + y < c.height; ++y)
                    for (uint32_t x = 0; x < c.tile && tx + x < c.width; ++x)
                        std::copy_n(&pixels[ty + y][(tx + x) * pixelBytes], pixelBytes,
                                    &tileBytes[(size_t(y) * c.tile + x) * pixelBytes]);
                ASSERT_GE(TIFFWriteTile(tif, tileBytes.data(), tx, ty, 0, 0), 0);
            }
        }
    } else {
        // With planar samples this counts rows of one plane, so 25 rows in strips of 4 make 7
        // strips a plane, the last with a single row.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip == 0 ? c.height : c.rowsPerStrip);
        // Planes are written one after the other, each from its first row to its last, so that the
        // rows of a strip reach the encoder in order.
        for (uint16_t plane = 0; plane < (c.planar ? c.samples : 1); ++plane) {
            for (uint32_t y = 0; y < c.height; ++y) {
                // A copy, because libtiff takes a non-const buffer and may swap bytes in it, and
                // the steps below change the row as well.
                std::vector<uint8_t> row = pixels[y];
                if (c.planar) {
                    std::vector<uint8_t> planeRow(c.width);
                    for (uint32_t x = 0; x < c.width; ++x) planeRow[x] = row[size_t(x) * c.samples + plane];
                    row = planeRow;
                }
                // Swapping here cancels libtiff's own swap: a pair meant to be stored as 12 34 is
                // handed over as 34 12.
                if (samplesBytes == 2 && c.bigEndian) {
                    // libtiff takes native (little-endian) samples and stores them big-endian.
                    for (size_t i = 0; i + 1 < row.size(); i += 2) std::swap(row[i], row[i + 1]);
                }
                ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, plane), 1);
            }
        }
    }
    // Closing writes out the last strip and the directory, so it has to happen before the page is
    // opened for reading.
    TIFFClose(tif);
}

// libtiff's decoding of the file, in the filter's terms.
Rows peerRows(const PeerCase& c) {
    TIFF* tif = TIFFOpen(peerPath(c).c_str(), "r");
    EXPECT_NE(tif, nullptr);
    const size_t rowBytes = (size_t(c.width) * bitsPerPixel(c) + 7) / 8;
    Rows rows(c.height, std::vector<uint8_t>(rowBytes));
    const size_t pixelBytes = size_t(bitsPerPixel(c)) / 8;
    if (c.tile != 0) {
        std::vector<uint8_t> tileBytes(TIFFTileSize(tif));
        for (uint32_t ty = 0; ty < c.height; ty += c.tile)
            for (uint32_t tx = 0; tx < c.width; tx += c.tile) {
                TIFFReadTile(tif, tileBytes.data(), tx, ty, 0, 0);
                // Leaves out the padding of edge tiles, the reverse of the copy in writePage.
                for (uint32_t y = 0; y < c.tile && ty + y < c.height; ++y)
                    for (uint32_t x = 0; x < c.tile && tx + x < c.width; ++x)
                        std::copy_n(&tileBytes[(size_t(y) * c.tile + x) * pixelBytes], pixelBytes,
                                    &rows[ty + y][(tx + x) * pixelBytes]);
            }
    } else {
        for (uint16_t plane = 0; plane < (c.planar ? c.samples : 1); ++plane) {
            bool whole = false;
            // A decoding that stops early would make a poor reference, so the rows must be
            // reported whole.
            const testsupport::LibtiffRows lines = testsupport::libtiffScanlines(tif, c.height, plane, &whole);
            EXPECT_TRUE(whole) << "plane " << plane;
            for (uint32_t y = 0; y < lines.size(); ++y) {
                const std::vector<uint8_t>& line = lines[y];
                if (!c.planar) {
                    std::copy_n(line.begin(), rowBytes, rows[y].begin());
                } else {
                    // Puts the planes back into chunky order: pixel 2 of plane 1 in an RGB page
                    // goes to byte 2 * 3 + 1 = 7.
                    for (uint32_t x = 0; x < c.width; ++x) rows[y][size_t(x) * c.samples + plane] = line[x];
                }
            }
        }
    }
    TIFFClose(tif);
    for (auto& row : rows) {
        // Grey samples of 16 bits reach the host as their most significant byte.
        if (c.bitsPerSample == 16 && c.samples == 1 && c.photometric <= 1) {
            // Works in place because the byte read is always ahead of the byte written. Samples
            // are in little-endian order here, so the odd byte is the high one; 21 pixels shrink
            // from 42 bytes to 21.
            for (size_t i = 0; i < c.width; ++i) row[i] = row[2 * i + 1];
            row.resize(c.width);
        }
        // Black is added to each ink and the sum taken from 255: ink 100 with black 50 gives 105,
        // while ink 100 with black 200 gives -45, held at 0. Black is read before its byte is
        // cleared, and the pixel keeps four bytes.
        if (c.photometric == PHOTOMETRIC_SEPARATED) {
            for (size_t i = 0; i + 3 < row.size(); i += 4) {
                const int k = row[i + 3];
                for (int j = 0; j < 3; ++j) row[i + j] = uint8_t(std::clamp(255 - k - row[i + j], 0, 255));
                row[i + 3] = 0;
            }
        }
    }
    return rows;
}

class LoadPeer : public testing::TestWithParam<PeerCase> {};

// The expected rows come from libtiff reading the file back, so both decoders start from the same
// stored bytes. The account is taken after the reset and after libtiff has closed the file, so the
// later comparison covers the filter's loads.
TEST_P(LoadPeer, RowsMatchLibtiffUnderTheFilterRules) {
    const PeerCase& c = GetParam();
    writePage(c, makePixels(c));
    const Rows expected = peerRows(c);
    krnTestReset();
    const KrnAccount before = krnTestAccount();
    const int32_t depth = std::min(bitsPerPixel(c), 32);
    Loaded loaded = testhost::loadFile(peerPath(c), 1, depth);
    // Short reads of the pixel data: the directory's own reads must come whole, so the short reads
    // start with the first read after them.
    for (int32_t nth = 1; c.shortReads > 0 && nth < 64; ++nth) {
        krnTestReset();
        krnTestShortTransfer(KrnCall::read, nth, c.shortReads, true);
        loaded = testhost::loadFile(peerPath(c), 1, depth);
        if (loaded.result != -9) break;
    }
    // Lifts the read limit, so that it cannot reach into later loads.
    krnTestReset();
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    EXPECT_EQ(loaded.bitmap.width, int32_t(c.width));
    EXPECT_EQ(loaded.bitmap.height, int32_t(c.height));
    // The row count is settled first, because the loop below indexes the loaded rows by the
    // expected ones.
    ASSERT_EQ(loaded.image.rows.size(), expected.size());
    for (size_t y = 0; y < expected.size(); ++y) ASSERT_EQ(loaded.image.rows[y], expected[y]) << "row " << y;
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        EXPECT_EQ(loaded.bitmap.colorCount, 256);
        EXPECT_EQ(loaded.bitmap.palette[10].rgbRed, 10);
        EXPECT_EQ(loaded.bitmap.palette[10].rgbGreen, 245);
        EXPECT_EQ(loaded.bitmap.palette[10].rgbBlue, 70);
    }
}

// Short names that keep each case on one line. For Modified Huffman pages, white and grey differ
// just in the photometric tag: peerRows inverts nothing, so the loaded bits must equal libtiff's
// in both.
constexpr uint16_t none = COMPRESSION_NONE;
constexpr uint16_t packBits = COMPRESSION_PACKBITS;
constexpr uint16_t mh = COMPRESSION_CCITTRLE;
constexpr uint16_t grey = PHOTOMETRIC_MINISBLACK;
constexpr uint16_t white = PHOTOMETRIC_MINISWHITE;
constexpr uint16_t rgb = PHOTOMETRIC_RGB;

// After the compression come byte order, planar, rows a strip, tile size, short reads and fill
// order. Sizes are chosen to leave remainders: 33 by 17 in tiles of 16 needs 3 by 2 tiles, with
// one pixel column and one row in the last ones, and 300-byte PackBits rows exceed the 128 bytes
// one code can cover. Names become test names, so they must be unique and use just letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Pages, LoadPeer,
    testing::Values(
        PeerCase{"Bilevel13Wide", 13, 9, 1, 1, white, none},
        PeerCase{"Grey4Strips", 37, 20, 4, 1, grey, none, false, false, 6},
        PeerCase{"Palette8MM", 40, 12, 8, 1, PHOTOMETRIC_PALETTE, none, true},
        PeerCase{"Grey16MM", 21, 7, 16, 1, grey, none, true, false, 3},
        PeerCase{"Rgb24Strips", 50, 30, 8, 3, rgb, none, false, false, 7},
        PeerCase{"Rgba32", 19, 5, 8, 4, rgb, none},
        PeerCase{"Cmyk32", 23, 6, 8, 4, PHOTOMETRIC_SEPARATED, none},
        PeerCase{"PlanarRgbOneStripAPlane", 31, 10, 8, 3, rgb, none, false, true},
        PeerCase{"PlanarRgbStrips", 31, 25, 8, 3, rgb, none, true, true, 4},
        PeerCase{"TiledGrey", 40, 35, 8, 1, grey, none, false, false, 0, 16},
        PeerCase{"TiledRgbMM", 33, 17, 8, 3, rgb, none, true, false, 0, 16},
        PeerCase{"PackBitsGrey", 300, 20, 8, 1, grey, packBits},
        PeerCase{"PackBitsRgbStrips", 70, 33, 8, 3, rgb, packBits, false, false, 5},
        PeerCase{"PackBitsBilevelMM", 77, 40, 1, 1, white, packBits, true, false, 9},
        PeerCase{"PackBitsCmyk", 20, 8, 8, 4, PHOTOMETRIC_SEPARATED, packBits},
        PeerCase{"PackBitsTiled", 40, 40, 8, 3, rgb, packBits, false, false, 0, 16},
        PeerCase{"PackBitsShortReads", 400, 30, 8, 1, grey, packBits, false, false, 0, 0, 97},
        PeerCase{"MhOneStripStreams", 1728, 60, 1, 1, white, mh},
        PeerCase{"MhStrips", 500, 50, 1, 1, white, mh, true, false, 8},
        PeerCase{"MhStreamsThroughShortLoads", 2000, 40, 1, 1, white, mh, false, false, 0, 0, 7},
        PeerCase{"MhStripsThroughShortReads", 500, 50, 1, 1, white, mh, false, false, 8, 0, 7},
        PeerCase{"MhBlackIsZero", 300, 20, 1, 1, grey, mh, false, false, 6},
        PeerCase{"MhFillOrder2Strips", 300, 20, 1, 1, white, mh, false, false, 6, 0, 0, 2},
        PeerCase{"MhFillOrder2BlackIsZeroStreamsMM", 1728, 30, 1, 1, grey, mh, true, false, 0, 0, 0, 2},
        PeerCase{"UncompressedShortReads", 50, 9, 8, 3, rgb, none, false, false, 2, 0, 5}),
    [](const testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

}  // namespace
