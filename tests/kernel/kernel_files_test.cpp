#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"

namespace {

class KernelFiles : public ::testing::Test {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

TEST_F(KernelFiles, ReadSeekAndCloseAccountForTheHandle) {
    const std::string path = testsupport::writeTempFile("kernel-read.bin", {1, 2, 3, 4, 5});
    const KrnAccount before = krnTestAccount();
    const int32_t h = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    ASSERT_GE(h, 0);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles + 1);
    EXPECT_EQ(krnSeek(h, 0, krnSeekEnd), 5);
    EXPECT_EQ(krnSeek(h, 1, krnSeekSet), 1);
    uint8_t buffer[8] = {};
    EXPECT_EQ(krnRead(h, buffer, 8), 4);  // fewer at the end of the file
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(krnRead(h, buffer, 8), 0);  // nothing left
    EXPECT_EQ(krnSeek(h, 0, krnSeekCurrent), 5);
    EXPECT_EQ(krnSeek(h, -10, krnSeekCurrent), -1);  // before the start
    EXPECT_EQ(krnSeek(h, 0, 7), -1);                 // no such origin
    // A move past what a signed 32-bit offset names fails and leaves the file where it was.
    EXPECT_EQ(krnSeek(h, 2, krnSeekSet), 2);
    EXPECT_EQ(krnSeek(h, INT32_MAX, krnSeekCurrent), -1);
    EXPECT_EQ(krnSeek(h, INT32_MAX, krnSeekEnd), -1);
    EXPECT_EQ(krnSeek(h, 0, krnSeekCurrent), 2);
    krnClose(h);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    krnClose(h);  // a second close is counted, not performed
    EXPECT_EQ(krnTestAccount().badCloses, before.badCloses + 1);
}

TEST_F(KernelFiles, CreateWriteAndReopenForAppending) {
    const std::string path = testsupport::tempDirectory() + "/kernel-write.bin";
    int32_t h = krnOpen(path.c_str(), krnOpenForCreating, krnModeWrite);
    ASSERT_GE(h, 0);
    EXPECT_EQ(krnWrite(h, "abcdef", 6), 6);
    krnClose(h);
    h = krnOpen(path.c_str(), krnOpenForAppending, krnModeWrite);
    ASSERT_GE(h, 0);
    // Writes land at the current position even on a handle opened for appending.
    EXPECT_EQ(krnSeek(h, 2, krnSeekSet), 2);
    EXPECT_EQ(krnWrite(h, "XY", 2), 2);
    krnClose(h);
    const testsupport::Bytes content = testsupport::readFileBytes(path);
    EXPECT_EQ(std::string(content.begin(), content.end()), "abXYef");
}

TEST_F(KernelFiles, RefusesWhatCannotBeOpenedOrRead) {
    EXPECT_LT(krnOpen(nullptr, krnOpenForReading, krnModeRead), 0);
    EXPECT_LT(krnOpen("/nonexistent/file.tif", krnOpenForReading, krnModeRead), 0);
    EXPECT_LT(krnOpen(testsupport::tempDirectory().c_str(), krnOpenForReading, krnModeRead), 0);
    uint8_t b;
    EXPECT_LT(krnRead(-1, &b, 1), 1);
    EXPECT_LT(krnWrite(-1, &b, 1), 1);
    EXPECT_EQ(krnSeek(-1, 0, krnSeekSet), -1);
}

TEST_F(KernelFiles, FaultPlanFailsTheNthCallOnceOrFromThenOn) {
    const std::string path = testsupport::writeTempFile("kernel-faults.bin", testsupport::Bytes(64, 7));
    const int32_t h = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    ASSERT_GE(h, 0);
    uint8_t buffer[16];
    krnTestReset();
    krnTestFailCall(KrnCall::read, 2, false);
    EXPECT_EQ(krnRead(h, buffer, 4), 4);
    EXPECT_EQ(krnRead(h, buffer, 4), -1);
    EXPECT_EQ(krnRead(h, buffer, 4), 4);
    krnTestReset();
    krnTestFailCall(KrnCall::seek, 1, true);
    EXPECT_EQ(krnSeek(h, 0, krnSeekSet), -1);
    EXPECT_EQ(krnSeek(h, 0, krnSeekSet), -1);
    krnTestReset();
    krnTestShortTransfer(KrnCall::read, 1, 3, false);
    EXPECT_EQ(krnSeek(h, 0, krnSeekSet), 0);
    EXPECT_EQ(krnRead(h, buffer, 8), 3);
    EXPECT_EQ(krnRead(h, buffer, 8), 8);
    EXPECT_EQ(krnTestCallCount(KrnCall::read), 2);
    krnTestReset();
    krnTestFailCall(KrnCall::alloc, 1, false);
    EXPECT_EQ(krnAlloc(16), nullptr);
    void* block = krnAlloc(16);
    EXPECT_NE(block, nullptr);
    krnFree(block);
    krnClose(h);
}

// Calls are counted without the plan's lock: from several threads at once every call still counts,
// and the n-th one across them all fails exactly once.
TEST_F(KernelFiles, FaultPlanCountsCallsFromEveryThread) {
    constexpr int threads = 4;
    constexpr int callsEach = 2000;
    krnTestFailCall(KrnCall::alloc, 3000, false);
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&failed] {
            for (int i = 0; i < callsEach; ++i) {
                void* block = krnAlloc(8);
                if (block == nullptr) ++failed;
                krnFree(block);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), threads * callsEach);
    EXPECT_EQ(failed.load(), 1);
}

// Per-thread records are counted apart from other blocks, since a platform may give every thread
// one at any time.
TEST_F(KernelFiles, BlocksAreCountedUntilFreed) {
    const KrnAccount before = krnTestAccount();
    void* a = krnAlloc(0);  // a zero-byte request still gets a block
    void* b = krnAllocEx(36, 1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(krnAlloc(-1), nullptr);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks + 1);
    EXPECT_EQ(krnTestAccount().liveThreadContexts, before.liveThreadContexts + 1);
    krnFree(a);
    krnFree(b);
    krnFree(nullptr);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    EXPECT_EQ(krnTestAccount().liveThreadContexts, before.liveThreadContexts);
    EXPECT_EQ(krnTestAccount().liveBytes, before.liveBytes);
}

}  // namespace

namespace {

// A file beyond the signed 32-bit range is refused as such, and a request to truncate it leaves it alone.
TEST(KernelLargeFiles, AreRefusedAndNeverEmptied) {
    const std::string path = testsupport::tempDirectory() + "/kernel-huge.bin";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const bool sized = ftruncate(fileno(file), off_t{3} << 30) == 0;  // sparse: costs no disk
    fclose(file);
    if (!sized) GTEST_SKIP() << "the temporary folder cannot hold a sparse 3 GiB file";
    for (const int32_t flags : {krnOpenForReading, krnOpenForAppending, krnOpenForCreating}) {
        EXPECT_EQ(krnOpen(path.c_str(), flags, krnModeWrite), krnFileTooLarge) << flags;
    }
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, off_t{3} << 30);
    unlink(path.c_str());
}

// A write that would end past the last offset a signed 32-bit number names fails whole; one that
// ends on it is made.
TEST(KernelLargeFiles, AWriteEndingPastTheLastOffsetFails) {
    const std::string path = testsupport::tempDirectory() + "/kernel-near-limit.bin";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const int32_t start = INT32_MAX - 4;
    const bool sized = ftruncate(fileno(file), off_t{start}) == 0;  // sparse: costs no disk
    fclose(file);
    if (!sized) GTEST_SKIP() << "the temporary folder cannot hold a sparse 2 GiB file";
    const int32_t h = krnOpen(path.c_str(), krnOpenForAppending, krnModeWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(krnSeek(h, start, krnSeekSet), start);
    EXPECT_EQ(krnWrite(h, "0123456789", 10), -1);
    EXPECT_EQ(krnSeek(h, 0, krnSeekCurrent), start);
    EXPECT_EQ(krnWrite(h, "0123", 4), 4);
    krnClose(h);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, off_t{INT32_MAX});
    unlink(path.c_str());
}

}  // namespace
