#include <gtest/gtest.h>

#include <thread>

#include "frame/stream_context.h"
#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;

namespace {

TEST(StreamContext, EachThreadHasItsOwnContextReleasedWhenTheThreadEnds) {
    ThreadStreamContext* mine = currentStreamContext();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(currentStreamContext(), mine);  // fetched afresh, still the same record

    const int64_t before = krnTestAccount().liveThreadContexts;
    ThreadStreamContext* theirs = nullptr;
    std::thread worker([&] {
        // A thread that started after the module attached without a thread-attach call gets its
        // context on first use.
        theirs = currentStreamContext();
        theirs->runLength = 77;
    });
    worker.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(krnTestAccount().liveThreadContexts, before);  // released at thread exit
}

TEST(StreamContext, ThreadsKeepSeparateState) {
    constexpr int threads = 4;
    bool separate[threads] = {};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &separate] {
            for (int round = 0; round < 1000; ++round) {
                ThreadStreamContext* context = currentStreamContext();
                context->runLength = t * 1000 + round;
                context->outBitOffset = t;
                if (currentStreamContext()->runLength != t * 1000 + round) return;
            }
            separate[t] = currentStreamContext()->outBitOffset == t;
        });
    }
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t) EXPECT_TRUE(separate[t]) << "thread " << t;
}

// A context that cannot be had on first use is no context, and the next use tries again.
TEST(StreamContext, FirstUseWithoutMemoryGivesNoContextAndTheNextUseOne) {
    const int64_t before = krnTestAccount().liveThreadContexts;
    std::thread worker([] {
        DllMain(nullptr, DLL_THREAD_DETACH, nullptr);  // start without a context, whatever thread attach gave
        krnTestReset();
        krnTestFailCall(KrnCall::allocEx, 1, false);
        EXPECT_EQ(currentStreamContext(), nullptr);
        EXPECT_NE(currentStreamContext(), nullptr);
        krnTestReset();
    });
    worker.join();
    EXPECT_EQ(krnTestAccount().liveThreadContexts, before);
}

struct EntryCase {
    uint32_t reason;
    int32_t result;
    int64_t blockChange;
    bool contextAllocationFails = false;
};

class ModuleEntry : public ::testing::TestWithParam<EntryCase> {};

// Runs on a thread of its own, so that attaching and detaching never touches the test thread's context.
TEST_P(ModuleEntry, ReasonsActOnTheCallingThreadOnly) {
    const EntryCase c = GetParam();
    int32_t result = 0;
    int64_t change = 0;
    std::thread worker([&] {
        DllMain(nullptr, DLL_THREAD_DETACH, nullptr);  // start without a context
        const int64_t before = krnTestAccount().liveThreadContexts;
        krnTestReset();
        if (c.contextAllocationFails) krnTestFailCall(KrnCall::allocEx, 1, true);
        result = DllMain(nullptr, c.reason, nullptr);
        krnTestReset();
        change = krnTestAccount().liveThreadContexts - before;
        DllMain(nullptr, DLL_THREAD_DETACH, nullptr);
    });
    worker.join();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(change, c.blockChange);
}

INSTANTIATE_TEST_SUITE_P(Reasons, ModuleEntry,
                         ::testing::Values(EntryCase{DLL_THREAD_ATTACH, 1, 1},
                                           // A thread whose context cannot be had is refused.
                                           EntryCase{DLL_THREAD_ATTACH, 0, 0, true},
                                           // Detaching a thread that has no context frees null.
                                           EntryCase{DLL_THREAD_DETACH, 1, 0},
                                           // Reasons outside 0 to 3 change nothing.
                                           EntryCase{4, 1, 0}, EntryCase{0xFFFFFFFF, 1, 0}),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                             return "Reason" + std::to_string(info.param.reason) +
                                    (info.param.contextAllocationFails ? "WithoutMemory" : "");
                         });

}  // namespace
