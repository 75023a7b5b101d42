// fltLoad under failing and short kernel calls, and on the corpus of files written by other
// software: every way out releases every block and closes the file exactly once.
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

void expectClean(const KrnAccount& before, const std::string& what) {
    const KrnAccount after = krnTestAccount();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks) << what << ": blocks left allocated";
    EXPECT_EQ(after.openHandles, before.openHandles) << what << ": file left open";
    EXPECT_EQ(after.badCloses, before.badCloses) << what << ": a handle closed twice";
}

// Small pages of every reader: a colour map, several strips, PackBits, Modified Huffman strips and
// stream, tiles.
std::vector<std::pair<std::string, Bytes>> sweepPages() {
    std::vector<std::pair<std::string, Bytes>> pages;
    {
        TiffBuilder b('M');
        std::vector<uint32_t> map(48, 0x1234);
        b.page().image(3, 4, 4, 1).shorts(262, {3}).shorts(320, map).shorts(278, {2}).strips({Bytes{1, 2, 3, 4}, Bytes{5, 6, 7, 8}});
        pages.emplace_back("palette_strips", b.bytes());
    }
    {
        TiffBuilder b;
        // PackBits rows of 4 bytes: a run of 4, then a literal of 4.
        b.page().image(4, 2, 8, 1).shorts(259, {32773}).strips({Bytes{0xFD, 9, 0x03, 1, 2, 3, 4}});
        pages.emplace_back("packbits", b.bytes());
    }
    {
        TiffBuilder b;
        // Modified Huffman, 8 pixels a row: white 8 (10011), padded; two strips of one row.
        b.page().image(8, 2, 1, 1).shorts(259, {2}).shorts(262, {0}).shorts(278, {1}).strips({Bytes{0x98}, Bytes{0x98}});
        pages.emplace_back("mh_strips", b.bytes());
        TiffBuilder one;
        one.page().image(8, 2, 1, 1).shorts(259, {2}).shorts(262, {0}).strips({Bytes{0x98, 0x98}});
        pages.emplace_back("mh_stream", one.bytes());
    }
    {
        TiffBuilder b;
        b.page().image(6, 3, 8, 1).shorts(322, {4}).shorts(323, {4}).strips({Bytes(16, 1), Bytes(16, 2)});
        pages.emplace_back("tiles", b.bytes());
    }
    return pages;
}

TEST(LoadFaults, EveryFailingKernelCallReleasesEverything) {
    for (const auto& [name, bytes] : sweepPages()) {
        const std::string path = testsupport::writeTempFile("sweep_" + name + ".tif", bytes);
        krnTestReset();
        ASSERT_EQ(testhost::loadFile(path).result, 1) << name;
        for (KrnCall kind : {KrnCall::alloc, KrnCall::read, KrnCall::seek, KrnCall::open}) {
            krnTestReset();
            testhost::loadFile(path);
            const int32_t calls = krnTestCallCount(kind);
            for (int32_t nth = 1; nth <= calls; ++nth) {
                for (bool fromThenOn : {false, true}) {
                    krnTestReset();
                    const KrnAccount before = krnTestAccount();
                    krnTestFailCall(kind, nth, fromThenOn);
                    testhost::loadFile(path);
                    krnTestReset();
                    expectClean(before, name + " call " + std::to_string(int(kind)) + "/" + std::to_string(nth));
                }
            }
        }
        for (int32_t limit : {0, 1, 3}) {
            krnTestReset();
            const KrnAccount before = krnTestAccount();
            krnTestShortTransfer(KrnCall::read, 1, limit, true);
            testhost::loadFile(path);
            krnTestReset();
            expectClean(before, name + " short reads");
        }
    }
}

TEST(LoadFaults, NoMemoryIsReportedAsSuch) {
    const auto pages = sweepPages();
    for (const auto& [name, bytes] : pages) {
        const std::string path = testsupport::writeTempFile("nomem_" + name + ".tif", bytes);
        krnTestReset();
        krnTestFailCall(KrnCall::alloc, 1, true);
        const int32_t result = testhost::loadFile(path).result;
        krnTestReset();
        // The walk's own allocations come first and fail the header; any later one is -1.
        EXPECT_TRUE(result == -1 || result == -9) << name << " " << result;
    }
}

// The first pages of every corpus file (a page past the last loads the last): a result code,
// never a crash, leak or open file, and never more rows than the bitmap has.
TEST(LoadCorpus, EveryPageOfEveryFileLoadsOrIsRefusedCleanly) {
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus not found";
    for (const char* folder : {"real", "malformed"}) {
        for (const std::string& path : testsupport::corpusFiles(folder)) {
            for (int32_t page = 1; page <= 4; ++page) {
                krnTestReset();
                const KrnAccount before = krnTestAccount();
                testhost::Loaded loaded;
                loaded.bitmap = testhost::blankBitmap(24);
                loaded.image.keepRows = false;  // a hostile file may claim a billion rows
                const int32_t result = testhost::loadInto(path, page, &loaded);
                expectClean(before, path + " page " + std::to_string(page));
                if (result == 1) {
                    EXPECT_LE(loaded.image.rowsSeen, std::max<int64_t>(loaded.bitmap.height, 0)) << path;
                }
            }
        }
    }
}

}  // namespace
