/*
 * Tests the set of directory offsets that detects loops in a chain. visitedAdd answers 1 for a new
 * offset, 0 for one already held and -1 when the table cannot grow; a small inline table serves
 * until a kernel block is needed.
 */
#include <gtest/gtest.h>

#include "tiff/visited_directories.h"
#include "support/tiff_test_files.h"

using namespace pxtif;

namespace {

class VisitedDirectoriesTest : public tifftest::KernelAccounted {};

TEST_F(VisitedDirectoriesTest, RemembersEveryOffsetOnce) {
    VisitedDirectories visited;
    EXPECT_FALSE(visitedContains(visited, 8));
    EXPECT_EQ(visitedAdd(&visited, 8), 1);
    EXPECT_EQ(visitedAdd(&visited, 8), 0);
    EXPECT_TRUE(visitedContains(visited, 8));
    EXPECT_FALSE(visitedContains(visited, 0));  // the free-slot marker is never taken for offset 0 or -1
    EXPECT_FALSE(visitedContains(visited, -1));
    EXPECT_EQ(visitedAdd(&visited, 0x7FFFFFFF), 1);
    EXPECT_TRUE(visitedContains(visited, 0x7FFFFFFF));
}

TEST_F(VisitedDirectoriesTest, GrowsThroughTheKernelForLongChains) {
    const int64_t blocksBefore = krnTestAccount().liveBlocks;
    {
        VisitedDirectories visited;
        // Offsets spaced like directories of equal size, where weak hashing would cluster.
        constexpr int32_t count = 1000000;
        // Indexes i and i + 500000 give neighbouring offsets, such as 8 and 9, so all million
        // differ. The largest is 2047995913, which still fits an int32_t.
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(visitedAdd(&visited, 8 + 4096 * (i % 500000) + i / 500000), 1);
        for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(visitedContains(visited, 8 + 4096 * (i % 500000) + i / 500000));
        // The offsets run 8, 9, 4104, 4105 and on, so 12 was never added.
        EXPECT_FALSE(visitedContains(visited, 12));
        EXPECT_EQ(krnTestAccount().liveBlocks, blocksBefore + 1) << "one table at a time";
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, blocksBefore);
}

TEST_F(VisitedDirectoriesTest, FailedGrowthKeepsWhatWasHeld) {
    VisitedDirectories visited;
    int32_t added = 0;
    krnTestFailCall(KrnCall::alloc, 1, true);
    int32_t result = 1;
    while (result == 1) result = visitedAdd(&visited, 16 + 2 * added++);
    EXPECT_EQ(result, -1);
    // The loop also counts the call that failed, hence the minus one here and in the checks below.
    EXPECT_EQ(added - 1, VisitedDirectories::inlineSlots / 2) << "the inline table holds half its slots";
    for (int32_t i = 0; i + 1 < added; ++i) EXPECT_TRUE(visitedContains(visited, 16 + 2 * i));
    EXPECT_FALSE(visitedContains(visited, 16 + 2 * (added - 1)));
}

}  // namespace
