// How the readers answer pages whose data is damaged or that need a conversion, through fltLoad.
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using testhost::Loaded;
using testhost::loadBytes;
using testsupport::Bytes;
using testsupport::TiffBuilder;
using Rows = std::vector<std::vector<uint8_t>>;

// Two 12-bit pixels a row, low byte first: 0xA34 and 0xFFF, then 0x010 and 0x7F0.
const Bytes twelveBitRows = {0x34, 0x0A, 0xFF, 0x0F, 0x10, 0x00, 0xF0, 0x07};
const Rows reducedRows = {{0xA3, 0xFF}, {0x01, 0x7F}};

TEST(TwelveBitPages, UncompressedAndPackBitsAreDeliveredAtEightBits) {
    TiffBuilder raw;
    raw.page().image(2, 2, 12, 1).strips({twelveBitRows});
    TiffBuilder packed;
    Bytes coded = {0x03, 0x34, 0x0A, 0xFF, 0x0F, 0x03, 0x10, 0x00, 0xF0, 0x07};
    packed.page().image(2, 2, 12, 1).shorts(259, {32773}).strips({coded});
    for (const Bytes& file : {raw.bytes(), packed.bytes()}) {
        const Loaded loaded = loadBytes("twelve_bit.tif", file);
        ASSERT_EQ(loaded.result, 1);
        EXPECT_EQ(loaded.bitmap.bitsPerPixel, 8);
        EXPECT_EQ(loaded.bitmap.lowDepth, 1u);
        EXPECT_EQ(loaded.image.rows, reducedRows);
    }
}

TEST(TwelveBitPages, ReducedTilesLandAtTheirEightBitColumns) {
    // A page 3 pixels wide in tiles of 2 x 2: tile columns at pixels 0 and 2 of the 8-bit bitmap.
    TiffBuilder builder;
    const Bytes left = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};
    const Bytes right = {0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08};
    builder.page().image(3, 2, 12, 1).shorts(322, {2}).shorts(323, {2}).strips({left, right});
    const Loaded loaded = loadBytes("twelve_bit_tiles.tif", builder.bytes());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.image.rows, (Rows{{0x10, 0x20, 0x50}, {0x30, 0x40, 0x70}}));
}

// Modified Huffman rows of 8 pixels: white 8 is 10011, black 8 is white 0 (00110101) + 000101.
const Bytes whiteRow = {0x98};
const Bytes blackRow = {0x35, 0x14};
const Bytes badRow = {0x00, 0x00};

// White 2 (0111), then zero bits that match no code.
const Bytes brokenAfterTwo = {0x70, 0x00};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(MhPages, StripThatFailsToDecodeKeepsTheRowsAfterItInPlace) {
    // Strips of two rows: the second strip's first row is damaged. Decoded pixels are 1 for coded
    // black whatever the photometric; what the data does not give is the page's white (0 bits for
    // WhiteIsZero, 1 bits for BlackIsZero).
    struct Case {
        uint32_t photometric;
        Bytes first, second, third;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {0, joined({blackRow, blackRow}), joined({badRow, blackRow}), blackRow,
         Rows{{0xFF}, {0xFF}, {0x00}, {0x00}, {0xFF}}},
        {1, joined({whiteRow, whiteRow}), joined({brokenAfterTwo, blackRow}), whiteRow,
         Rows{{0x00}, {0x00}, {0x3F}, {0xFF}, {0x00}}},
    };
    for (const Case& c : cases) {
        TiffBuilder builder;
        builder.page().image(8, 5, 1, 1).shorts(259, {2}).shorts(262, {c.photometric}).shorts(278, {2}).strips(
            {c.first, c.second, c.third});
        const Loaded loaded = loadBytes("mh_bad_strip.tif", builder.bytes());
        ASSERT_EQ(loaded.result, 1);
        // Every row is handed over: the damaged strip as white rows, the last strip still last.
        EXPECT_EQ(loaded.image.rows, c.expected) << c.photometric;
    }
}

TEST(MhPages, StreamThatEndsLeavesTheRemainingRowsWhite) {
    // The page's one strip is the end of the file, so the stream ends with it.
    const Bytes strip = joined({blackRow, whiteRow, blackRow});
    for (uint32_t photometric : {0u, 1u}) {
        auto file = [&](uint32_t stripOffset) {
            TiffBuilder builder;
            builder.page().image(8, 6, 1, 1).shorts(259, {2}).shorts(262, {photometric});
            builder.longs(273, {stripOffset}).longs(279, {uint32_t(strip.size())}).trailer(strip);
            return builder.bytes();
        };
        const Loaded loaded = loadBytes("mh_short_stream.tif", file(uint32_t(file(0).size() - strip.size())));
        ASSERT_EQ(loaded.result, 1);
        const uint8_t blank = photometric == 0 ? 0x00 : 0xFF;
        EXPECT_EQ(loaded.image.rows, (Rows{{0xFF}, {0x00}, {0xFF}, {blank}, {blank}, {blank}})) << photometric;
    }
}

TEST(MhPages, HostStopEndsTheLoadWithItsValueAndReleasesEverything) {
    TiffBuilder builder;
    builder.page().image(8, 3, 1, 1).shorts(259, {2}).shorts(262, {0}).strips({Bytes{0x98, 0x98, 0x98}});
    const std::string path = testsupport::writeTempFile("mh_stop.tif", builder.bytes());
    const KrnAccount before = krnTestAccount();
    Loaded loaded;
    loaded.bitmap = testhost::blankBitmap(1);
    loaded.image.stopAtCall = 2;
    loaded.image.stopValue = 0;
    EXPECT_EQ(testhost::loadInto(path, 1, &loaded), 0);
    EXPECT_EQ(loaded.image.rows.size(), 2u);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
}

TEST(StripData, OffsetsAndCountsBeyondTheFileGiveShortRows) {
    // The second strip lies past the end of the file: nothing is read for its row, which is handed
    // over as the row buffer held it.
    TiffBuilder builder;
    builder.page().image(2, 2, 8, 1).shorts(278, {1}).strips({Bytes{1, 2}, Bytes{3, 4}});
    Bytes file = builder.bytes();
    const Loaded good = loadBytes("strips_good.tif", file);
    ASSERT_EQ(good.image.rows, (Rows{{1, 2}, {3, 4}}));
    TiffBuilder far;
    far.page().image(2, 2, 8, 1).shorts(278, {1}).longs(273, {8, 0x7FFFFFF0}).longs(279, {2, 0xFFFFFFF0});
    far.trailer(Bytes{1, 2});
    const Loaded loaded = loadBytes("strips_far.tif", far.bytes());
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.image.rows.size(), 2u);
    EXPECT_EQ(loaded.image.rows[1], loaded.image.rows[0]);
}

}  // namespace
