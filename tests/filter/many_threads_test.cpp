// Many threads saving and loading their own files at once, in every way of writing: each thread's
// pages must come back exactly as one thread alone gets them, with no block or handle left over.
// The TSan build runs it too, where any race between the threads' stream contexts would show.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/test_host.h"
#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"

namespace {

struct Way {
    int32_t formatCode;
    int32_t bits;
};

constexpr Way ways[] = {{1, 8}, {saveFormatLzw, 8}, {saveFormatLzw, 24}, {saveFormatModifiedHuffman, 1},
                        {saveFormatGroup3OneD, 1}, {saveFormatGroup3TwoD, 1}, {saveFormatGroup4, 1}, {1, 4}};

// Every way's page saved into one file of the thread's, then each page described and loaded: the
// rows of all pages, or an empty result when a call failed.
std::vector<std::vector<uint8_t>> saveAndLoad(const std::string& path) {
    std::vector<std::vector<uint8_t>> rows;
    for (size_t i = 0; i < std::size(ways); ++i) {
        testhost::RowSource host;
        if (ways[i].bits == 1) testhost::fillBilevelRuns(&host, 300, 40, 7);
        else testhost::fillHostImage(&host, 120, 30, ways[i].bits, 7);
        SaveBlock request = testhost::saveRequest(&host, path, ways[i].bits, ways[i].formatCode);
        if (i > 0) request.flags = saveFlagAppend;
        if (fltSave(&request) != 1) return {};
    }
    for (int32_t page = 1; page <= static_cast<int32_t>(std::size(ways)); ++page) {
        const testhost::Loaded loaded = testhost::loadFile(path, page, ways[page - 1].bits);
        if (loaded.result != 1) return {};
        rows.insert(rows.end(), loaded.image.rows.begin(), loaded.image.rows.end());
    }
    return rows;
}

TEST(ManyThreads, SaveAndLoadTheirOwnFilesAsOneThreadAlone) {
    constexpr int threads = 16;
    constexpr int rounds = 4;
    krnTestReset();
    const KrnAccount before = krnTestAccount();
    const std::string folder = testsupport::tempDirectory();
    const auto alone = saveAndLoad(folder + "/threads-alone.tif");
    ASSERT_FALSE(alone.empty());

    std::vector<int> matching(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &folder, &alone, &matching] {
            const std::string path = folder + "/threads-" + std::to_string(t) + ".tif";
            for (int round = 0; round < rounds; ++round) matching[t] += saveAndLoad(path) == alone ? 1 : 0;
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(matching[t], rounds) << "thread " << t;
    const KrnAccount after = krnTestAccount();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.openHandles, before.openHandles);
    EXPECT_EQ(after.badCloses, before.badCloses);
}

}  // namespace
