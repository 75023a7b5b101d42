// Pages in colour spaces the host has no bitmap for, written with libtiff and loaded as RGB: YCbCr
// with its coefficients and reference range. The pixels are compared with libtiff's own RGBA
// conversion of the same file, to within one level (both round the same formulas, in different
// arithmetic).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

struct ColourCase {
    const char* name;
    uint16_t photometric, compression;
    int32_t result = 1;
    bool bigEndian = false;
    uint16_t subsampling = 1;          // horizontal and vertical alike
    std::vector<float> coefficients = {};  // YCbCrCoefficients, none: the default
    std::vector<float> blackWhite = {};    // ReferenceBlackWhite, none: the default
    uint32_t rowsPerStrip = 0;         // 0: one strip
};

constexpr uint32_t width = 37, height = 11;

std::string pathOf(const ColourCase& c) { return testsupport::tempDirectory() + "/colour_" + c.name + ".tif"; }

void writePage(const ColourCase& c) {
    TIFF* tif = TIFFOpen(pathOf(c).c_str(), c.bigEndian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip == 0 ? height : c.rowsPerStrip);
    if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, c.subsampling, c.subsampling);
    if (!c.coefficients.empty()) TIFFSetField(tif, TIFFTAG_YCBCRCOEFFICIENTS, c.coefficients.data());
    if (!c.blackWhite.empty()) TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, c.blackWhite.data());
    std::mt19937 random(width * 31 + c.compression);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < height; ++y) {
        // Every sample value somewhere, and runs for PackBits.
        for (size_t i = 0; i < row.size(); ++i) row[i] = i % 9 < 3 ? uint8_t(y * 23) : static_cast<uint8_t>(random());
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

// libtiff's RGB rows of the page, top row first.
std::vector<std::vector<uint8_t>> libtiffRgb(const ColourCase& c) {
    TIFF* tif = TIFFOpen(pathOf(c).c_str(), "r");
    EXPECT_NE(tif, nullptr);
    std::vector<uint32_t> raster(size_t{width} * height);
    EXPECT_EQ(TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(tif);
    std::vector<std::vector<uint8_t>> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = raster[size_t{y} * width + x];
            rows[y].insert(rows[y].end(), {uint8_t(TIFFGetR(pixel)), uint8_t(TIFFGetG(pixel)), uint8_t(TIFFGetB(pixel))});
        }
    }
    return rows;
}

class ColourSpaces : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourSpaces, LoadAsLibtiffConvertsThemOrAreRefused) {
    const ColourCase& c = GetParam();
    TIFFSetWarningHandler(nullptr);
    writePage(c);
    krnTestReset();
    const KrnAccount before = krnTestAccount();
    const testhost::Loaded loaded = testhost::loadFile(pathOf(c), 1, 24);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    ASSERT_EQ(loaded.result, c.result);
    if (c.result != 1) {
        EXPECT_TRUE(loaded.image.rows.empty());
        return;
    }
    EXPECT_EQ(loaded.bitmap.bitsPerPixel, 24);
    const auto expected = libtiffRgb(c);
    ASSERT_EQ(loaded.image.rows.size(), expected.size());
    for (size_t y = 0; y < expected.size(); ++y) {
        ASSERT_EQ(loaded.image.rows[y].size(), expected[y].size());
        for (size_t i = 0; i < expected[y].size(); ++i) {
            ASSERT_LE(std::abs(loaded.image.rows[y][i] - expected[y][i]), 1) << "row " << y << " byte " << i;
        }
    }
}

constexpr uint16_t ycbcr = PHOTOMETRIC_YCBCR;

INSTANTIATE_TEST_SUITE_P(
    Pages, ColourSpaces,
    testing::Values(
        ColourCase{"YCbCr", ycbcr, COMPRESSION_NONE},
        ColourCase{"YCbCrPackBitsMMStrips", ycbcr, COMPRESSION_PACKBITS, 1, true, 1, {}, {}, 4},
        ColourCase{"YCbCrRec709", ycbcr, COMPRESSION_NONE, 1, false, 1, {0.2126f, 0.7152f, 0.0722f}},
        // Studio range: Y from 16 to 235, chroma 128 ± 112.
        ColourCase{"YCbCrStudioRange", ycbcr, COMPRESSION_PACKBITS, 1, false, 1, {}, {16, 235, 128, 240, 128, 240}},
        ColourCase{"YCbCrLzwStrips", ycbcr, COMPRESSION_LZW, 1, false, 1, {}, {}, 3},
        // Not read yet: chroma shared by blocks of pixels.
        ColourCase{"YCbCrSubsampled", ycbcr, COMPRESSION_NONE, -31, false, 2}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

}  // namespace
