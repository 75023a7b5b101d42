// The fax hand-over: the records faxLoad gets from the directory and the bitmap, and its result
// passed back unchanged.
#include "load/fax_handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pxtif/kernel.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

// Value-initialises the record, so fields not set here are zero or null. The two tables are
// borrowed, not copied: the caller's arrays must outlive the directory.
TiffDirectory faxDirectory(int32_t compression, int32_t tileWidth, int32_t rowsPerStrip, uint32_t* offsets,
                           uint32_t* counts) {
    TiffDirectory directory{};
    directory.compression = compression;
    directory.photometric = 0;
    directory.fillOrder = 1;
    directory.tileWidth = tileWidth;
    directory.rowsPerStrip = rowsPerStrip;
    directory.stripOffsets = offsets;
    directory.stripByteCounts = counts;
    return directory;
}

// The members down to stripLayout are inputs, apart from the name; faxMode, faxOptions and
// stripRows are the values expected in the two records.
struct HandoverCase {
    const char* name;
    int32_t compression;
    uint32_t t4Options;
    uint32_t photometric;
    uint32_t fillOrder;
    uint32_t viewPerspective;
    int32_t rowsPerStrip;
    bool stripLayout;
    int32_t faxMode;
    uint32_t faxOptions;
    int32_t stripRows;
};

// Group 3 mode follows bit 0 of t4Options alone: 5 gives 67 as 1 does, while 4 gives 66 as 0 does.
// Group 4 stays at 68 even with that bit set. A rowsPerStrip of 0 becomes the bitmap's 40 rows in
// the strip layout but stays 0 for tiles.
TEST(FaxHandover, RecordsFollowTheDirectory) {
    const std::vector<HandoverCase> cases = {
        {"OneDimensional", 3, 0, 0, 1, 0, 16, true, 66, faxTopDownRows, 16},
        {"TwoDimensional", 3, 1, 0, 1, 0, 16, true, 67, faxTopDownRows, 16},
        {"AnyOddT4Options", 3, 5, 0, 1, 0, 16, true, 67, faxTopDownRows, 16},
        {"FillBitsOnly", 3, 4, 0, 1, 0, 16, true, 66, faxTopDownRows, 16},
        {"GroupFour", 4, 1, 0, 1, 0, 16, true, 68, faxTopDownRows, 16},
        {"ReversedBlackIsZeroBottomUp", 4, 0, 1, 2, 2, 16, true, 68, 12, 16},
        {"NoRowsPerStripIsOneStrip", 4, 0, 0, 1, 0, 0, true, 68, faxTopDownRows, 40},
        {"TilesKeepTheirLength", 4, 0, 0, 1, 0, 0, false, 68, faxTopDownRows, 0},
        {"TileLength", 4, 0, 0, 1, 0, 32, false, 68, faxTopDownRows, 32},
    };
    for (const HandoverCase& c : cases) {
        uint32_t offsets[] = {8, 0};
        uint32_t counts[] = {10, 0};
        TiffDirectory directory = faxDirectory(c.compression, 64, c.rowsPerStrip, offsets, counts);
        directory.t4Options = c.t4Options;
        directory.photometric = c.photometric;
        directory.fillOrder = c.fillOrder;
        directory.viewPerspective = c.viewPerspective;
        // The two resolutions differ so that a swap of the axes would show.
        directory.xResolution = 204;
        directory.yResolution = 98;
        HostBitmap bitmap{};
        bitmap.width = 64;
        bitmap.height = 40;
        FaxPageInfo page{};
        FaxStripInfo strips{};
        fillFaxRecords(&directory, &bitmap, c.stripLayout, &page, &strips);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page.faxMode, c.faxMode);
        EXPECT_EQ(page.faxOptions, c.faxOptions);
        EXPECT_EQ(page.width, 64);
        EXPECT_EQ(page.height, 40);
        EXPECT_EQ(page.one, 1);
        EXPECT_EQ(page.zero, 0);
        EXPECT_EQ(page.horizontalResolution, 204u);
        EXPECT_EQ(page.verticalResolution, 98u);
        EXPECT_EQ(strips.rowWidth, 64);
        EXPECT_EQ(strips.rowsPerStrip, c.stripRows);
        // These two compare addresses: the strip record must point at the directory's own tables,
        // not at copies.
        EXPECT_EQ(strips.stripOffsets, offsets);
        EXPECT_EQ(strips.stripByteCounts, counts);
    }
}

// What one load handed over, with the answer its row callback is to give. It must stay alive until
// the load returns, since the request holds only its address.
struct Delivery {
    int32_t rows = 0;
    int32_t answer = 1;
    std::vector<uint8_t> firstRow;
};

// Keeps the first row only, recognised by rows still being 0. Two bytes are one 16-pixel row, so a
// wider page would need more.
int32_t PXTIF_CALL takeRow(HostBitmap*, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    Delivery* delivery = reinterpret_cast<Delivery*>(userData);
    if (delivery->rows == 0) delivery->firstRow.assign(rows, rows + 2);
    delivery->rows += rowCount;
    return delivery->answer;
}

// A 16-pixel Group 4 page of two rows with pixels 0-3 black: H (white 0, black 4) V0, then V0 V0 V0,
// then EOFB.
const std::vector<uint8_t> twoRowsGroup4 = {0x26, 0xAF, 0xC0, 0x04, 0x00, 0x40};

TEST(FaxHandover, FaxLoadsResultComesBackUnchanged) {
    // Eight zero bytes come before the strip to put it at offset 8, where offsets[0] points. No
    // TIFF header is needed because the directory is built by hand.
    std::vector<uint8_t> file(8 + twoRowsGroup4.size(), 0);
    std::copy(twoRowsGroup4.begin(), twoRowsGroup4.end(), file.begin() + 8);
    const std::string path = testsupport::writeTempFile("handover.bin", file);
    // The answer 1 lets the load go on; 0, -3 and 9 end it, and each must come back as it was
    // given, neither turned into an error code nor into success.
    for (int32_t answer : {1, 0, -3, 9}) {
        uint32_t offsets[] = {8, 0};
        uint32_t counts[] = {uint32_t(twoRowsGroup4.size()), 0};
        TiffDirectory directory = faxDirectory(4, 16, 2, offsets, counts);
        HostBitmap bitmap{};
        bitmap.width = 16;
        bitmap.height = 2;
        bitmap.bytesPerLine = 4;
        Delivery delivery;
        delivery.answer = answer;
        LoadBlock request{};
        request.bitmap = &bitmap;
        request.rowCallback = takeRow;
        request.userData = reinterpret_cast<uintptr_t>(&delivery);
        const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
        ASSERT_GE(handle, 0);
        PageLoad page;
        // The page record repeats the request's bitmap, callback and user data, and must be filled
        // before completePageRecord is called on it.
        page.handle = handle;
        page.bitmap = &bitmap;
        page.rowCallback = request.rowCallback;
        page.userData = request.userData;
        page.directory = &directory;
        completePageRecord(&page);
        EXPECT_EQ(loadFaxPage(&request, page), answer);
        krnClose(handle);
        // An answer other than 1 stops the load after the first row, so the second is never
        // delivered.
        EXPECT_EQ(delivery.rows, answer == 1 ? 2 : 1);
        // Black pixels arrive as set bits, leftmost in the top bit: pixels 0-3 make 0xF0.
        EXPECT_EQ(delivery.firstRow, (std::vector<uint8_t>{0xF0, 0x00}));
    }
}

}  // namespace
