// Tiled pages whose tile table ends before the page does: the tile columns past the table show
// what the reader gives for a tile without data (an uncompressed page the row its buffer held
// last, as a short strip shows it; a Modified Huffman page white rows), and they must show exactly
// what they show when the table goes on with tiles that hold nothing, which the reader takes one by
// one. An uncompressed page whose rows are converted where they lie (FillOrder 2, 16-bit grey) is
// changed again by every row, so its columns past the table are not all alike.
#include <gtest/gtest.h>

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

// The page with its tiles stored in the file's tail; an empty tile is an entry past the file's end.
Bytes tiledPage(const TableEndCase& c, const std::vector<Bytes>& tiles) {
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

INSTANTIATE_TEST_SUITE_P(
    Pages, TileTableEnd,
    ::testing::Values(
        // Two bands of ten tiles across; the table ends after the second tile of the first band.
        TableEndCase{"GreyEndsInTheFirstBand", 1, 40, 4, 8, 1, 4, 2, false, 1, 2, 8},
        // The table ends halfway through the second band.
        TableEndCase{"GreyEndsInTheSecondBand", 1, 40, 5, 8, 1, 4, 2, false, 1, 15, 8},
        TableEndCase{"BilevelWideTiles", 1, 200, 3, 1, 1, 16, 3, false, 1, 3, 1},
        TableEndCase{"BilevelReversedBitsOneRowTiles", 1, 160, 2, 1, 1, 16, 1, false, 2, 3, 1},
        // Each row past the table takes the high bytes of the last once more: a row of sixteen
        // samples settles only after five of them.
        TableEndCase{"SixteenBitGreyOneRowTiles", 1, 128, 1, 16, 1, 16, 1, false, 1, 2, 8},
        TableEndCase{"PlanarRgb", 1, 40, 4, 8, 3, 4, 2, true, 1, 3, 24},
        // Modified Huffman tiles of stray codes: what they decode to, then white past the table.
        TableEndCase{"ModifiedHuffmanBlackIsZero", 2, 160, 3, 1, 1, 16, 2, false, 1, 3, 1},
        TableEndCase{"ModifiedHuffmanWhiteIsZero", 2, 160, 2, 1, 1, 16, 2, false, 1, 2, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
