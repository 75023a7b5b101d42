#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "lzw/predictor_undo.h"
#include "support/lzw_page_fixture.h"
#include "support/tiff_builder.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;

namespace {

using lzwtest::Bytes;
using testsupport::TiffBuilder;
using lzwtest::Geometry;
using lzwtest::Rows;
using lzwtest::StoredPage;

class LzwReader : public ::testing::Test {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

// ---------------------------------------------------------------------------------------------------
// Predictor undo

struct UndoCase {
    const char* name;
    std::function<void(int32_t, const uint8_t*, uint8_t*)> undo;
    int32_t pixels;
    Bytes stored;
    Bytes restored;
};

class PredictorUndo : public ::testing::TestWithParam<UndoCase> {};

TEST_P(PredictorUndo, RestoresPixelsIntoAnotherRowOrInPlace) {
    const UndoCase& c = GetParam();
    Bytes out(c.stored.size(), 0xAA);
    c.undo(c.pixels, c.stored.data(), out.data());
    EXPECT_EQ(out, c.restored);
    Bytes inPlace = c.stored;
    c.undo(c.pixels, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, c.restored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PredictorUndo,
    ::testing::Values(
        UndoCase{"EightBitRunningSum", predictorUndo8, 4, {10, 1, 255, 5}, {10, 11, 10, 15}},
        UndoCase{"TwentyFourBitPerByte", predictorUndo24, 2, {1, 2, 3, 255, 1, 10}, {1, 2, 3, 0, 3, 13}},
        UndoCase{"FourBytesPerByte", predictorUndoCmyk, 2, {1, 2, 3, 4, 1, 1, 255, 0}, {1, 2, 3, 4, 2, 3, 2, 4}},
        // Fields (bits 10-14, 5-9, 0-4) wrap at 32 each, with no carry into the next; bit 15 is 0.
        UndoCase{"FiveFiveFiveFieldsWrapApart", predictorUndo16, 2,
                 {0x1F, 0xFC, 0x01, 0x04},   // (31, 0, 31) with bit 15 set, then (+1, +0, +1)
                 {0x1F, 0x7C, 0x00, 0x00}},  // (31, 0, 31), then (0, 0, 0): no carry, no bit 15
        UndoCase{"WordsWrapAt65536", predictorUndoWords, 3, {0xF0, 0xFF, 0x20, 0x00, 0x01, 0x00},
                 {0xF0, 0xFF, 0x10, 0x00, 0x11, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Whole pages

Rows fiveFiveFive(int32_t width, int32_t height) {
    Rows rows;
    for (int32_t y = 0; y < height; ++y) {
        Bytes row;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t word = uint32_t((x * 3 + y) % 32) << 10 | uint32_t((x * 7) % 32) << 5 | uint32_t((y * 5 + x) % 32);
            row.push_back(uint8_t(word));
            row.push_back(uint8_t(word >> 8));
        }
        rows.push_back(row);
    }
    return rows;
}

// Differencing of 16-bit words (low byte first): each word replaced by difference(word, left word).
template <typename Difference>
Rows wordsDifferencedBy(const Rows& rows, Difference difference) {
    Rows out = rows;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t k = 1; k < rows[r].size() / 2; ++k) {
            const uint32_t now = rows[r][2 * k] | rows[r][2 * k + 1] << 8;
            const uint32_t left = rows[r][2 * k - 2] | rows[r][2 * k - 1] << 8;
            const uint32_t word = difference(now, left);
            out[r][2 * k] = uint8_t(word);
            out[r][2 * k + 1] = uint8_t(word >> 8);
        }
    }
    return out;
}

// 5-5-5 differencing: each field on its own, modulo 32.
Rows fieldsDifferenced(const Rows& rows) {
    return wordsDifferencedBy(rows, [](uint32_t now, uint32_t left) {
        uint32_t word = 0;
        for (uint32_t shift : {10u, 5u, 0u}) word |= (((now >> shift) - (left >> shift)) & 31u) << shift;
        return word;
    });
}

Rows wordsDifferenced(const Rows& rows) {
    return wordsDifferencedBy(rows, [](uint32_t now, uint32_t left) { return (now - left) & 0xFFFF; });
}

// 12-bit pixels (two bytes, low byte first) as the host gets them: their upper eight bits.
Rows twelveBitPicture(int32_t width, int32_t height, Rows* reduced) {
    Rows rows;
    reduced->clear();
    for (int32_t y = 0; y < height; ++y) {
        Bytes row, small;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t value = uint32_t(x * 37 + y * 91) % 4096;
            row.push_back(uint8_t(value));
            row.push_back(uint8_t(value >> 8));
            small.push_back(uint8_t(value >> 4));
        }
        rows.push_back(row);
        reduced->push_back(small);
    }
    return rows;
}

// Planes of a chunky picture: plane k holds sample k of every pixel.
Rows planeOf(const Rows& rows, int32_t planes, int32_t k) {
    Rows out;
    for (const Bytes& row : rows) {
        Bytes plane;
        for (size_t i = size_t(k); i < row.size(); i += size_t(planes)) plane.push_back(row[i]);
        out.push_back(plane);
    }
    return out;
}

std::vector<Bytes> planarStrips(const Rows& rows, int32_t planes, int32_t rowsPerStrip, bool predictor) {
    std::vector<Bytes> chunks;
    for (int32_t k = 0; k < planes; ++k) {
        const Rows plane = planeOf(rows, planes, k);
        for (const Bytes& strip : lzwtest::stripsOf(predictor ? lzwtest::differenced(plane, 1) : plane, rowsPerStrip)) {
            chunks.push_back(strip);
        }
    }
    return chunks;
}

struct PageCase {
    std::string name;
    StoredPage page;
    Rows expected;  // the rows the host receives, as many bytes each as the bitmap's row uses
};

std::vector<PageCase> pageCases() {
    std::vector<PageCase> cases;
    auto add = [&](const std::string& name, const Geometry& g, const std::vector<Bytes>& chunks, const Rows& expected) {
        cases.push_back({name, lzwtest::storeChunks(g, chunks, name + ".bin"), expected});
    };
    {
        const Rows rows = lzwtest::picture(37, 50);
        add("EightBitStripsTheLastOneShorter", {50, 37, 8, 50, 8}, lzwtest::stripsOf(rows, 8), rows);
    }
    {
        const Rows rows = lzwtest::picture(300, 300, 9);  // one strip of far more than 61440 bytes
        Rows noisy = rows;
        const Bytes noise = lzwtest::randomBytes(300 * 300);
        for (size_t i = 0; i < noise.size(); ++i) noisy[i / 300][i % 300] ^= noise[i];
        add("OneStripStreamsThroughRefills", {300, 300, 8, 300, 300}, lzwtest::stripsOf(noisy, 0), noisy);
        add("OneStripWithoutRowsPerStrip", {300, 300, 8, 300, 0}, lzwtest::stripsOf(noisy, 0), noisy);
        // RowsPerStrip says 10, but the only strip holds every row: all of them are delivered.
        add("OneStripWithFewerRowsPerStrip", {300, 300, 8, 300, 10}, lzwtest::stripsOf(noisy, 0), noisy);
    }
    {
        // Strips larger than the largest read buffer stream through it, each from its own offset.
        Rows noise;
        const Bytes bytes = lzwtest::randomBytes(1800 * 1000, 256, 31);
        for (int32_t y = 0; y < 1800; ++y) noise.emplace_back(bytes.begin() + y * 1000, bytes.begin() + (y + 1) * 1000);
        const std::vector<Bytes> strips = lzwtest::stripsOf(noise, 900);
        EXPECT_GT(lzwtest::encodeWithOurs(strips[0]).size(), size_t(1) << 20) << "fixture: a strip above 1 MiB";
        add("StripsLargerThanTheReadBuffer", {1000, 1800, 8, 1000, 900}, strips, noise);
    }
    {
        Rows rows = lzwtest::picture(40, 30);
        Geometry g{30, 40, 8, 30, 8};
        std::vector<Bytes> strips = lzwtest::stripsOf(rows, 8);
        strips.resize(3);  // the table lists three of the five strips
        Rows expected = rows;
        for (size_t r = 24; r < 40; ++r) expected[r].assign(30, 0);
        add("RowsWithoutAStripComeBlank", g, strips, expected);
    }
    {
        const Rows rows = lzwtest::picture(20, 30);
        Geometry g{30, 20, 8, 30, 6};
        g.predictor = 2;
        add("PredictorEightBit", g, lzwtest::stripsOf(lzwtest::differenced(rows, 1), 6), rows);
        g.photometric = 5;  // a separated page of one ink: no four-byte pixels to convert
        add("SeparatedEightBitIsNotConverted", g, lzwtest::stripsOf(lzwtest::differenced(rows, 1), 6), rows);
    }
    {
        const Rows rows = fiveFiveFive(33, 12);
        Geometry g{33, 12, 16, 66, 5};
        g.predictor = 2;
        add("PredictorFiveFiveFive", g, lzwtest::stripsOf(fieldsDifferenced(rows), 5), rows);
    }
    {
        const Rows rows = lzwtest::picture(15, 3 * 21);
        Geometry g{21, 15, 24, 63, 4};
        g.predictor = 2;
        g.photometric = 2;
        add("PredictorTwentyFourBit", g, lzwtest::stripsOf(lzwtest::differenced(rows, 3), 4), rows);
    }
    {
        const Rows rows = lzwtest::picture(15, 4 * 19);
        Geometry g{19, 15, 32, 76, 4};
        g.predictor = 2;
        g.photometric = 2;
        add("PredictorRgba", g, lzwtest::stripsOf(lzwtest::differenced(rows, 4), 4), rows);
        g.photometric = 5;
        add("PredictorCmykThenRgb", g, lzwtest::stripsOf(lzwtest::differenced(rows, 4), 4), lzwtest::cmykAsRgb(rows));
        g.predictor = 1;
        add("CmykToRgb", g, lzwtest::stripsOf(rows, 4), lzwtest::cmykAsRgb(rows));
    }
    {
        Rows reduced;
        const Rows rows = twelveBitPicture(23, 11, &reduced);
        Geometry g{23, 11, 8, 46, 4};
        g.reduce12 = true;
        add("TwelveBitReducedToEight", g, lzwtest::stripsOf(rows, 4), reduced);
        g.predictor = 2;
        add("TwelveBitWithPredictor", g, lzwtest::stripsOf(wordsDifferenced(rows), 4), reduced);
    }
    {
        const Rows rows = lzwtest::picture(20, 1);
        Geometry g{8, 20, 1, 1, 5};  // 1 bit per pixel: the predictor does not apply
        g.predictor = 2;
        add("OneBitPredictorLeavesRows", g, lzwtest::stripsOf(rows, 5), rows);
    }
    {
        const Rows rows = lzwtest::picture(30, 40);
        Geometry g{40, 30, 8, 16, 16, 16};
        add("TilesAssembledIntoBands", g, lzwtest::tilesOf(rows, 1, 16, 16), rows);
        const Rows rgb = lzwtest::picture(30, 3 * 40, 5);
        Geometry c{40, 30, 24, 48, 16, 16};
        c.predictor = 2;
        c.photometric = 2;
        add("RgbTilesWithPredictor", c, lzwtest::differencedChunks(lzwtest::tilesOf(rgb, 3, 16, 16), 48, 3), rgb);
    }
    {
        // One tile wider and longer than the page; the predictor runs over the whole tile row.
        const Rows rows = lzwtest::picture(10, 30);
        Geometry g{10, 10, 24, 48, 16, 16};
        g.predictor = 2;
        g.photometric = 2;
        add("TileWiderThanThePage", g, lzwtest::differencedChunks(lzwtest::tilesOf(rows, 3, 16, 16), 48, 3), rows);
    }
    {
        const Rows rgb = lzwtest::picture(25, 3 * 31, 3);
        Geometry g{31, 25, 24, 93, 7};
        g.planarConfig = 2;
        g.samplesPerPixel = 3;
        g.photometric = 2;
        add("PlanarStrips", g, planarStrips(rgb, 3, 7, false), rgb);
        g.predictor = 2;
        add("PlanarStripsWithPredictor", g, planarStrips(rgb, 3, 7, true), rgb);
        // One strip a plane, each much larger than the stream buffer: the planes are decoded side by
        // side, each refilling from its own place in the file.
        Rows big;
        const Bytes noise = lzwtest::randomBytes(260 * 3 * 250, 256, 77);
        for (int32_t y = 0; y < 260; ++y) big.emplace_back(noise.begin() + y * 750, noise.begin() + (y + 1) * 750);
        Geometry one{250, 260, 24, 750, 260};
        one.planarConfig = 2;
        one.samplesPerPixel = 3;
        one.photometric = 2;
        add("PlanarOneStripPerPlane", one, planarStrips(big, 3, 0, false), big);
        const Rows cmyk = lzwtest::picture(9, 4 * 12, 4);
        Geometry c{12, 9, 32, 48, 4};
        c.planarConfig = 2;
        c.samplesPerPixel = 4;
        c.photometric = 5;
        add("PlanarCmykThenRgb", c, planarStrips(cmyk, 4, 4, false), lzwtest::cmykAsRgb(cmyk));
    }
    return cases;
}

TEST_F(LzwReader, DeliversEveryLayoutAsStored) {
    for (PageCase& c : pageCases()) {
        SCOPED_TRACE(c.name);
        const KrnAccount before = krnTestAccount();
        testhost::Loaded load = lzwtest::loadStored(c.page);
        EXPECT_EQ(load.result, 1);
        EXPECT_EQ(testhost::firstDifference(load.image.rows, c.expected), "");
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

// A bitmap of another size than the page: rows past the page come blank, columns past the bitmap
// are cut, and a bitmap narrower than the page still gets each row's own left part.
TEST_F(LzwReader, BitmapsOfAnotherSizeGetThePartThatFits) {
    const Rows rows = lzwtest::picture(20, 24);
    struct Case {
        const char* name;
        Geometry geometry;
        std::vector<Bytes> chunks;
        int32_t bitmapWidth, bitmapHeight;
    };
    Geometry strips{24, 20, 8, 24, 6};
    Geometry tiles{24, 20, 8, 16, 16, 16};
    const std::vector<Case> cases = {
        {"StripsIntoATallerBitmap", strips, lzwtest::stripsOf(rows, 6), 24, 26},
        {"StripsIntoAShorterBitmap", strips, lzwtest::stripsOf(rows, 6), 24, 13},
        {"StripsIntoANarrowerBitmap", strips, lzwtest::stripsOf(rows, 6), 10, 20},
        {"StripsIntoAWiderBitmap", strips, lzwtest::stripsOf(rows, 6), 40, 20},
        {"OneStripIntoANarrowerBitmap", strips, lzwtest::stripsOf(rows, 0), 10, 20},
        {"NoRowsPerStripIntoANarrowerBitmap", {24, 20, 8, 24, 0}, lzwtest::stripsOf(rows, 0), 10, 20},
        {"TilesIntoANarrowerBitmap", tiles, lzwtest::tilesOf(rows, 1, 16, 16), 16, 20},
        {"TilesIntoATallerBitmap", tiles, lzwtest::tilesOf(rows, 1, 16, 16), 24, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredPage page = lzwtest::storeChunks(c.geometry, c.chunks, "lzw-bitmap.bin");
        testhost::Loaded load = lzwtest::loadStored(page, c.bitmapWidth, c.bitmapHeight);
        EXPECT_EQ(load.result, 1);
        Rows expected;
        for (int32_t y = 0; y < c.bitmapHeight; ++y) {
            Bytes row(size_t(c.bitmapWidth), 0);
            for (int32_t x = 0; x < c.bitmapWidth && x < 24 && y < 20; ++x) row[x] = rows[y][x];
            expected.push_back(row);
        }
        EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
    }
}

// Strips and tiles whose data ends before their last row (their codes end early): the rows past
// that point are those decoded from zeros (white on a CMYK page), converted as any row is, in both
// layouts, across the bands of a streamed strip, and on a planar page only where every plane ended.
TEST_F(LzwReader, RowsPastTheEndOfTheDataAreThoseOfZeros) {
    struct Case {
        const char* name;
        Geometry geometry;
        std::vector<Bytes> chunks;      // whole, before they are cut
        std::vector<int32_t> keptRows;  // rows each chunk keeps, by plane
        int32_t pixelBytes;             // bytes of a pixel in the host's row
        int32_t bitmapWidth;            // 0: the page's
        int32_t bitmapHeight = 0;       // 0: the page's; rows past the page come as plain zeros
    };
    Geometry cmykTile{3, 40, 32, 64, 32, 16};
    cmykTile.photometric = 5;
    Geometry cmykTiles{20, 12, 32, 32, 8, 8};
    cmykTiles.photometric = 5;
    Geometry cmykWideTile{2, 20, 32, 4 * 256, 8, 256};
    cmykWideTile.photometric = 5;
    Geometry planarWideTile{2, 12, 24, 3 * 300, 6, 300};
    planarWideTile.planarConfig = 2;
    planarWideTile.samplesPerPixel = 3;
    planarWideTile.photometric = 2;
    Geometry cmykStrips{12, 30, 32, 48, 10};
    cmykStrips.photometric = 5;
    Geometry cmykOneStrip{12, 150, 32, 48, 150};
    cmykOneStrip.photometric = 5;
    Geometry greyTiles{40, 30, 8, 16, 16, 16};
    greyTiles.predictor = 2;
    Geometry planar{31, 25, 24, 93, 7};
    planar.planarConfig = 2;
    planar.samplesPerPixel = 3;
    planar.photometric = 2;
    const Rows cmyk40 = lzwtest::picture(40, 3 * 4, 11);
    const Rows cmyk30 = lzwtest::picture(30, 12 * 4, 12);
    const Rows cmyk12 = lzwtest::picture(12, 20 * 4, 17);
    const Rows cmyk150 = lzwtest::picture(150, 12 * 4, 13);
    const Rows grey = lzwtest::picture(30, 40, 14);
    const Rows bits = lzwtest::picture(40, 3, 15);
    const Rows rgb = lzwtest::picture(25, 3 * 31, 16);
    const Rows cmyk20 = lzwtest::picture(20, 2 * 4, 18);
    const Rows rgb12 = lzwtest::picture(12, 2 * 3, 19);
    std::vector<Bytes> planarTiles;
    for (int32_t k = 0; k < 3; ++k) {
        for (const Bytes& tile : lzwtest::tilesOf(planeOf(rgb12, 3, k), 1, 300, 6)) planarTiles.push_back(tile);
    }
    const std::vector<std::pair<Case, Rows>> cases = {
        {{"CmykTileWiderAndLongerThanThePage", cmykTile, lzwtest::tilesOf(cmyk40, 4, 16, 32), {5}, 4, 0}, cmyk40},
        {{"CmykTileIntoATallerBitmap", cmykTile, lzwtest::tilesOf(cmyk40, 4, 16, 32), {5}, 4, 3, 50}, cmyk40},
        {{"CmykTilesIntoABitmapEndingInTheSecond", cmykTiles, lzwtest::tilesOf(cmyk12, 4, 8, 8), {5}, 4, 11}, cmyk12},
        {{"CmykTileFarWiderThanThePage", cmykWideTile, lzwtest::tilesOf(cmyk20, 4, 256, 8), {3}, 4, 0}, cmyk20},
        {{"PlanarTileFarWiderThanThePage", planarWideTile, planarTiles, {4, 1, 6}, 3, 0}, rgb12},
        {{"CmykStripsIntoANarrowerBitmap", cmykStrips, lzwtest::stripsOf(cmyk30, 10), {3}, 4, 5}, cmyk30},
        {{"CmykOneStripInStreamedBands", cmykOneStrip, lzwtest::stripsOf(cmyk150, 0), {10}, 4, 7}, cmyk150},
        {{"CmykOneStripRowByRow", cmykOneStrip, lzwtest::stripsOf(cmyk150, 0), {10}, 4, 0}, cmyk150},
        {{"GreyTilesWithPredictor", greyTiles, lzwtest::differencedChunks(lzwtest::tilesOf(grey, 1, 16, 16), 16, 1),
          {7}, 1, 0},
         grey},
        {{"OneBitTilesThreeAcross", {20, 40, 1, 1, 40, 8}, lzwtest::tilesOf(bits, 1, 1, 40), {3}, 1, 0}, bits},
        {{"PlanesEndingApart", planar, planarStrips(rgb, 3, 7, false), {2, 7, 4}, 3, 0}, rgb},
    };
    for (const auto& [c, rows] : cases) {
        SCOPED_TRACE(c.name);
        const Geometry& g = c.geometry;
        const int32_t planes = int32_t(c.keptRows.size());
        const size_t chunksPerPlane = c.chunks.size() / size_t(planes);
        std::vector<Bytes> cut = c.chunks;
        for (size_t i = 0; i < cut.size(); ++i) {
            const size_t kept = size_t(c.keptRows[i / chunksPerPlane]) * size_t(g.rowBytes / planes);
            cut[i].resize(std::min(cut[i].size(), kept));
        }
        // The page as the cut chunks leave it: each plane's samples zero from its kept rows on.
        Rows zeroed = rows;
        for (size_t y = 0; y < zeroed.size(); ++y) {
            for (size_t i = 0; i < zeroed[y].size(); ++i) {
                if (int32_t(y) % g.rowsPerStrip >= c.keptRows[i % size_t(planes)]) zeroed[y][i] = 0;
            }
        }
        Rows expected = g.photometric == 5 ? lzwtest::cmykAsRgb(zeroed) : zeroed;
        if (c.bitmapWidth > 0) {
            for (Bytes& row : expected) row.resize(size_t(c.bitmapWidth) * size_t(c.pixelBytes));
        }
        if (c.bitmapHeight > 0) expected.resize(size_t(c.bitmapHeight), Bytes(expected[0].size(), 0));
        StoredPage page = lzwtest::storeChunks(g, cut, "lzw-data-ends.bin");
        const KrnAccount before = krnTestAccount();
        testhost::Loaded load = lzwtest::loadStored(page, c.bitmapWidth, c.bitmapHeight);
        EXPECT_EQ(load.result, 1);
        EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

// The predictor undone the plain way, for pixels of stride bytes: each byte the sum of its
// difference and the same byte of the pixel before; 5-5-5 pixels field by field (bit 15 dropped).
Rows undoneByHand(Rows rows, int32_t stride, bool fields) {
    for (Bytes& row : rows) {
        if (fields) {
            uint32_t left = 0;
            for (size_t k = 0; k < row.size() / 2; ++k) {
                const uint32_t difference = uint32_t(row[2 * k] | row[2 * k + 1] << 8);
                uint32_t word = 0;
                for (uint32_t shift : {10u, 5u, 0u}) word |= (((difference >> shift) + (left >> shift)) & 31u) << shift;
                row[2 * k] = uint8_t(word);
                row[2 * k + 1] = uint8_t(word >> 8);
                left = word;
            }
            continue;
        }
        for (size_t i = size_t(stride); i < row.size(); ++i) row[i] = uint8_t(row[i] + row[i - size_t(stride)]);
    }
    return rows;
}

// Three rows of random bytes as one strip cut after cut bytes, and the rows as the cut leaves them
// (zeros from the cut on).
struct CutStrip {
    Bytes strip;
    Rows kept;
};

CutStrip cutStrip(int32_t rowBytes, uint32_t seed, int32_t cut) {
    CutStrip out;
    out.kept = lzwtest::picture(3, rowBytes, seed);
    out.strip = lzwtest::stripsOf(out.kept, 0)[0];
    out.strip.resize(size_t(cut));
    for (int32_t i = cut; i < 3 * rowBytes; ++i) out.kept[size_t(i / rowBytes)][size_t(i % rowBytes)] = 0;
    return out;
}

// A row whose codes end inside it: its differences are zero from there on, so the rest of the row
// is its last pixel repeated (the one the codes ended in, if they ended inside a pixel), and the
// rows after it, whose first pixel is zero, are zeros; over a tail longer than the block the zeros
// are looked for in, and for every kind of predictor undo.
TEST_F(LzwReader, ARowWhoseCodesEndInsideItRepeatsItsLastPixel) {
    struct Case {
        const char* name;
        int32_t bits, pixelBytes;
        uint32_t photometric;
        bool fields;
    };
    const Case cases[] = {
        {"Grey", 8, 1, 1, false},
        {"Rgb", 24, 3, 2, false},
        {"Rgba", 32, 4, 2, false},
        {"FiveFiveFive", 16, 2, 2, true},
    };
    const int32_t width = 2000;
    for (const Case& c : cases) {
        const int32_t rowBytes = width * c.pixelBytes;
        for (int32_t cut : {rowBytes + 301, rowBytes + 300 * c.pixelBytes, rowBytes + 1}) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            const CutStrip cutOff = cutStrip(rowBytes, 23, cut);
            Geometry g{width, 3, c.bits, rowBytes, 3};
            g.predictor = 2;
            g.photometric = c.photometric;
            StoredPage page = lzwtest::storeChunks(g, {cutOff.strip}, "lzw-row-cut.bin");
            testhost::Loaded load = lzwtest::loadStored(page);
            EXPECT_EQ(load.result, 1);
            EXPECT_EQ(testhost::firstDifference(load.image.rows, undoneByHand(cutOff.kept, c.pixelBytes, c.fields)), "");
        }
    }
}

// The same on a planar page, each plane's codes ending at another place of the row: past the last
// of them every pixel is the one before.
TEST_F(LzwReader, PlanesWhoseCodesEndInsideARowRepeatTheirLastSamples) {
    const int32_t width = 5000;
    const int32_t cuts[] = {width + 17, width + 4100, 2 * width + 9};  // bytes each plane keeps
    for (uint32_t predictor : {1u, 2u}) {
        SCOPED_TRACE(predictor);
        std::vector<Bytes> strips;
        Rows expected(3, Bytes(size_t(3 * width)));
        for (int32_t k = 0; k < 3; ++k) {
            const CutStrip cutOff = cutStrip(width, 31 + uint32_t(k), cuts[k]);
            const Rows kept = predictor == 2 ? undoneByHand(cutOff.kept, 1, false) : cutOff.kept;
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < width; ++x) expected[size_t(y)][size_t(3 * x + k)] = kept[size_t(y)][size_t(x)];
            }
            strips.push_back(cutOff.strip);
        }
        Geometry g{width, 3, 24, 3 * width, 3};
        g.planarConfig = 2;
        g.samplesPerPixel = 3;
        g.photometric = 2;
        g.predictor = predictor;
        StoredPage page = lzwtest::storeChunks(g, strips, "lzw-planes-cut.bin");
        testhost::Loaded load = lzwtest::loadStored(page);
        EXPECT_EQ(load.result, 1);
        EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
    }
}

// The same for rows converted on their way to the host, loaded from a whole file: 16-bit grey
// (its high bytes, either byte order, with and without the predictor) and CMYK. The converted tail
// is the converted last pixel repeated, or what zeros convert to.
TEST_F(LzwReader, AConvertedRowWhoseCodesEndInsideItRepeatsItsLastPixel) {
    struct Case {
        const char* name;
        char byteOrder;
        uint32_t bitsPerSample, samples, photometric, predictor;
    };
    const Case cases[] = {
        {"SixteenBitGreyII", 'I', 16, 1, 1, 2}, {"SixteenBitGreyMM", 'M', 16, 1, 1, 2},
        {"SixteenBitGreyPlain", 'I', 16, 1, 1, 1}, {"Cmyk", 'I', 8, 4, 5, 2}, {"CmykPlain", 'I', 8, 4, 5, 1},
    };
    const int32_t width = 3000;
    for (const Case& c : cases) {
        const int32_t pixelBytes = int32_t(c.bitsPerSample / 8 * c.samples);
        const int32_t rowBytes = width * pixelBytes;
        for (int32_t cut : {rowBytes + 301, rowBytes + 40 * pixelBytes}) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            const CutStrip cutOff = cutStrip(rowBytes, 29, cut);
            // Undone: 16-bit samples summed as words in the file's byte order, CMYK bytes one by one.
            Rows expected;
            for (const Bytes& row : cutOff.kept) {
                Bytes out;
                if (c.bitsPerSample == 16) {
                    uint32_t left = 0;
                    for (int32_t x = 0; x < width; ++x) {
                        const uint8_t a = row[size_t(2 * x)], b = row[size_t(2 * x + 1)];
                        const uint32_t value = c.byteOrder == 'M' ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
                        left = c.predictor == 2 ? (left + value) & 0xFFFF : value;
                        out.push_back(uint8_t(left >> 8));
                    }
                } else {
                    out = row;
                    if (c.predictor == 2) {
                        for (size_t i = 4; i < out.size(); ++i) out[i] = uint8_t(out[i] + out[i - 4]);
                    }
                }
                expected.push_back(out);
            }
            if (c.samples == 4) expected = lzwtest::cmykAsRgb(expected);
            TiffBuilder builder(c.byteOrder);
            builder.page().image(uint32_t(width), 3, c.bitsPerSample, c.samples).shorts(259, {5});
            builder.shorts(262, {c.photometric}).shorts(317, {c.predictor}).strips({lzwtest::encodeWithOurs(cutOff.strip)});
            const testhost::Loaded load = testhost::loadBytes("lzw-converted-row-cut.tif", builder.bytes(), 1,
                                                              c.samples == 4 ? 24 : 8);
            EXPECT_EQ(load.result, 1);
            EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
        }
    }
}

// A tile table that ends before the page does: every tile past it is a tile of zeros, converted as
// any (white on a CMYK page), while columns past the page's tiles and rows past the page stay plain
// zeros, whichever band or column the table ends in.
TEST_F(LzwReader, TilesPastTheTableEndAreThoseOfZeros) {
    Geometry cmykTiles{20, 12, 32, 32, 8, 8};  // tiles of 8 x 8, three across and two down
    cmykTiles.photometric = 5;
    const Rows cmyk = lzwtest::picture(12, 20 * 4, 21);
    const std::vector<Bytes> tiles = lzwtest::tilesOf(cmyk, 4, 8, 8);
    struct Case {
        const char* name;
        size_t tilesKept;
        int32_t bitmapWidth, bitmapHeight;  // 0: the page's
    };
    const Case cases[] = {
        {"EndingInTheFirstBand", 2, 0, 0},
        {"EndingInTheSecondBand", 4, 0, 0},
        {"NoTileAtAll", 0, 0, 0},
        {"IntoANarrowerBitmap", 1, 11, 0},
        {"IntoATallerBitmap", 2, 0, 15},
        {"IntoAWiderBitmap", 1, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page's rows as far as its tiles reach (24 pixels; zeros past the page in a tile).
        Rows kept = cmyk;
        for (int32_t y = 0; y < 12; ++y) {
            kept[y].resize(24 * 4, 0);
            for (int32_t x = 0; x < 24; ++x) {
                if (size_t(y / 8 * 3 + x / 8) >= c.tilesKept) std::fill_n(kept[y].begin() + x * 4, 4, 0);
            }
        }
        Rows expected = lzwtest::cmykAsRgb(kept);
        const int32_t width = c.bitmapWidth > 0 ? c.bitmapWidth : 20;
        for (Bytes& row : expected) row.resize(size_t(width) * 4, 0);
        if (c.bitmapHeight > 0) expected.resize(size_t(c.bitmapHeight), Bytes(size_t(width) * 4, 0));
        StoredPage page = lzwtest::storeChunks(
            cmykTiles, std::vector<Bytes>(tiles.begin(), tiles.begin() + std::ptrdiff_t(c.tilesKept)), "lzw-table-ends.bin");
        const KrnAccount before = krnTestAccount();
        testhost::Loaded load = lzwtest::loadStored(page, c.bitmapWidth, c.bitmapHeight);
        EXPECT_EQ(load.result, 1);
        EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

TEST_F(LzwReader, RefusesWhatItCannotPlace) {
    const Rows rows = lzwtest::picture(16, 16);
    struct Case {
        const char* name;
        Geometry geometry;
        int32_t expected;
    };
    Geometry tilesWithoutLength{20, 16, 8, 16, 0, 16};  // a tiled page without TileLength
    Geometry planarWords{16, 16, 48, 96, 16};             // three 16-bit planes
    planarWords.planarConfig = 2;
    planarWords.samplesPerPixel = 3;
    Geometry noRow{16, 16, 8, 0, 16};
    const std::vector<Case> cases = {
        {"TiledWithoutRows", tilesWithoutLength, -9},
        {"PlanarSamplesOfSixteenBits", planarWords, -15},
        {"NoRowSize", noRow, -27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredPage page = lzwtest::storeChunks(c.geometry, lzwtest::stripsOf(rows, 16), "lzw-refused.bin");
        const KrnAccount before = krnTestAccount();
        testhost::Loaded load = lzwtest::loadStored(page, 20, 16);
        EXPECT_EQ(load.result, c.expected);
        EXPECT_TRUE(load.image.rows.empty());
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

TEST_F(LzwReader, TheHostCanStopTheLoad) {
    const Rows rows = lzwtest::picture(20, 30);
    for (int32_t stopAt : {1, 3}) {
        StoredPage page = lzwtest::storeChunks({30, 20, 8, 30, 6}, lzwtest::stripsOf(rows, 6), "lzw-stop.bin");
        const KrnAccount before = krnTestAccount();
        testhost::Loaded load = lzwtest::loadStored(page, 0, 0, stopAt);
        EXPECT_EQ(load.result, 0);
        EXPECT_EQ(load.image.rowCounts.size(), size_t(stopAt));
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

TEST_F(LzwReader, AShortStreamBufferStillDecodesTheStrip) {
    const Rows rows = lzwtest::picture(200, 400, 2);
    StoredPage page = lzwtest::storeChunks({400, 200, 8, 400, 200}, lzwtest::stripsOf(rows, 0), "lzw-short.bin");
    krnTestReset();
    krnTestFailCall(KrnCall::alloc, 2, false);  // the row buffer comes first, then 61440 bytes fail once
    testhost::Loaded shrunk = lzwtest::loadStored(page);
    EXPECT_EQ(shrunk.result, 1);
    EXPECT_EQ(testhost::firstDifference(shrunk.image.rows, rows), "");
    krnTestReset();
    krnTestFailCall(KrnCall::alloc, 2, true);  // every size fails
    testhost::Loaded load = lzwtest::loadStored(page);
    EXPECT_EQ(load.result, -1);
    // The row buffer, then 61440, 30720, 15360, 7680, 3840, 1920 and 960 bytes.
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 1 + 7);
    EXPECT_TRUE(load.image.rows.empty());
}

// Every allocation, read and seek of a load fails in turn: the load answers with a result code,
// releases everything and delivers nothing that was not decoded.
TEST_F(LzwReader, FaultSweepLeaksNothing) {
    std::vector<PageCase> cases = pageCases();
    for (PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (KrnCall kind : {KrnCall::alloc, KrnCall::read, KrnCall::seek}) {
            krnTestReset();
            lzwtest::loadStored(c.page);
            const int32_t calls = krnTestCallCount(kind);
            for (int32_t n = 1; n <= calls; ++n) {
                krnTestReset();
                krnTestFailCall(kind, n, false);
                const KrnAccount before = krnTestAccount();
                testhost::Loaded load = lzwtest::loadStored(c.page);
                EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks) << int(kind) << " call " << n;
                if (kind == KrnCall::alloc) {
                    EXPECT_TRUE(load.result == -1 || load.result == 1) << load.result;
                    if (load.result == -1) {
                        EXPECT_TRUE(load.image.rows.empty());
                    }
                } else {
                    // A failed read or seek is a short strip: its rows come as far as the data went.
                    EXPECT_EQ(load.result, 1);
                    EXPECT_EQ(load.image.rows.size(), c.expected.size());
                }
            }
        }
    }
}

}  // namespace
