/*
 * Checks how a walk follows the chain of TIFF directories to a requested page or to the last one.
 * Each file gives its pages distinct widths and strip offsets, so the record left behind shows
 * which page the walk ended on. The chains end normally, loop back or hold a directory that does
 * not decode, and in full mode the count of live kernel blocks shows whether tables of passed
 * pages were released. walkToLastDirectory continues from the cursor and record that walkToPage
 * has filled.
 */
#include <gtest/gtest.h>

#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "support/tiff_test_files.h"

using namespace pxtif;

namespace {

using tifftest::Bytes;
using tifftest::OpenFile;
using testsupport::TiffBuilder;

// In header mode the strip tables stay null; full mode loads them, and the caller must then free
// them with releaseStripTables.
constexpr int32_t headerMode = 0;
constexpr int32_t fullMode = 1;

// Pages of widths 10, 20, 30, ... each with two strips whose offsets name the page.
TiffBuilder pagesOfWidths(char byteOrder, int pages) {
    TiffBuilder builder(byteOrder);
    for (int i = 1; i <= pages; ++i) {
        builder.page();
        // Page 2, for example, gets width 20 and strip offsets 2000 and 2001. With the byte counts
        // below this makes four entries per page, a number the link position in
        // WalkToLastDirectory depends on.
        builder.shorts(256, {uint32_t(10 * i)}).shorts(257, {4}).longs(273, {uint32_t(1000 * i), uint32_t(1000 * i + 1)});
        builder.longs(279, {40, 40});
    }
    // Directories in the last 64 bytes of a file are not followed.
    builder.trailer(Bytes(64, 0));
    // The last page is still open to changes: tests add an entry to it or link it back before they
    // take the bytes.
    return builder;
}

struct WalkCase {
    const char* name;
    int pages;
    int32_t pageNumber;
    int32_t describedPage;
    int loopFromLastTo;  // -1: the chain ends normally; else the last page links to this page (0-based)
};

class WalkToPage : public tifftest::KernelAccounted,
                   public ::testing::WithParamInterface<std::tuple<WalkCase, char, int32_t>> {};

TEST_P(WalkToPage, ReachesThePageOrTheLastOne) {
    const auto& [c, byteOrder, mode] = GetParam();
    TiffBuilder builder = pagesOfWidths(byteOrder, c.pages);
    if (c.loopFromLastTo >= 0) builder.linkToPage(c.loopFromLastTo);
    OpenFile file(builder.bytes());
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t described = 0;
    ASSERT_EQ(walkToPage(file.handle(), &cursor, &directory, c.pageNumber, mode, &described), WalkResult::described);
    EXPECT_EQ(described, c.describedPage);
    EXPECT_EQ(directory.width, 10 * c.describedPage);
    EXPECT_EQ(directory.fileSize, file.size());
    // The expected page counts from 1 and the builder's pages from 0. The cursor must name the
    // described page even when the walk looked beyond it.
    EXPECT_EQ(int32_t{cursor.directoryOffset}, int32_t(builder.directoryOffset(c.describedPage - 1)));
    if (mode == fullMode) {
        ASSERT_NE(directory.stripOffsets, nullptr);
        EXPECT_EQ(directory.stripOffsets[0], uint32_t(1000 * c.describedPage));
        EXPECT_EQ(krnTestAccount().liveBlocks, start_.liveBlocks + 2) << "only the reached page's tables";
    } else {
        EXPECT_EQ(directory.stripOffsets, nullptr);
    }
    releaseStripTables(&directory);
}

// The huge page numbers prove that a loop is noticed, not run round until the count is reached. In
// LoopToMiddleEndsTheChain page 4 links to index 1, which is page 2; that offset has been seen, so
// the walk ends on page 4.
const WalkCase walkCases[] = {
    {"PageZeroIsTheFirst", 3, 0, 1, -1},
    {"PageOneIsTheFirst", 3, 1, 1, -1},
    {"NegativePageIsTheFirst", 3, -4, 1, -1},
    {"SecondPage", 3, 2, 2, -1},
    {"LastPage", 3, 3, 3, -1},
    {"PastTheEndGivesTheLastPage", 3, 7, 3, -1},
    {"LoopToSelfEndsTheChain", 2, 9, 2, 1},
    {"LoopToFirstEndsTheChain", 3, 9, 3, 0},
    {"LoopToMiddleEndsTheChain", 4, 1000000, 4, 1},
    {"SinglePageLoopToSelf", 1, 0x7FFFFFFF, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, WalkToPage,
                         ::testing::Combine(::testing::ValuesIn(walkCases), ::testing::Values('I', 'M'),
                                            ::testing::Values(headerMode, fullMode)),
                         [](const auto& info) {
                             // Test names must be unique within a suite, so the mode is added to
                             // tell the two runs of a case apart.
                             return tifftest::caseInByteOrder(info) +
                                    (std::get<2>(info.param) ? "_full" : "_header");
                         });

class PageWalk : public tifftest::KernelAccounted {};

// The walk has to try page 3 before it knows that page 3 fails, so record, cursor and, in full
// mode, strip tables of page 2 must all survive the attempt.
TEST_F(PageWalk, PageThatDoesNotDecodeEndsTheWalkOnThePageBefore) {
    for (const int32_t mode : {headerMode, fullMode}) {
        TiffBuilder builder = pagesOfWidths('I', 3);
        // The third directory is reached but refuses to decode.
        builder.shorts(259, {6});
        OpenFile file(builder.bytes());
        TiffCursor cursor{};
        TiffDirectory directory{};
        int32_t described = 0;
        ASSERT_EQ(walkToPage(file.handle(), &cursor, &directory, 3, mode, &described), WalkResult::described);
        EXPECT_EQ(described, 2);
        EXPECT_EQ(directory.width, 20) << "the whole record of page 2, not a part of page 3";
        // Page 2 has no Compression entry, so 1 is the default; a 6 here would have leaked in from
        // page 3.
        EXPECT_EQ(directory.compression, 1);
        EXPECT_EQ(int32_t{cursor.directoryOffset}, int32_t(builder.directoryOffset(1)));
        if (mode == fullMode) {
            ASSERT_NE(directory.stripOffsets, nullptr);
            EXPECT_EQ(directory.stripOffsets[0], 2000u);
            EXPECT_EQ(directory.stripCount, 2);
        }
        releaseStripTables(&directory);
    }
}

TEST_F(PageWalk, UnreadableHeaderOrFirstDirectoryGivesZero) {
    TiffBuilder badFirst('M');
    badFirst.page().shorts(259, {6});
    for (const Bytes& bytes : {Bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, badFirst.bytes()}) {
        OpenFile file(bytes);
        TiffCursor cursor{};
        TiffDirectory directory{};
        // No walk can report page -5, so a write to described on failure would show.
        int32_t described = -5;
        EXPECT_EQ(walkToPage(file.handle(), &cursor, &directory, 1, fullMode, &described), WalkResult::notTiff);
        EXPECT_EQ(described, -5);
        EXPECT_EQ(directory.stripOffsets, nullptr);
    }
}

// A chain of empty directories (6 bytes each) from the header on; the last links to linkOfLast.
Bytes emptyDirectoryChain(int32_t count, uint32_t linkOfLast) {
    Bytes file{'I', 'I', 42, 0, 8, 0, 0, 0};
    file.reserve(8 + 6 * size_t(count) + 64);
    for (int32_t i = 0; i < count; ++i) {
        // A directory without entries is a 2-byte zero count and a 4-byte link, low byte first to
        // match the II mark. The first lies at 8 and links to 14, the next to 20, and so on.
        const uint32_t next = i + 1 < count ? uint32_t(8 + 6 * (i + 1)) : linkOfLast;
        const Bytes entry{0, 0, uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)};
        file.insert(file.end(), entry.begin(), entry.end());
    }
    file.resize(file.size() + 64, 0);  // the last links must lie below the size less 64
    return file;
}

// The loop closes only after 200000 directories. Comparing each offset with all earlier ones would
// take about 20 billion steps, so this also guards the speed of the lookup.
TEST_F(PageWalk, LongChainLoopingToTheFirstEnds) {
    constexpr int32_t pages = 200000;
    OpenFile file(emptyDirectoryChain(pages, 8));
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t described = 0;
    ASSERT_EQ(walkToPage(file.handle(), &cursor, &directory, 0x7FFFFFFF, headerMode, &described), WalkResult::described);
    EXPECT_EQ(described, pages);
}

// Running out of memory must not pass for the end of the chain: the walk reports noMemory although
// the pages before the failure decoded.
TEST_F(PageWalk, NoMemoryForALongChainGivesMinusOne) {
    OpenFile file(emptyDirectoryChain(100, 0));
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t described = 0;
    // Empty directories allocate nothing, so the first allocation is the record's growth.
    krnTestFailCall(KrnCall::alloc, 1, false);
    EXPECT_EQ(walkToPage(file.handle(), &cursor, &directory, 100, headerMode, &described), WalkResult::noMemory);
    EXPECT_EQ(directory.stripOffsets, nullptr);
}

struct LastCase {
    const char* name;
    int pages;
    int loopFromLastTo;
    int lastPage;  // 0-based page the walk must end on
    bool lastFailsToDecode;
};

class WalkToLastDirectory : public tifftest::KernelAccounted,
                            public ::testing::WithParamInterface<std::tuple<LastCase, char>> {};

TEST_P(WalkToLastDirectory, EndsOnTheLastDirectoryThatDecoded) {
    const auto& [c, byteOrder] = GetParam();
    TiffBuilder builder = pagesOfWidths(byteOrder, c.pages);
    if (c.lastFailsToDecode) builder.shorts(259, {6});
    if (c.loopFromLastTo >= 0) builder.linkToPage(c.loopFromLastTo);
    OpenFile file(builder.bytes());
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t described = 0;
    ASSERT_EQ(walkToPage(file.handle(), &cursor, &directory, 1, fullMode, &described), WalkResult::described);
    // The link follows the 2-byte count and four 12-byte entries, so it is expected 50 bytes
    // behind the start of the last decoded directory.
    int32_t linkPosition = 0;
    ASSERT_EQ(walkToLastDirectory(file.handle(), &cursor, &directory, fullMode, &linkPosition), WalkResult::described);
    EXPECT_EQ(directory.width, 10 * (c.lastPage + 1));
    // Each page that decodes has four entries.
    EXPECT_EQ(linkPosition, int32_t(builder.directoryOffset(c.lastPage) + 2 + 12 * 4));
    // Page 1's two tables were live before the second walk, so a total of two means they were
    // released when the last page's took their place.
    EXPECT_EQ(krnTestAccount().liveBlocks, start_.liveBlocks + 2);
    releaseStripTables(&directory);
}

const LastCase lastCases[] = {
    {"SinglePage", 1, -1, 0, false},
    {"ThreePages", 3, -1, 2, false},
    {"LoopToFirst", 3, 0, 2, false},
    {"LoopToSelf", 2, 1, 1, false},
    {"LastDoesNotDecode", 3, -1, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, WalkToLastDirectory,
                         ::testing::Combine(::testing::ValuesIn(lastCases), ::testing::Values('I', 'M')),
                         tifftest::caseInByteOrder<LastCase>);

}  // namespace
