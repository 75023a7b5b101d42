// The page walk reads directories through a window of the file. Whatever the layout (directories
// and their values across the window's edges, links that go backwards, a directory larger than the
// window), every page must decode as it does when each span is read straight from the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tiff/directory_chain.h"
#include "tiff/directory_decoder.h"
#include "tiff/directory_reader.h"
#include "tiff/header_reader.h"
#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "support/tiff_test_files.h"

using namespace pxtif;

namespace {

using tifftest::Bytes;
using tifftest::OpenFile;
using testsupport::TiffBuilder;

constexpr int32_t fullMode = 1;

struct Layout {
    const char* name;
    int pages;
    std::vector<uint32_t> stripBytes;  // strip data before each directory, taken in turn
    int extraEntries;                  // unknown entries in every directory
    bool backwards;                    // the header names the last directory, each links to the one before
};

void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

Bytes buildFile(const Layout& c, char byteOrder) {
    TiffBuilder b(byteOrder);
    for (int i = 0; i < c.pages; ++i) {
        b.page().shorts(256, {uint32_t(10 + i)}).shorts(257, {uint32_t(3 + i % 5)}).shorts(258, {8, 8, 8});
        b.shorts(277, {3}).rational(282, uint32_t(72 + i), 1).rational(283, uint32_t(300 + 7 * i), 2);
        for (int e = 0; e < c.extraEntries; ++e) b.rawEntry(uint16_t(40000 + e), testsupport::tShort, 1, uint32_t(e));
        const uint32_t bytes = c.stripBytes[size_t(i) % c.stripBytes.size()];
        b.strips({Bytes(bytes / 2, uint8_t(i)), Bytes(bytes - bytes / 2, uint8_t(i + 1))});
        if (c.backwards) {
            if (i == 0) b.linkTo(0);
            else b.linkToPage(i - 1);
        }
    }
    b.trailer(Bytes(64, 0));
    if (c.backwards) b.firstDirectoryAt(int32_t(b.directoryOffset(c.pages - 1)));
    return b.bytes();
}

struct Described {
    int32_t width = 0, height = 0, bitsPerPixel = 0;
    uint32_t xResolution = 0, yResolution = 0;
    std::vector<uint32_t> offsets, counts;
    bool operator==(const Described&) const = default;
};

Described describe(TiffDirectory* d) {
    Described out{d->width, d->height, d->bitsPerPixel, d->xResolution, d->yResolution, {}, {}};
    for (int32_t i = 0; i < d->stripCount; ++i) {
        out.offsets.push_back(d->stripOffsets[i]);
        out.counts.push_back(d->stripByteCounts[i]);
    }
    releaseStripTables(d);
    return out;
}

// Every page as decoding straight from the file, one seek and one read a span, gives it.
std::vector<Described> straightPages(const OpenFile& file) {
    std::vector<Described> pages;
    TiffCursor cursor{};
    krnSeek(file.handle(), 0, krnSeekSet);
    if (!readHeader(file.handle(), &cursor)) return pages;
    for (;;) {
        TiffDirectory d{};
        d.fileSize = file.size();
        if (!decodeDirectory(file.handle(), &cursor, &d, fullMode)) break;
        pages.push_back(describe(&d));
        if (!nextDirectory(file.handle(), &cursor, file.size())) break;
    }
    return pages;
}

class DirectoryWindow : public tifftest::KernelAccounted,
                        public ::testing::WithParamInterface<std::tuple<Layout, char>> {};

TEST_P(DirectoryWindow, EveryPageDecodesAsReadStraight) {
    const auto& [c, byteOrder] = GetParam();
    OpenFile file(buildFile(c, byteOrder));
    const std::vector<Described> expected = straightPages(file);
    ASSERT_EQ(expected.size(), size_t(c.pages));
    for (int32_t page = 1; page <= c.pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        TiffCursor cursor{};
        TiffDirectory d{};
        int32_t described = 0;
        ASSERT_EQ(walkToPage(file.handle(), &cursor, &d, page, fullMode, &described), WalkResult::described);
        EXPECT_EQ(described, page);
        EXPECT_EQ(describe(&d), expected[size_t(page - 1)]);
    }
    TiffCursor cursor{};
    TiffDirectory d{};
    int32_t described = 0;
    ASSERT_EQ(walkToPage(file.handle(), &cursor, &d, 1, fullMode, &described), WalkResult::described);
    int32_t linkPosition = 0;
    ASSERT_EQ(walkToLastDirectory(file.handle(), &cursor, &d, fullMode, &linkPosition), WalkResult::described);
    EXPECT_EQ(describe(&d), expected.back());
    EXPECT_EQ(uint32_t(linkPosition), uint32_t(cursor.directoryOffset) + 2 + 12 * uint32_t(directoryEntryCount(cursor)));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectoryWindow,
    ::testing::Combine(
        ::testing::Values(
            Layout{"CloseTogether", 40, {6}, 0, false},
            // Strip data of about a window between directories: values and entries fall across its edges.
            Layout{"AcrossTheWindowEdges", 12, {directoryWindowBytes - 37, 5, directoryWindowBytes + 301, 999}, 3, false},
            Layout{"LinksBackwards", 12, {directoryWindowBytes / 3, 17}, 0, true},
            // Directories of more bytes than the window holds are read straight into a block.
            Layout{"DirectoriesLargerThanTheWindow", 3, {100}, directoryWindowBytes / 12 + 10, false},
            Layout{"LargeDirectoriesBackwards", 3, {100}, directoryWindowBytes / 12 - 5, true}),
        ::testing::Values('I', 'M')),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 'I' ? "_II" : "_MM");
    });

}  // namespace
