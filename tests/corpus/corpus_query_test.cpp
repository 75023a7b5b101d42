// Every corpus file through the two queries, every page and one past, every comment kind: each
// call answers with a result code, releases what it took and closes what it opened.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"

namespace {

int32_t PXTIF_CALL tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = 3;
    return 1;
}

int32_t describe(int32_t handle, int32_t pageNumber, ImageInfo* info) {
    std::memset(info, 0, sizeof *info);
    InfoBlock request{};
    request.fileHandle = handle;
    request.info = info;
    request.pageNumber = pageNumber;
    return fltInfo(&request);
}

int32_t comment(const std::string& path, int32_t kind, int32_t pageNumber, char* buffer, uint32_t size) {
    CommentBlock request;
    std::memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.kind = kind;
    request.textBuffer = buffer;
    request.textBufferSize = size;
    request.pageNumber = pageNumber;
    request.formatQuery = tiffFormat;
    return fltComment(&request);
}

class CorpusQueries : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusQueries, AnswerEveryPageAndKind) {
    const std::vector<std::string> files = testsupport::corpusFiles(GetParam());
    if (files.empty()) GTEST_SKIP() << "corpus folder absent: " << PXTIF_CORPUS_DIR << "/" << GetParam();
    krnTestReset();
    const KrnAccount start = krnTestAccount();
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
        ASSERT_GE(handle, 0);
        // Pages are counted by asking for each in turn until one past the last is answered with the
        // last; a page the query refuses (result 0) does not end the count.
        ImageInfo info;
        int32_t pages = 0;
        for (int32_t page = 1; page <= 64; ++page) {
            const int32_t result = describe(handle, page, &info);
            EXPECT_TRUE(result == 1 || result == 0) << "page " << page << ": " << result;
            if (result != 1) continue;
            EXPECT_EQ(info.formatCode, 3);
            EXPECT_LE(info.describedPage, page);
            if (info.describedPage < page) break;
            pages = page;
        }
        krnClose(handle);

        static const std::set<int32_t> failures{0, -4, -7};
        char text[256];
        for (int32_t kind = 0; kind < 10; ++kind) {
            for (int32_t page = 1; page <= pages + 1; ++page) {
                const int32_t length = comment(path, kind, page, text, sizeof text);
                EXPECT_TRUE(length > 0 || failures.count(length)) << "kind " << kind << ", page " << page << ": " << length;
                // Asking for the length alone gives the same answer, unless the text itself could not be read.
                const int32_t alone = comment(path, kind, page, nullptr, 0);
                if (length >= 0) {
                    EXPECT_EQ(alone, length);
                }
            }
        }
        const KrnAccount now = krnTestAccount();
        EXPECT_EQ(now.liveBlocks, start.liveBlocks);
        EXPECT_EQ(now.openHandles, start.openHandles);
        EXPECT_EQ(now.badCloses, start.badCloses);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, CorpusQueries, ::testing::Values("real", "malformed"),
                         [](const auto& info) { return std::string(info.param); });

struct LoopCase {
    const char* file;
    int32_t pages;  // the directories before the chain comes back to one already reached
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.file; }

class CorpusLoops : public ::testing::TestWithParam<LoopCase> {};

// A chain that loops ends where it comes back: a page past it is answered with the last page
// before, after a handful of reads, whatever page is asked for. The walk reads every step from a
// window it filled before, so reads alone would not show a walk that went round the loop; the
// page it stopped at does, at once.
TEST_P(CorpusLoops, AnswerAtOnce) {
    const std::string dir = testsupport::corpusDirectory();
    if (dir.empty()) GTEST_SKIP() << "corpus folder absent: " << PXTIF_CORPUS_DIR;
    const std::string path = dir + "/malformed/" + GetParam().file;
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) GTEST_SKIP() << path << " absent";
    ImageInfo info;
    ASSERT_EQ(describe(handle, 1000, &info), 1);
    ASSERT_EQ(info.describedPage, GetParam().pages);
    krnTestReset();
    const int32_t result = describe(handle, INT32_MAX, &info);
    EXPECT_LT(krnTestCallCount(KrnCall::read), 100);
    krnClose(handle);
    EXPECT_TRUE(result == 1 || result == 0) << result;
    EXPECT_EQ(info.describedPage, GetParam().pages);

    krnTestReset();
    char text[64];
    const int32_t length = comment(path, 9, INT32_MAX, text, sizeof text);
    EXPECT_GE(length, 0);
    EXPECT_LT(krnTestCallCount(KrnCall::read), 200);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusLoops,
                         ::testing::Values(LoopCase{"test_ifd_loop_to_self.tif", 1},
                                           LoopCase{"test_ifd_loop_to_first.tif", 2},
                                           LoopCase{"test_ifd_loop_subifd.tif", 5}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
