// fltLoad hands Group 3, Group 4 and LZW pages to their loaders and returns what they return: the
// same page given to the loader directly (after the same set-up) gives the same result and rows.
#include <gtest/gtest.h>

#include "kernel_guards.h"
#include "load/fax_handover.h"
#include "load/page_setup.h"
#include "load/palette_setup.h"
#include "load/strip_fit.h"
#include "lzw/lzw_page_loader.h"
#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "support/load_files.h"

using namespace pxtif;

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

struct Direct {
    int32_t result;
    loadtest::CollectedImage image;
};

Direct loadDirectly(const std::string& path) {
    Direct direct{};
    HostBitmap bitmap = loadtest::blankBitmap(8);
    pxcommon::KrnFile file(path.c_str(), krnOpenForReading, krnModeRead);
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t page = 0;
    EXPECT_EQ(walkToPage(file.handle(), &cursor, &directory, 1, 1, &page), WalkResult::described);
    pxtif::PageGeometry geometry;
    EXPECT_EQ(pxtif::adjustPageForLoad(&directory, &geometry), 1);
    int32_t maxStripBytes = 0;
    pxtif::fitStripTables(&directory, directory.fileSize, &maxStripBytes);
    pxtif::setUpBitmap(&bitmap, directory);
    EXPECT_EQ(pxtif::setUpPalette(file.handle(), cursor.byteOrder, &directory, &bitmap), 1);
    pxtif::finishBitmapHeader(&bitmap, 8, directory.paletteColors);
    const auto userData = reinterpret_cast<uintptr_t>(&direct.image);
    if (directory.compression == 5) {
        direct.result = lzwLoadPage(file.handle(), &bitmap, loadtest::collectRows, &directory, geometry.rowBytes,
                                    maxStripBytes, userData);
    } else {
        LoadBlock request{path.c_str(), &bitmap, loadtest::collectRows, userData, {}, 1};
        direct.result = loadFaxPage(&request, file.handle(), &directory, true);
    }
    releaseStripTables(&directory);
    return direct;
}

TEST(LoadDispatch, FaxAndLzwPagesGoToTheirLoaders) {
    for (uint32_t compression : {3u, 4u, 5u}) {
        TiffBuilder builder;
        // A few rows of plain data; what the loader makes of it is its own business.
        builder.page().image(16, 4, compression == 5 ? 8 : 1, 1).shorts(259, {compression}).shorts(262, {0})
            .strips({Bytes{0x80, 0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x13, 0x37, 0x00}});
        const std::string path = testsupport::writeTempFile("dispatch.tif", builder.bytes());
        const loadtest::Loaded loaded = loadtest::loadFile(path);
        const Direct direct = loadDirectly(path);
        EXPECT_EQ(loaded.result, direct.result) << compression;
        EXPECT_EQ(loaded.image.rows, direct.image.rows) << compression;
    }
}

}  // namespace
