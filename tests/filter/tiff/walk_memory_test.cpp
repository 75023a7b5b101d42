// The thread's memory of fltComment's last walk: a walk that starts from it answers as a walk from
// the first page would, also when the file was appended to, cut short or replaced by another of the same
// size under it; and it is used at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pxtif/filter.h"
#include "support/test_host.h"
#include "support/tiff_test_files.h"
#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "tiff/walk_memory.h"

using namespace pxtif;

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

void forgetEveryWalk() {
    forgetWalk(walkMemory(WalkKind::comments));
    forgetWalk(walkMemory(WalkKind::hostPages));
}

// Page i (from 1) is i pixels wide and described as "page i", so that both name the page.
TiffBuilder pagesNamedByWidth(int pages) {
    TiffBuilder builder;
    for (int i = 1; i <= pages; ++i) {
        builder.page().image(static_cast<uint32_t>(i), 1).ascii(270, "page " + std::to_string(i));
        builder.strips({Bytes(static_cast<size_t>(i), 0)});
    }
    return builder;
}

struct Answer {
    int32_t result;
    int32_t width;
    int32_t describedPage;
    bool operator==(const Answer&) const = default;
};

int32_t PXTIF_CALL tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

// The page's description through fltComment: its length, and the page its text names.
Answer describe(const std::string& path, int32_t page) {
    char text[32] = {};
    CommentBlock request{};
    request.fileName = path.c_str();
    request.kind = 3;
    request.pageNumber = page;
    request.formatQuery = tiffFormat;
    request.textBuffer = text;
    request.textBufferSize = sizeof text - 1;
    const int32_t result = fltComment(&request);
    const int32_t named = std::strncmp(text, "page ", 5) == 0 ? std::atoi(text + 5) : 0;
    return {result, named, named};
}

// What a walk from the first page says, the memory set aside.
Answer describeAfresh(const std::string& path, int32_t page) {
    forgetEveryWalk();
    const Answer answer = describe(path, page);
    forgetEveryWalk();
    return answer;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// Every page and one past the end, in order and backwards, as a walk from the start answers, with
// the memory of the whole file in place.
void expectAnswersAsAfresh(const std::string& path, int32_t pages, const char* what) {
    std::vector<Answer> fresh;
    for (int32_t p = 1; p <= pages + 1; ++p) fresh.push_back(describeAfresh(path, p));
    describe(path, INT32_MAX);
    for (int32_t p = 1; p <= pages + 1; ++p) EXPECT_EQ(describe(path, p), fresh[static_cast<size_t>(p - 1)]) << what << " page " << p;
    for (int32_t p = pages + 1; p >= 1; --p) EXPECT_EQ(describe(path, p), fresh[static_cast<size_t>(p - 1)]) << what << " page " << p;
}

// The file is `before` while the thread walks all of it, then `after`: every page of `after`, asked
// for in order as hosts do, as a walk from the start answers. (A directory between the first and
// the one a walk starts from is not read again: a same-size file that differs only there, asked
// for a later page first, is the one case the checks do not find.)
void expectChangeFound(const std::string& path, const Bytes& before, const Bytes& after, int32_t pages, const char* what) {
    writeBytes(path, after);
    std::vector<Answer> fresh;
    for (int32_t p = 1; p <= pages + 1; ++p) fresh.push_back(describeAfresh(path, p));
    writeBytes(path, before);
    describe(path, INT32_MAX);
    writeBytes(path, after);
    for (int32_t p = 1; p <= pages + 1; ++p) EXPECT_EQ(describe(path, p), fresh[static_cast<size_t>(p - 1)]) << what << " page " << p;
    EXPECT_EQ(describe(path, INT32_MAX), describeAfresh(path, INT32_MAX)) << what;
}

// Where page `page` (from 0) keeps its link.
uint32_t link(const TiffBuilder& b, const Bytes& bytes, int page) {
    const uint32_t at = b.directoryOffset(page);
    return at + 2 + 12 * (bytes[at] | uint32_t{bytes[at + 1]} << 8);
}

class WalkMemoryTest : public tifftest::KernelAccounted {
protected:
    void SetUp() override {
        forgetEveryWalk();
        KernelAccounted::SetUp();
    }
    std::string path_ = testsupport::tempDirectory() + "/walk-memory.tif";
};

TEST_F(WalkMemoryTest, RemembersTheChainItWalked) {
    writeBytes(path_, pagesNamedByWidth(50).bytes());
    EXPECT_EQ(describe(path_, 50), (Answer{8, 50, 50}));
    EXPECT_EQ(rememberedPages(walkMemory(WalkKind::comments)), 50);
    EXPECT_FALSE(walkMemory(WalkKind::comments).chainEnded);
    EXPECT_EQ(describe(path_, 60), (Answer{8, 50, 50}));
    EXPECT_TRUE(walkMemory(WalkKind::comments).chainEnded);
    expectAnswersAsAfresh(path_, 50, "unchanged");
}

// Pages appended through fltSave, each one asked for as soon as it is in, and the whole file then.
TEST_F(WalkMemoryTest, AFileAppendedToGivesItsNewPages) {
    std::remove(path_.c_str());
    for (int32_t width = 1; width <= 12; ++width) {
        testhost::RowSource source;
        testhost::fillHostImage(&source, width, 2, 8, static_cast<uint32_t>(width));
        const std::string text = "page " + std::to_string(width);
        CommentTable comments{};
        comments.text[3] = text.c_str();
        comments.length[3] = static_cast<uint32_t>(text.size() + 1);
        SaveBlock request = testhost::saveRequest(&source, path_, 8, 1, &comments);
        request.flags = width == 1 ? 0 : saveFlagAppend;
        ASSERT_EQ(fltSave(&request), 1) << "page " << width;
        EXPECT_EQ(describe(path_, INT32_MAX).width, width);
        EXPECT_EQ(describe(path_, width).width, width);
    }
    expectAnswersAsAfresh(path_, 12, "appended");
}

TEST_F(WalkMemoryTest, AFileCutShortForgetsWhatItHad) {
    const TiffBuilder five = pagesNamedByWidth(5);
    // Cut inside the fourth directory: the chain ends before it.
    Bytes cut = five.bytes();
    cut.resize(five.directoryOffset(3) + 6);
    expectChangeFound(path_, five.bytes(), cut, 5, "cut short");
}

TEST_F(WalkMemoryTest, AnotherFileOfTheSameSizeGivesItsOwnPages) {
    const TiffBuilder five = pagesNamedByWidth(5);
    struct Change {
        const char* what;
        void (*apply)(const TiffBuilder&, Bytes&);
    };
    const Change changes[] = {
        // The first page links straight to the third: pages 2 to 4 are others now.
        {"a link skips a page",
         [](const TiffBuilder& b, Bytes& bytes) {
             const uint32_t third = b.directoryOffset(2);
             for (uint32_t i = 0; i < 4; ++i) bytes[link(b, bytes, 0) + i] = static_cast<uint8_t>(third >> (8 * i));
         }},
        // The fourth page's width is another: the same offsets, other entries.
        {"a page has another width", [](const TiffBuilder& b, Bytes& bytes) { bytes[b.directoryOffset(3) + 2 + 8] = 9; }},
        // The second page links back to the first: the chain ends after it.
        {"a link loops back",
         [](const TiffBuilder& b, Bytes& bytes) {
             const uint32_t first = b.directoryOffset(0);
             for (uint32_t i = 0; i < 4; ++i) bytes[link(b, bytes, 1) + i] = static_cast<uint8_t>(first >> (8 * i));
         }},
        // Another byte order: the same bytes mean other numbers.
        {"the other byte order", [](const TiffBuilder&, Bytes& bytes) { bytes = pagesNamedByWidth(5).bytes(); bytes[0] = bytes[1] = 'M'; }},
    };
    for (const Change& change : changes) {
        Bytes after = five.bytes();
        change.apply(five, after);
        ASSERT_EQ(after.size(), five.bytes().size());
        expectChangeFound(path_, five.bytes(), after, 5, change.what);
    }
}

// The host's remembering page walk answers as the exports' walk from the start, through appends
// (a longer file), cuts and other files of the same size.
TEST_F(WalkMemoryTest, ThePageWalkRemembersAsTheExportsWalk) {
    const auto walk = [&](bool remembering, int32_t page) {
        tifftest::OpenFile file(testsupport::readFileBytes(path_));
        TiffCursor cursor{};
        TiffDirectory directory{};
        int32_t described = 0;
        const WalkResult result = remembering ? walkToPageRemembering(file.handle(), &cursor, &directory, page, 1, &described)
                                              : walkToPage(file.handle(), &cursor, &directory, page, 1, &described);
        releaseStripTables(&directory);
        return Answer{static_cast<int32_t>(result), directory.width, described};
    };
    const TiffBuilder five = pagesNamedByWidth(5);
    Bytes cut = five.bytes();
    cut.resize(five.directoryOffset(3) + 6);
    Bytes other = five.bytes();
    other[five.directoryOffset(3) + 2 + 8] = 9;
    const Bytes six = pagesNamedByWidth(6).bytes();
    for (const Bytes* after : std::initializer_list<const Bytes*>{&cut, &other, &six}) {
        writeBytes(path_, five.bytes());
        walk(true, INT32_MAX);
        writeBytes(path_, *after);
        for (int32_t p = 1; p <= 7; ++p) EXPECT_EQ(walk(true, p), walk(false, p)) << "page " << p;
    }
}

}  // namespace
