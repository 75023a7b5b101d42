// Every kernel call of a query made to fail in turn, once and from then on, and every read made
// short: each run must answer with a result code, give back every block, close what it opened
// exactly once, and never report success with other data than a run without faults.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "pxtif/filter.h"
#include "support/tiff_test_files.h"

using namespace pxtif;

namespace {

using tifftest::Bytes;
using tifftest::OpenFile;
using testsupport::TiffBuilder;

// Describes one disturbance of a run. The number nth starts at 1 and counts calls of that kind
// alone, so read #2 is the second read whatever seeks lie between.
struct Fault {
    KrnCall kind;
    int32_t nth;
    bool fromThenOn;
    int32_t shortTo;  // -1: the call fails; else a read moves at most this many bytes
};

std::string describe(const Fault& f) {
    // Indexed by the value of the KrnCall, so the names must stand in the order of that enum; a
    // kind added there needs its name here.
    static const char* names[] = {"alloc", "read", "write", "seek", "open"};
    return std::string(names[int(f.kind)]) + " #" + std::to_string(f.nth) + (f.fromThenOn ? " on" : " once") +
           (f.shortTo >= 0 ? " short to " + std::to_string(f.shortTo) : "");
}

void plan(const Fault& f) {
    // Call counts start again here, so that nth refers to the run that follows and a fault planned
    // before is gone.
    krnTestReset();
    if (f.shortTo >= 0) krnTestShortTransfer(f.kind, f.nth, f.shortTo, f.fromThenOn);
    else krnTestFailCall(f.kind, f.nth, f.fromThenOn);
}

// All faults for a run that made calls[kind] calls of each kind without faults.
std::vector<Fault> faultsFor(const int32_t (&calls)[int(KrnCall::count)]) {
    std::vector<Fault> faults;
    for (KrnCall kind : {KrnCall::alloc, KrnCall::read, KrnCall::seek, KrnCall::open}) {
        for (int32_t nth = 1; nth <= calls[int(kind)]; ++nth) {
            for (bool on : {false, true}) {
                faults.push_back({kind, nth, on, -1});
                if (kind == KrnCall::read)
                    for (int32_t to : {0, 1, 3}) faults.push_back({kind, nth, on, to});
            }
        }
    }
    return faults;
}

void countCalls(int32_t (&calls)[int(KrnCall::count)]) {
    for (int k = 0; k < int(KrnCall::count); ++k) calls[k] = krnTestCallCount(KrnCall(k));
}

// Files with out-of-line values, several pages, both byte orders and a loop.
std::vector<Bytes> sweepFiles() {
    TiffBuilder a('I');
    // The strip of 90 bytes matches the page, 10 * 3 pixels of 3 bytes. The resolution in
    // centimetres makes the decoder convert as well as read.
    a.page().shorts(256, {10}).shorts(257, {3}).shorts(258, {8, 8, 8}).shorts(277, {3}).rational(282, 118, 1);
    a.shorts(296, {3}).ascii(306, "2024:01:02 03:04:05").strips({Bytes(90, 1)});
    a.page().shorts(256, {20}).shorts(257, {2}).shorts(259, {5}).rational(283, 300, 1).ascii(315, "Ann");
    a.strips({Bytes(30, 4), Bytes(10, 5)});
    a.page().shorts(256, {30}).shorts(257, {1}).shorts(259, {32773}).ascii(305, "tool");
    // These tables are shorts that fit in the value field, so this page reaches its strip data
    // without the separate table reads that longer lists need.
    a.shorts(273, {200, 300}).shorts(279, {7, 8});
    a.trailer(Bytes(64, 0));

    TiffBuilder b('M');
    // Four longs of zero lie out of line as depths. Each counts as 8, giving 32 bits per pixel,
    // and the strips below hold the matching 7 * 7 * 4 = 196 bytes.
    b.page().longs(256, {7}).longs(257, {7}).outOfLine(258, 4, 4, Bytes(16, 0)).shorts(277, {4}).ascii(315, "Bo");
    b.strips({Bytes(100, 2), Bytes(96, 3)});
    // The link back to the first page closes the loop, so a walk to page 9 can't rely on the chain
    // to end by itself.
    b.page().longs(256, {9}).longs(257, {9}).shorts(259, {3}).ascii(306, "2025:05:05 05:05:05").linkToPage(0);
    b.strips({Bytes(20, 0)});
    b.trailer(Bytes(64, 0));
    return {a.bytes(), b.bytes()};
}

struct InfoRun {
    int32_t result;
    ImageInfo info;
};

InfoRun runInfo(int32_t handle, int32_t pageNumber) {
    InfoRun run{};
    // The structure is later compared with memcmp, which also looks at padding and at fields the
    // query leaves alone. Both runs must therefore start from the same bytes.
    std::memset(&run.info, 0, sizeof run.info);
    InfoBlock request{};
    request.fileHandle = handle;
    request.info = &run.info;
    request.pageNumber = pageNumber;
    run.result = fltInfo(&request);
    return run;
}

class FaultSweep : public tifftest::KernelAccounted {};

TEST_F(FaultSweep, InfoQuery) {
    int fileIndex = 0;
    for (const Bytes& bytes : sweepFiles()) {
        OpenFile file(bytes);
        ++fileIndex;
        // Page 9 lies beyond both files. The query still succeeds and reports in describedPage
        // which page it described.
        for (const int32_t pageNumber : {1, 2, 3, 9}) {
            SCOPED_TRACE("file " + std::to_string(fileIndex) + ", page " + std::to_string(pageNumber));
            krnTestReset();
            const InfoRun clean = runInfo(file.handle(), pageNumber);
            ASSERT_EQ(clean.result, 1);
            int32_t calls[int(KrnCall::count)];
            countCalls(calls);
            for (const Fault& fault : faultsFor(calls)) {
                SCOPED_TRACE(describe(fault));
                // Taken before each run and compared afterwards, since blocks from elsewhere may
                // be live; it is the difference that must be zero.
                const int64_t blocks = krnTestAccount().liveBlocks;
                plan(fault);
                const InfoRun run = runInfo(file.handle(), pageNumber);
                krnTestReset();
                EXPECT_EQ(krnTestAccount().liveBlocks, blocks);
                EXPECT_TRUE(run.result == 1 || run.result == 0 || run.result == -1) << run.result;
                // A fault while a link is read can end the chain early, and the query then
                // describes an earlier page with success. The data can be compared just when both
                // runs describe the same page.
                if (run.result == 1 && run.info.describedPage == clean.info.describedPage) {
                    EXPECT_EQ(std::memcmp(&run.info, &clean.info, sizeof run.info), 0) << "success with other data";
                }
                if (run.result == 1) {
                    // A fault may shorten the walk but never carry it further than the clean run.
                    EXPECT_LE(run.info.describedPage, clean.info.describedPage);
                }
            }
        }
    }
}

// The full-mode walk that the load uses: strip tables of every page reached, kept or released.
TEST_F(FaultSweep, FullPageWalk) {
    int fileIndex = 0;
    for (const Bytes& bytes : sweepFiles()) {
        OpenFile file(bytes);
        ++fileIndex;
        for (const int32_t pageNumber : {1, 2, 9}) {
            SCOPED_TRACE("file " + std::to_string(fileIndex) + ", page " + std::to_string(pageNumber));
            krnTestReset();
            TiffCursor cursor{};
            TiffDirectory clean{};
            int32_t cleanPage = 0;
            ASSERT_EQ(walkToPage(file.handle(), &cursor, &clean, pageNumber, 1, &cleanPage), WalkResult::described);
            ASSERT_NE(clean.stripOffsets, nullptr);
            // Copied now because the table is given back on the next line. The width can still be
            // read from the structure later.
            const uint32_t cleanFirstOffset = clean.stripOffsets[0];
            releaseStripTables(&clean);
            int32_t calls[int(KrnCall::count)];
            countCalls(calls);
            for (const Fault& fault : faultsFor(calls)) {
                SCOPED_TRACE(describe(fault));
                const int64_t blocks = krnTestAccount().liveBlocks;
                TiffDirectory directory{};
                int32_t page = 0;
                plan(fault);
                // The cursor still holds what the run before left in it, so the walk has to set it
                // up from the header by itself.
                const WalkResult result = walkToPage(file.handle(), &cursor, &directory, pageNumber, 1, &page);
                krnTestReset();
                EXPECT_NE(result, WalkResult::linkOutOfRange) << static_cast<int>(result);
                if (result == WalkResult::described) {
                    // These two checks stop the test on failure, as the table is read just below.
                    ASSERT_NE(directory.stripOffsets, nullptr);
                    ASSERT_NE(directory.stripByteCounts, nullptr);
                    if (page == cleanPage) {
                        EXPECT_EQ(directory.stripOffsets[0], cleanFirstOffset);
                        EXPECT_EQ(directory.width, clean.width);
                    }
                } else {
                    // After a failure no table may be left behind, neither from the page that
                    // failed nor from one passed on the way.
                    EXPECT_EQ(directory.stripOffsets, nullptr);
                    EXPECT_EQ(directory.stripByteCounts, nullptr);
                }
                // Called after failed walks too, so it has to accept a directory without tables.
                releaseStripTables(&directory);
                EXPECT_EQ(krnTestAccount().liveBlocks, blocks);
            }
        }
    }
}

// Gives the same answer for each file and makes no kernel call, so the counted calls and the
// planned faults belong to the comment query itself.
int32_t PXTIF_CALL tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = 3;
    return 1;
}

struct CommentRun {
    int32_t result;
    std::string text;
};

CommentRun runComment(const std::string& path, int32_t kind, int32_t pageNumber) {
    // The buffer is filled with a visible character, and later all 32 bytes are compared, so text
    // written beyond its proper end shows up as well.
    CommentRun run{0, std::string(32, '#')};
    CommentBlock request;
    std::memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.kind = kind;
    request.textBuffer = run.text.data();
    request.textBufferSize = uint32_t(run.text.size());
    request.pageNumber = pageNumber;
    request.formatQuery = tiffFormat;
    run.result = fltComment(&request);
    return run;
}

TEST_F(FaultSweep, CommentQuery) {
    int fileIndex = 0;
    for (const Bytes& bytes : sweepFiles()) {
        // This query takes a path and opens the file itself. Failing opens and the closing of the
        // handle are therefore part of what is tested, unlike in the two sweeps above.
        const std::string path = tifftest::writeFile(bytes);
        ++fileIndex;
        for (const int32_t kind : {0, 2, 9}) {
            for (const int32_t pageNumber : {1, 2, 9}) {
                SCOPED_TRACE("file " + std::to_string(fileIndex) + ", kind " + std::to_string(kind) + ", page " +
                             std::to_string(pageNumber));
                krnTestReset();
                const CommentRun clean = runComment(path, kind, pageNumber);
                // Zero is allowed, since not each page has a comment of each kind; the text is
                // compared later just for results above zero.
                ASSERT_GE(clean.result, 0);
                int32_t calls[int(KrnCall::count)];
                countCalls(calls);
                for (const Fault& fault : faultsFor(calls)) {
                    SCOPED_TRACE(describe(fault));
                    const KrnAccount before = krnTestAccount();
                    plan(fault);
                    const CommentRun run = runComment(path, kind, pageNumber);
                    krnTestReset();
                    const KrnAccount after = krnTestAccount();
                    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
                    EXPECT_EQ(after.openHandles, before.openHandles) << "the file was not closed";
                    EXPECT_EQ(after.badCloses, before.badCloses) << "the file was closed twice";
                    static const std::set<int32_t> failures{0, -1, -4, -7, -10};
                    // A positive result other than the clean one is refused: a fault may turn the
                    // answer into one of these codes but not into a different success.
                    EXPECT_TRUE(run.result == clean.result || failures.count(run.result)) << run.result;
                    if (run.result == clean.result && clean.result > 0) {
                        EXPECT_EQ(run.text, clean.text) << "success with other text";
                    }
                }
            }
        }
    }
}

}  // namespace
