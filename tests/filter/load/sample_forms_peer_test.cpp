// Pages whose samples are not in the forms the filter reads as stored, written with libtiff: grey
// samples of 16, 24 and 32 bits (loaded as 8-bit grey, each sample's most significant byte), RGB,
// RGBA and CMYK of 16-bit samples (each sample's most significant byte), grey with alpha (as RGBA),
// 2-bit pages (as 4-bit), 12-bit and 5,5,5 samples stored packed, pages stored with FillOrder 2,
// and the pages the load refuses (other sample formats, colour spaces it does not convert,
// palettes of more than 8 bits). Pixels are compared with libtiff's decoding of the same file.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/libtiff_reader.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct FormCase {
    const char* name;
    uint32_t width, height;
    uint16_t bitsPerSample, samples, photometric, compression;
    int32_t result = 1;  // what fltLoad answers
    bool bigEndian = false;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t predictor = 1;
    uint16_t fillOrder = 1;
    uint32_t rowsPerStrip = 0;  // 0: one strip
    uint32_t tile = 0;          // tile width and length; 0: strips
    bool planar = false;
};

size_t pixelBytesOf(const FormCase& c) { return size_t{c.bitsPerSample} * c.samples / 8; }  // byte-aligned pixels
size_t planeCount(const FormCase& c) { return c.planar ? c.samples : 1; }

std::string formPath(const FormCase& c) { return testsupport::tempDirectory() + "/form_" + c.name + ".tif"; }

void writeFormPage(const FormCase& c) {
    TIFF* tif = TIFFOpen(formPath(c).c_str(), c.bigEndian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.sampleFormat);
    TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
    if (c.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, c.predictor);
    if (c.samples == 2 || (c.samples == 4 && c.photometric == PHOTOMETRIC_RGB)) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (c.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        const size_t colours = size_t{1} << c.bitsPerSample;
        std::vector<uint16_t> map(colours, 0x8000);
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    std::mt19937 random(c.width * 977 + c.height + c.bitsPerSample);
    if (c.tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
        for (uint16_t plane = 0; plane < planeCount(c); ++plane)
            for (uint32_t ty = 0; ty < c.height; ty += c.tile) {
                for (uint32_t tx = 0; tx < c.width; tx += c.tile) {
                    for (auto& byte : tile) byte = static_cast<uint8_t>(random());
                    ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, plane), 0);
                }
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip == 0 ? c.height : c.rowsPerStrip);
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
        for (uint16_t plane = 0; plane < planeCount(c); ++plane)
            for (uint32_t y = 0; y < c.height; ++y) {
                // Runs of equal bytes, so that PackBits has runs to code as well as literals.
                for (size_t i = 0; i < row.size(); ++i) row[i] = i % 16 < 6 ? uint8_t(y) : static_cast<uint8_t>(random());
                ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, plane), 1);
            }
    }
    TIFFClose(tif);
}

// libtiff's rows of the page: packed as TIFF packs them, chunky, multi-byte samples in this
// machine's order.
Rows libtiffRows(const FormCase& c) {
    TIFF* tif = TIFFOpen(formPath(c).c_str(), "r");
    EXPECT_NE(tif, nullptr);
    const size_t rowBytes = (size_t{c.width} * c.bitsPerSample * c.samples + 7) / 8;
    Rows rows(c.height, std::vector<uint8_t>(rowBytes));
    const size_t planes = planeCount(c);
    // What one plane holds of a pixel, and where it goes in the chunky pixel.
    const size_t planeBytes = pixelBytesOf(c) / planes;
    const auto place = [&](size_t plane, uint32_t x, uint32_t y, const uint8_t* from) {
        std::copy_n(from, planeBytes, &rows[y][x * pixelBytesOf(c) + plane * planeBytes]);
    };
    for (uint16_t plane = 0; plane < planes; ++plane) {
        if (c.tile != 0) {
            std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
            for (uint32_t ty = 0; ty < c.height; ty += c.tile)
                for (uint32_t tx = 0; tx < c.width; tx += c.tile) {
                    TIFFReadTile(tif, tile.data(), tx, ty, 0, plane);
                    for (uint32_t y = 0; y < c.tile && ty + y < c.height; ++y)
                        for (uint32_t x = 0; x < c.tile && tx + x < c.width; ++x)
                            place(plane, tx + x, ty + y, &tile[(size_t{y} * c.tile + x) * planeBytes]);
                }
            continue;
        }
        bool whole = false;
        const testsupport::LibtiffRows lines = testsupport::libtiffScanlines(tif, c.height, plane, &whole);
        EXPECT_TRUE(whole);
        for (uint32_t y = 0; y < lines.size(); ++y) {
            if (planes == 1) {
                std::copy_n(lines[y].begin(), rowBytes, rows[y].begin());
                continue;
            }
            for (uint32_t x = 0; x < c.width; ++x) place(plane, x, y, &lines[y][x * planeBytes]);
        }
    }
    TIFFClose(tif);
    return rows;
}

uint32_t bitsAt(const std::vector<uint8_t>& row, size_t position, int count) {
    uint32_t value = 0;
    for (int b = 0; b < count; ++b, ++position) value = value << 1 | ((row[position / 8] >> (7 - position % 8)) & 1u);
    return value;
}

// The filter's rule for separated pages: each ink and black taken from full light.
void cmykToRgb(std::vector<uint8_t>* row) {
    for (size_t i = 0; i + 3 < row->size(); i += 4) {
        uint8_t* pixel = row->data() + i;
        for (size_t k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(std::max(0, 255 - pixel[3] - pixel[k]));
        pixel[3] = 0;
    }
}

// libtiff's rows in the form the host receives them.
Rows deliveredRows(const FormCase& c, const Rows& peer) {
    Rows rows;
    for (const auto& row : peer) {
        std::vector<uint8_t> out;
        if (c.bitsPerSample >= 16) {
            // Each sample's most significant byte, the last in this machine's order.
            const size_t bytes = c.bitsPerSample / 8;
            for (size_t s = 0; s < size_t{c.width} * c.samples; ++s) out.push_back(row[s * bytes + bytes - 1]);
        } else if (c.bitsPerSample == 12) {
            for (size_t x = 0; x < c.width; ++x) out.push_back(uint8_t(bitsAt(row, 12 * x, 12) >> 4));
        } else if (c.bitsPerSample == 5) {
            for (size_t x = 0; x < c.width; ++x) {
                const uint32_t word = bitsAt(row, 15 * x, 15);
                out.push_back(uint8_t(word));
                out.push_back(uint8_t(word >> 8));
            }
        } else if (c.bitsPerSample == 2) {
            for (size_t x = 0; x < c.width; x += 2) {
                const uint32_t second = x + 1 < c.width ? bitsAt(row, 2 * x + 2, 2) : 0;
                out.push_back(uint8_t(bitsAt(row, 2 * x, 2) << 4 | second));
            }
        } else {
            out = row;
        }
        if (c.samples == 2) {
            std::vector<uint8_t> rgba;
            for (size_t x = 0; x < c.width; ++x) rgba.insert(rgba.end(), {out[2 * x], out[2 * x], out[2 * x], out[2 * x + 1]});
            out = rgba;
        }
        if (c.photometric == PHOTOMETRIC_SEPARATED) cmykToRgb(&out);
        rows.push_back(out);
    }
    return rows;
}

// The depth the host is given the page at.
int32_t deliveredDepth(const FormCase& c) {
    if (c.bitsPerSample == 5) return 16;
    if (c.bitsPerSample == 1 || c.bitsPerSample == 4) return c.bitsPerSample;
    if (c.bitsPerSample == 2) return 4;
    if (c.samples == 2) return 32;
    return 8 * c.samples;
}

class SampleForms : public testing::TestWithParam<FormCase> {};

TEST_P(SampleForms, LoadLikeLibtiffOrAreRefused) {
    const FormCase& c = GetParam();
    TIFFSetWarningHandler(nullptr);
    writeFormPage(c);
    krnTestReset();
    const KrnAccount before = krnTestAccount();
    const int32_t depth = deliveredDepth(c);
    const testhost::Loaded loaded = testhost::loadFile(formPath(c), 1, depth);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    ASSERT_EQ(loaded.result, c.result);
    if (c.result != 1) {
        // Refused before the bitmap is set up: nothing reaches the host.
        EXPECT_EQ(loaded.bitmap.formatCode, 0);
        EXPECT_TRUE(loaded.image.rows.empty());
        return;
    }
    EXPECT_EQ(loaded.bitmap.bitsPerPixel, depth);
    const Rows expected = deliveredRows(c, libtiffRows(c));
    ASSERT_EQ(loaded.image.rows.size(), expected.size());
    for (size_t y = 0; y < expected.size(); ++y) ASSERT_EQ(loaded.image.rows[y], expected[y]) << "row " << y;
}

constexpr uint16_t none = COMPRESSION_NONE;
constexpr uint16_t lzw = COMPRESSION_LZW;
constexpr uint16_t packBits = COMPRESSION_PACKBITS;
constexpr uint16_t grey = PHOTOMETRIC_MINISBLACK;
constexpr uint16_t white = PHOTOMETRIC_MINISWHITE;
constexpr uint16_t rgb = PHOTOMETRIC_RGB;

INSTANTIATE_TEST_SUITE_P(
    Pages, SampleForms,
    testing::Values(
        // Grey samples wider than a byte, in every compression and both byte orders.
        FormCase{"Grey16", 33, 9, 16, 1, grey, none},
        FormCase{"Grey16MMStrips", 33, 9, 16, 1, grey, none, 1, true, 1, 1, 1, 4},
        FormCase{"Grey16PackBitsMM", 40, 7, 16, 1, white, packBits, 1, true},
        FormCase{"Grey16Lzw", 29, 11, 16, 1, grey, lzw, 1, false, 1, 1, 1, 3},
        FormCase{"Grey16LzwPredictorMM", 29, 11, 16, 1, grey, lzw, 1, true, 1, 2},
        FormCase{"Grey16TiledMM", 40, 20, 16, 1, grey, none, 1, true, 1, 1, 1, 0, 16},
        FormCase{"Grey24", 17, 5, 24, 1, grey, none},
        FormCase{"Grey32MM", 17, 5, 32, 1, grey, none, 1, true},
        FormCase{"Grey32LzwPredictor", 31, 6, 32, 1, grey, lzw, 1, false, 1, 2},
        // 12-bit and 5,5,5 samples packed as TIFF packs them.
        FormCase{"Packed12Strips", 25, 10, 12, 1, grey, none, 1, false, 1, 1, 1, 4},
        FormCase{"Packed12PackBitsMM", 26, 7, 12, 1, grey, packBits, 1, true},
        FormCase{"Packed555", 19, 6, 5, 3, rgb, none},
        FormCase{"Packed555PackBits", 21, 6, 5, 3, rgb, packBits, 1, false, 1, 1, 1, 2},
        // RGB, RGBA and CMYK of 16-bit samples, chunky and planar, in strips and tiles.
        FormCase{"Rgb16", 23, 7, 16, 3, rgb, none},
        FormCase{"Rgb16MMStrips", 23, 9, 16, 3, rgb, none, 1, true, 1, 1, 1, 4},
        FormCase{"Rgb16PackBits", 30, 6, 16, 3, rgb, packBits, 1, false, 1, 1, 1, 2},
        FormCase{"Rgba16PackBitsMM", 30, 6, 16, 4, rgb, packBits, 1, true},
        FormCase{"Rgba16TiledMM", 40, 20, 16, 4, rgb, none, 1, true, 1, 1, 1, 0, 16},
        FormCase{"Rgb16Planar", 21, 8, 16, 3, rgb, none, 1, false, 1, 1, 1, 3, 0, true},
        FormCase{"Rgba16PlanarTiledMM", 40, 20, 16, 4, rgb, none, 1, true, 1, 1, 1, 0, 16, true},
        FormCase{"Cmyk16", 19, 5, 16, 4, PHOTOMETRIC_SEPARATED, none},
        FormCase{"Cmyk16PackBitsMM", 19, 5, 16, 4, PHOTOMETRIC_SEPARATED, packBits, 1, true},
        // Grey with alpha, as RGBA: 8- and 16-bit, chunky and planar.
        FormCase{"GreyAlpha", 27, 6, 8, 2, grey, packBits},
        FormCase{"GreyAlphaStrips", 27, 9, 8, 2, white, none, 1, false, 1, 1, 1, 2},
        FormCase{"GreyAlpha16MM", 27, 6, 16, 2, grey, none, 1, true},
        FormCase{"GreyAlphaPlanarTiled", 40, 20, 8, 2, grey, none, 1, false, 1, 1, 1, 0, 16, true},
        // Planar PackBits: a code stream a plane.
        FormCase{"GreyAlphaPlanarPackBits", 64, 9, 8, 2, grey, packBits, 1, false, 1, 1, 1, 0, 0, true},
        FormCase{"RgbPlanarPackBitsStrips", 37, 11, 8, 3, rgb, packBits, 1, true, 1, 1, 1, 4, 0, true},
        FormCase{"Rgba16PlanarPackBitsTiled", 40, 20, 16, 4, rgb, packBits, 1, false, 1, 1, 1, 0, 16, true},
        FormCase{"CmykPlanarPackBitsFillOrder2", 25, 7, 8, 4, PHOTOMETRIC_SEPARATED, packBits, 1, false, 1, 1, 2, 3, 0, true},
        // 2-bit grey and palette pages, as 4-bit ones.
        FormCase{"Grey2", 29, 6, 2, 1, grey, none},
        FormCase{"Grey2WhiteIsZeroPackBitsStrips", 30, 9, 2, 1, white, packBits, 1, false, 1, 1, 1, 4},
        FormCase{"Palette2", 31, 5, 2, 1, PHOTOMETRIC_PALETTE, none},
        // The same forms in LZW, with and without the predictor.
        FormCase{"Rgb16Lzw", 29, 7, 16, 3, rgb, lzw, 1, false, 1, 1, 1, 3},
        FormCase{"Rgba16LzwPredictorMM", 29, 7, 16, 4, rgb, lzw, 1, true, 1, 2},
        FormCase{"Cmyk16LzwPredictorTiled", 40, 20, 16, 4, PHOTOMETRIC_SEPARATED, lzw, 1, false, 1, 2, 1, 0, 16},
        FormCase{"GreyAlphaLzwPredictor", 27, 6, 8, 2, grey, lzw, 1, false, 1, 2},
        FormCase{"GreyAlpha16LzwPredictorMM", 27, 6, 16, 2, white, lzw, 1, true, 1, 2},
        FormCase{"GreyAlphaPlanarLzw", 27, 6, 8, 2, grey, lzw, 1, false, 1, 1, 1, 0, 0, true},
        FormCase{"Grey2Lzw", 29, 6, 2, 1, grey, lzw},
        // FillOrder 2: libtiff turns every byte around, and so does the filter, at every depth.
        FormCase{"Bilevel1FillOrder2Lzw", 37, 6, 1, 1, white, lzw, 1, false, 1, 1, 2},
        FormCase{"Grey8FillOrder2LzwPredictorStrips", 15, 9, 8, 1, grey, lzw, 1, false, 1, 2, 2, 4},
        FormCase{"Rgb16FillOrder2LzwTiledMM", 40, 20, 16, 3, rgb, lzw, 1, true, 1, 1, 2, 0, 16},
        FormCase{"RgbFillOrder2PlanarLzw", 21, 5, 8, 3, rgb, lzw, 1, false, 1, 1, 2, 0, 0, true},
        FormCase{"Bilevel1FillOrder2", 37, 6, 1, 1, white, none, 1, false, 1, 1, 2},
        FormCase{"Bilevel1FillOrder2PackBitsStrips", 53, 9, 1, 1, grey, packBits, 1, false, 1, 1, 2, 4},
        FormCase{"Grey4FillOrder2", 15, 6, 4, 1, grey, none, 1, true, 1, 1, 2},
        FormCase{"Grey4FillOrder2PackBits", 15, 6, 4, 1, grey, packBits, 1, false, 1, 1, 2},
        FormCase{"Grey2FillOrder2", 15, 6, 2, 1, grey, none, 1, false, 1, 1, 2},
        FormCase{"Grey8FillOrder2", 15, 6, 8, 1, grey, none, 1, false, 1, 1, 2},
        FormCase{"Rgb8FillOrder2PackBits", 15, 6, 8, 3, rgb, packBits, 1, false, 1, 1, 2},
        FormCase{"Grey16FillOrder2MM", 15, 6, 16, 1, grey, none, 1, true, 1, 1, 2},
        FormCase{"Rgb16FillOrder2PlanarTiled", 40, 20, 16, 3, rgb, none, 1, false, 1, 1, 2, 0, 16, true},
        FormCase{"Packed12FillOrder2", 25, 10, 12, 1, grey, none, 1, false, 1, 1, 2},
        // Refused before the bitmap is set up.
        FormCase{"SignedGrey16", 8, 2, 16, 1, grey, none, -29, false, SAMPLEFORMAT_INT},
        FormCase{"FloatGrey32", 8, 2, 32, 1, grey, none, -29, false, SAMPLEFORMAT_IEEEFP},
        FormCase{"HalfFloatGrey16", 8, 2, 16, 1, grey, none, -29, true, SAMPLEFORMAT_IEEEFP},
        FormCase{"FloatRgb", 8, 2, 32, 3, rgb, lzw, -29, false, SAMPLEFORMAT_IEEEFP},
        FormCase{"GreyWithAlpha4Bit", 8, 2, 4, 2, grey, none, -30},
        FormCase{"Rgb4BitSamples", 8, 2, 4, 3, rgb, none, -30},
        FormCase{"CieLab", 8, 2, 8, 3, PHOTOMETRIC_CIELAB, lzw, -31},
        FormCase{"SeparatedThreeInks", 8, 2, 8, 3, PHOTOMETRIC_SEPARATED, none, -31},
        FormCase{"Palette16Bit", 8, 2, 16, 1, PHOTOMETRIC_PALETTE, none, -27},
        FormCase{"Rgb16PlanarLzw", 8, 2, 16, 3, rgb, lzw, -27, false, 1, 1, 1, 0, 0, true}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

}  // namespace
