// Group 3 and Group 4 pages that libtiff writes, in every coding variant, fill order, polarity and
// strip layout, load through fltLoad to exactly the rows libtiff decodes.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "support/test_host.h"
#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"
#include "support/libtiff_reader.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// One combination of coding and layout, from which both the written page and the test's name are
// made.
struct FaxCase {
    uint16_t compression;
    uint32_t t4Options;  // Group 3: bit 0 two-dimensional, bit 2 byte-aligned EOLs
    uint16_t fillOrder;
    uint16_t photometric;
    uint32_t rowsPerStrip;
    uint32_t width;
};

// Serves as test name and as file name, so it must differ for every case and hold only letters,
// digits and underscores. Group 3 with options 4, fill order 2, photometric 0, 7 rows a strip and
// width 37 gives G3OneDAligned_LsbFirst_WhiteIsZero_ManyStrips_W37.
std::string caseName(const FaxCase& c) {
    std::string name = c.compression == COMPRESSION_CCITTFAX4 ? "G4" : (c.t4Options & 1) ? "G3TwoD" : "G3OneD";
    if (c.t4Options & 4) name += "Aligned";
    name += c.fillOrder == 2 ? "_LsbFirst" : "_MsbFirst";
    name += c.photometric == 0 ? "_WhiteIsZero" : "_BlackIsZero";
    name += c.rowsPerStrip < 50 ? "_ManyStrips" : "_OneStrip";
    return name + "_W" + std::to_string(c.width);
}

// Text-like rows: short black strokes on white, a solid bar, a one-pixel line and a blank row.
Rows pageRows(uint32_t width, uint32_t height) {
    // Rounded up to whole bytes: 37 pixels take 5 bytes, the last 3 bits staying zero.
    const size_t rowBytes = (width + 7) / 8;
    Rows rows(height, std::vector<uint8_t>(rowBytes, 0));
    // Seeded from the width alone, so each run draws the same page; the unsigned products wrap by
    // design.
    uint32_t state = width * 2654435761u;
    for (uint32_t y = 0; y < height; ++y) {
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        auto set = [&](uint32_t x) { rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
        if (y % 17 == 5) continue;
        if (y % 23 == 3) {
            for (uint32_t x = 0; x < width; ++x) set(x);
            continue;
        }
        if (y % 13 == 1) {
            set(width / 2);
            continue;
        }
        // Gaps run from 1 to 40 pixels and strokes from 1 to 6. A gap may step past the right
        // edge, so the inner loop tests x again before it sets a bit.
        for (uint32_t x = 0; x < width;) {
            state = state * 1103515245u + 12345u;
            const uint32_t gap = 1 + (state >> 16) % 40;
            const uint32_t stroke = 1 + (state >> 8) % 6;
            x += gap;
            for (uint32_t i = 0; i < stroke && x < width; ++i, ++x) set(x);
        }
    }
    return rows;
}

// With 7 rows a strip this gives eight full strips and a last one of 5 rows, so a short final
// strip is covered.
constexpr uint32_t pageHeight = 61;

// The rows go in with the same bits under either photometric value; only the tag changes.
std::string writeFaxPage(const FaxCase& c, const Rows& rows) {
    const std::string path = testsupport::tempDirectory() + "/fax-" + caseName(c) + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, pageHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    // libtiff knows this tag only once the Group 3 codec is chosen, so it has to follow the
    // compression tag.
    if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, c.t4Options);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    std::vector<uint8_t> line;
    for (uint32_t y = 0; y < pageHeight; ++y) {
        // Copied because TIFFWriteScanline takes a buffer it may change.
        line = rows[y];
        EXPECT_EQ(TIFFWriteScanline(tif, line.data(), y, 0), 1);
    }
    // Closing writes the last strip and the directory; the file cannot be read back before that.
    TIFFClose(tif);
    return path;
}

// The expected rows come from libtiff's own decoding, and a partial decode fails here rather than
// passing as a short page.
Rows libtiffRows(const std::string& path) {
    bool whole = false;
    Rows rows = testsupport::libtiffScanlines(path, &whole);
    EXPECT_TRUE(whole) << "libtiff does not read every row of " << path;
    EXPECT_EQ(rows.size(), size_t{pageHeight});
    return rows;
}

class FaxPagesThroughLoad : public ::testing::TestWithParam<FaxCase> {};

TEST_P(FaxPagesThroughLoad, RowsEqualLibtiffs) {
    const FaxCase& c = GetParam();
    const std::string path = writeFaxPage(c, pageRows(c.width, pageHeight));
    const Rows expected = libtiffRows(path);

    // Taken just before the load, so the two checks below measure blocks and handles left by the
    // load alone.
    const KrnAccount before = krnTestAccount();
    const testhost::Loaded loaded = testhost::loadFile(path, 1, 1);
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    EXPECT_EQ(loaded.image.rows, expected);
}

// Four codings, two fill orders, two polarities, two strip heights and two widths make 64 cases.
// Width 37 ends inside a byte, while 1728 fills exactly 216.
std::vector<FaxCase> allCases() {
    std::vector<FaxCase> cases;
    const std::pair<uint16_t, uint32_t> codings[] = {{COMPRESSION_CCITTFAX3, 0},
                                                     {COMPRESSION_CCITTFAX3, 4},
                                                     {COMPRESSION_CCITTFAX3, 1},
                                                     {COMPRESSION_CCITTFAX4, 0}};
    for (const auto& [compression, options] : codings)
        for (const uint16_t fill : {uint16_t{1}, uint16_t{2}})
            for (const uint16_t photometric : {uint16_t{0}, uint16_t{1}})
                for (const uint32_t rowsPerStrip : {7u, pageHeight})
                    for (const uint32_t width : {37u, 1728u})
                        cases.push_back(FaxCase{compression, options, fill, photometric, rowsPerStrip, width});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Variants, FaxPagesThroughLoad, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<FaxCase>& info) { return caseName(info.param); });

}  // namespace
