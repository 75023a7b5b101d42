// Tiled pages whose tile table ends before the page does: the tile columns past the table show
// what the reader gives for a tile without data (an uncompressed or PackBits page the last row it
// gave, as it gave it; a Modified Huffman page white rows), and they must show exactly what they
// show when the table goes on with tiles that hold nothing, which the reader takes one by one.
// And planar tiles whose planes end before the tile's rows do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

struct TableEndCase {
    const char* name;
    uint32_t compression;
    uint32_t width, height, bitsPerSample, samples;
    uint32_t tileWidth, tileLength;
    bool planar;
    uint32_t fillOrder;
    uint32_t storedTiles;  // tiles of each plane that hold data, the first in table order
    int32_t requestedBits;
    int32_t photometric = -1;  // -1: as the page's samples give it
};

void PrintTo(const TableEndCase& c, std::ostream* os) { *os << c.name; }

// An entry of the tile table that lies past the end of the file: a tile that holds nothing.
constexpr uint32_t pastTheFile = 0x7FFFFF00;

// A tile as PackBits codes: literal runs of up to 128 bytes.
Bytes packBitsLiterals(const Bytes& tile) {
    Bytes coded;
    for (size_t at = 0; at < tile.size(); at += 128) {
        const size_t n = std::min<size_t>(128, tile.size() - at);
        coded.push_back(uint8_t(n - 1));
        coded.insert(coded.end(), tile.begin() + std::ptrdiff_t(at), tile.begin() + std::ptrdiff_t(at + n));
    }
    return coded;
}

// The page with its tiles stored in the file's tail; an empty tile is an entry past the file's end.
Bytes tiledPage(const TableEndCase& c, std::vector<Bytes> tiles) {
    if (c.compression == 32773) {
        for (Bytes& tile : tiles)
            if (!tile.empty()) tile = packBitsLiterals(tile);
    }
    auto build = [&](const std::vector<uint32_t>& offsets, const Bytes& tail) {
        std::vector<uint32_t> counts;
        for (const Bytes& tile : tiles) counts.push_back(tile.empty() ? 16 : uint32_t(tile.size()));
        TiffBuilder b;
        b.page().image(c.width, c.height, c.bitsPerSample, c.samples).shorts(259, {c.compression});
        b.shorts(322, {c.tileWidth}).shorts(323, {c.tileLength});
        if (c.photometric >= 0) b.shorts(262, {uint32_t(c.photometric)});
        b.shorts(266, {c.fillOrder}).shorts(284, {c.planar ? 2u : 1u}).longs(273, offsets).longs(279, counts).trailer(tail);
        return b.bytes();
    };
    // Values of the same count leave the layout as it is, so the tail starts where the file ended.
    const auto tailAt = uint32_t(build(std::vector<uint32_t>(tiles.size(), 1), {}).size());
    std::vector<uint32_t> offsets;
    Bytes tail;
    for (const Bytes& tile : tiles) {
        offsets.push_back(tile.empty() ? pastTheFile : tailAt + uint32_t(tail.size()));
        tail.insert(tail.end(), tile.begin(), tile.end());
    }
    return build(offsets, tail);
}

class TileTableEnd : public ::testing::TestWithParam<TableEndCase> {};

TEST_P(TileTableEnd, ColumnsPastTheTableShowWhatEmptyTilesShow) {
    const TableEndCase& c = GetParam();
    const uint32_t sampleBits = c.bitsPerSample * (c.planar ? 1 : c.samples);
    const uint32_t tileBytes = (c.tileWidth * sampleBits + 7) / 8 * c.tileLength;
    const uint32_t tilesPerPlane = (c.width + c.tileWidth - 1) / c.tileWidth * ((c.height + c.tileLength - 1) / c.tileLength);
    const uint32_t planes = c.planar ? c.samples : 1;
    std::vector<Bytes> ending, goingOn;
    for (uint32_t plane = 0; plane < planes; ++plane) {
        for (uint32_t t = 0; t < tilesPerPlane; ++t) {
            Bytes tile(tileBytes);
            for (uint32_t i = 0; i < tileBytes; ++i) tile[i] = uint8_t(37 * (i + 1) + 11 * t + 101 * plane);
            if (t < c.storedTiles) ending.push_back(tile);
            goingOn.push_back(t < c.storedTiles ? tile : Bytes{});
        }
    }
    const std::string stem = std::string("tile_table_end_") + c.name;
    const testhost::Loaded ended = testhost::loadBytes(stem + "_ended.tif", tiledPage(c, ending), 1, c.requestedBits);
    const testhost::Loaded empty = testhost::loadBytes(stem + "_empty.tif", tiledPage(c, goingOn), 1, c.requestedBits);
    ASSERT_EQ(empty.result, 1);
    ASSERT_EQ(ended.result, 1);
    ASSERT_EQ(ended.image.rows.size(), size_t(c.height));
    EXPECT_EQ(ended.image.rowCounts, empty.image.rowCounts);
    EXPECT_EQ(testhost::firstDifference(ended.image.rows, empty.image.rows), "");
}

// Pages whose rows are converted on their way to the host (FillOrder 2, 16-bit samples): past the
// table each tile column of one-row tiles shows the last stored tile's row as it was shown, not
// that row converted once more for each column (which turned reversed bits around column by column
// and took the high bytes of high bytes).
TEST(TileTableEndConverted, ColumnsPastTheTableRepeatTheLastStoredTile) {
    const TableEndCase cases[] = {
        {"ReversedBits", 1, 160, 2, 1, 1, 16, 1, false, 2, 3, 1},
        {"SixteenBitGrey", 1, 128, 1, 16, 1, 16, 1, false, 1, 2, 8},
        {"PackBitsReversedBits", 32773, 160, 2, 1, 1, 16, 1, false, 2, 3, 1},
        {"PackBitsSixteenBitGrey", 32773, 128, 1, 16, 1, 16, 1, false, 1, 2, 8},
    };
    for (const TableEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t tileBytes = (c.tileWidth * c.bitsPerSample + 7) / 8;
        std::vector<Bytes> tiles;
        for (uint32_t t = 0; t < c.storedTiles; ++t) {
            Bytes tile(tileBytes);
            for (uint32_t i = 0; i < tileBytes; ++i) tile[i] = uint8_t(37 * (i + 1) + 11 * t);
            tiles.push_back(tile);
        }
        const testhost::Loaded load =
            testhost::loadBytes(std::string("tile_table_end_converted_") + c.name + ".tif", tiledPage(c, tiles), 1, c.requestedBits);
        ASSERT_EQ(load.result, 1);
        ASSERT_EQ(load.image.rows.size(), size_t(c.height));
        const size_t shown = (size_t(c.tileWidth) * size_t(c.requestedBits) + 7) / 8;  // bytes of a column
        const uint32_t across = c.width / c.tileWidth;
        const uint32_t last = c.storedTiles - 1;
        const Bytes& lastRow = load.image.rows[last / across];
        const Bytes lastTile(lastRow.begin() + std::ptrdiff_t(last % across * shown),
                             lastRow.begin() + std::ptrdiff_t((last % across + 1) * shown));
        for (uint32_t t = c.storedTiles; t < across * c.height; ++t) {
            const Bytes& row = load.image.rows[t / across];
            const Bytes column(row.begin() + std::ptrdiff_t(t % across * shown), row.begin() + std::ptrdiff_t((t % across + 1) * shown));
            EXPECT_EQ(column, lastTile) << "tile " << t;
        }
    }
}

// A planar tile whose planes hold fewer rows than the tile has: each plane row past its data keeps
// what its plane buffer held (the plane's last row), and once no plane holds a row, the tile's
// remaining rows are that row, given at once; a tile of millions of rows past its data costs no
// row-by-row read.
TEST(TileTableEndPlanar, RowsPastEveryPlanesDataRepeatTheLastRowRead) {
    // A tile wider than the page, so that its rows go through the band.
    const uint32_t width = 16, pageWidth = 12, tileRows = 40;
    const uint32_t heldRows[] = {3, 7, 0};  // rows each plane's tile holds
    Bytes tail;
    std::vector<uint32_t> offsets, counts;
    std::vector<std::vector<Bytes>> planes(3);
    for (uint32_t k = 0; k < 3; ++k) {
        for (uint32_t y = 0; y < heldRows[k]; ++y) {
            Bytes row(width);
            for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t(1 + 40 * k + 13 * y + x);
            planes[k].push_back(row);
        }
    }
    auto build = [&](const std::vector<uint32_t>& at) {
        std::vector<uint32_t> sizes;
        for (uint32_t k = 0; k < 3; ++k) sizes.push_back(std::max(heldRows[k] * width, 1u));
        TiffBuilder b;
        b.page().image(pageWidth, tileRows, 8, 3).shorts(262, {2}).shorts(284, {2});
        b.shorts(322, {width}).shorts(323, {tileRows}).longs(273, at).longs(279, sizes).trailer(tail);
        return b.bytes();
    };
    const auto tailAt = uint32_t(build({1, 1, 1}).size());
    for (uint32_t k = 0; k < 3; ++k) {
        offsets.push_back(tailAt + uint32_t(tail.size()));
        for (const Bytes& row : planes[k]) tail.insert(tail.end(), row.begin(), row.end());
        if (heldRows[k] == 0) tail.push_back(0xEE);  // a plane of one byte, not a whole row
    }
    const testhost::Loaded load = testhost::loadBytes("tile_table_end_planar.tif", build(offsets), 1, 24);
    ASSERT_EQ(load.result, 1);
    ASSERT_EQ(load.image.rows.size(), size_t(tileRows));
    for (uint32_t y = 0; y < tileRows; ++y) {
        Bytes expected;
        for (uint32_t x = 0; x < pageWidth; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                // The plane of one byte gives its first row that byte, and every row keeps it.
                const uint8_t none = x == 0 ? 0xEE : 0;
                expected.push_back(heldRows[k] > 0 ? planes[k][std::min(y, heldRows[k] - 1)][x] : none);
            }
        }
        EXPECT_EQ(load.image.rows[y], expected) << "row " << y;
    }
}

// A page's last tile whose data ends inside its fourth row, on a page narrower than the tile (so
// that its rows go through the band): its rows before are as stored, in PackBits too, and on an
// uncompressed page every row after the fourth is the fourth as it was given.
TEST(TileTableEndShortTile, RowsPastTheDataRepeatTheLastRowGiven) {
    const uint32_t tileWidth = 16, pageWidth = 12, tileRows = 20;
    Bytes first, last;
    for (uint32_t i = 0; i < tileRows * tileWidth; ++i) first.push_back(uint8_t(5 + 7 * i));
    for (uint32_t i = 0; i < 3 * tileWidth + 8; ++i) last.push_back(uint8_t(7 + 3 * i));
    for (uint32_t compression : {1u, 32773u}) {
        SCOPED_TRACE(compression);
        TiffBuilder b;
        b.page().image(pageWidth, 2 * tileRows, 8).shorts(259, {compression});
        b.shorts(322, {tileWidth}).shorts(323, {tileRows});
        if (compression == 1) {
            b.strips({first, last});
        } else {
            // One literal run a row: codes that run on into the next row are not what writers store.
            auto rowByRow = [&](const Bytes& tile) {
                Bytes coded;
                for (size_t at = 0; at < tile.size(); at += tileWidth) {
                    const Bytes row(tile.begin() + std::ptrdiff_t(at),
                                    tile.begin() + std::ptrdiff_t(std::min(tile.size(), at + tileWidth)));
                    const Bytes literal = packBitsLiterals(row);
                    coded.insert(coded.end(), literal.begin(), literal.end());
                }
                return coded;
            };
            b.strips({rowByRow(first), rowByRow(last)});
        }
        const testhost::Loaded load = testhost::loadBytes("tile_table_end_short_tile.tif", b.bytes(), 1, 8);
        ASSERT_EQ(load.result, 1);
        ASSERT_EQ(load.image.rows.size(), size_t(2 * tileRows));
        for (uint32_t y = 0; y < tileRows + 3; ++y) {
            const Bytes& tile = y < tileRows ? first : last;
            const uint32_t r = y < tileRows ? y : y - tileRows;
            const Bytes expected(tile.begin() + std::ptrdiff_t(r * tileWidth),
                                 tile.begin() + std::ptrdiff_t(r * tileWidth + pageWidth));
            EXPECT_EQ(load.image.rows[y], expected) << "row " << y;
        }
        // PackBits reads on into the file's bytes past the strip while its row's codes run on.
        if (compression != 1) continue;
        for (uint32_t y = tileRows + 4; y < 2 * tileRows; ++y) EXPECT_EQ(load.image.rows[y], load.image.rows[y - 1]) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TileTableEnd,
    ::testing::Values(
        // Two bands of ten tiles across; the table ends after the second tile of the first band.
        TableEndCase{"GreyEndsInTheFirstBand", 1, 40, 4, 8, 1, 4, 2, false, 1, 2, 8},
        // The table ends halfway through the second band.
        TableEndCase{"GreyEndsInTheSecondBand", 1, 40, 5, 8, 1, 4, 2, false, 1, 15, 8},
        TableEndCase{"BilevelWideTiles", 1, 200, 3, 1, 1, 16, 3, false, 1, 3, 1},
        TableEndCase{"BilevelReversedBitsOneRowTiles", 1, 160, 2, 1, 1, 16, 1, false, 2, 3, 1},
        TableEndCase{"SixteenBitGreyOneRowTiles", 1, 128, 1, 16, 1, 16, 1, false, 1, 2, 8},
        TableEndCase{"PackBitsGrey", 32773, 40, 5, 8, 1, 4, 2, false, 1, 15, 8},
        TableEndCase{"PackBitsReversedBitsOneRowTiles", 32773, 160, 2, 1, 1, 16, 1, false, 2, 3, 1},
        TableEndCase{"PackBitsSixteenBitGreyOneRowTiles", 32773, 128, 1, 16, 1, 16, 1, false, 1, 2, 8},
        TableEndCase{"PlanarRgb", 1, 40, 4, 8, 3, 4, 2, true, 1, 3, 24},
        // Modified Huffman tiles of stray codes: what they decode to, then white past the table.
        TableEndCase{"ModifiedHuffmanBlackIsZero", 2, 160, 3, 1, 1, 16, 2, false, 1, 3, 1},
        TableEndCase{"ModifiedHuffmanWhiteIsZero", 2, 160, 2, 1, 1, 16, 2, false, 1, 2, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
