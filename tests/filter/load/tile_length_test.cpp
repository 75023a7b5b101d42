// Tiled pages whose tiles reach below the page: the rows past the page's last row are not decoded,
// and each tile column still gets its own tile's rows. A tile length far beyond the page (a hostile
// file claims a billion rows a tile) must not make the load walk those rows.
#include <gtest/gtest.h>

#include "support/test_host.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

struct TileCase {
    const char* name;
    uint32_t compression;
    uint32_t tileLength;
    Bytes left;   // the tile of column 0
    Bytes right;  // the tile of column 1
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

// Rows of 16 grey pixels of value v, stored as they are or as one PackBits run each.
Bytes rawRows(int rows, uint8_t v) { return Bytes(size_t(rows) * 16, v); }
Bytes packedRows(int rows, uint8_t v) {
    Bytes out;
    for (int r = 0; r < rows; ++r) {
        out.push_back(0xF1);  // a run of 16
        out.push_back(v);
    }
    return out;
}
Bytes then(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TileLength : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileLength, EachColumnGetsItsOwnTilesRows) {
    const TileCase& c = GetParam();
    TiffBuilder b;
    b.page().image(32, 3).shorts(259, {c.compression}).shorts(322, {16}).longs(323, {c.tileLength}).strips({c.left, c.right});
    const testhost::Loaded loaded = testhost::loadBytes(std::string("tile_length_") + c.name + ".tif", b.bytes());
    ASSERT_EQ(loaded.result, 1);
    ASSERT_EQ(loaded.image.rows.size(), 3u);
    for (const auto& row : loaded.image.rows) {
        ASSERT_EQ(row.size(), 32u);
        EXPECT_EQ(row[0], 1);
        EXPECT_EQ(row[15], 1);
        EXPECT_EQ(row[16], 2);  // a padding row of the left tile (value 9) would show here
        EXPECT_EQ(row[31], 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, TileLength,
    ::testing::Values(
        // Tiles of 4 rows on a page of 3: the fourth row of each tile is padding.
        TileCase{"UncompressedPaddingRow", 1, 4, then(rawRows(3, 1), rawRows(1, 9)), then(rawRows(3, 2), rawRows(1, 9))},
        TileCase{"PackBitsPaddingRow", 32773, 4, then(packedRows(3, 1), packedRows(1, 9)),
                 then(packedRows(3, 2), packedRows(1, 9))},
        // A billion rows a tile, the data holding the page's three.
        TileCase{"UncompressedBillionRows", 1, 1000000000, rawRows(3, 1), rawRows(3, 2)},
        TileCase{"PackBitsBillionRows", 32773, 1000000000, packedRows(3, 1), packedRows(3, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
