/*
 * Numbers the kernel's calls by kind, makes chosen ones fail or transfer fewer bytes, and keeps
 * running totals of memory, handles and bitmap work. The krnTest functions install rules under the
 * plan's lock and raise planActive; callFails and transferLimit consult the rules only while it is
 * set. The totals are separate atomics that the note functions update whether or not a rule is
 * installed, and krnTestReset leaves them alone.
 */
#include "fault_plan.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace pxkrn {
namespace {

struct Rule {
    int32_t nth = 0;  // 0: no rule
    bool fromThenOn = false;
    int32_t maxBytes = -1;  // short transfers only
};

struct Plan {
    std::mutex lock;
    Rule failure[static_cast<int>(KrnCall::count)];
    // Kept apart from the failures, so that one kind of call can have a rule of each sort at once.
    Rule shortTransfer[static_cast<int>(KrnCall::count)];
    // Counted without the lock, so that a call costs one atomic add while no rule is installed.
    std::atomic<int32_t> calls[static_cast<int>(KrnCall::count)] = {};
    // Remembers which handles are open, so that closing one twice or closing an unknown one can be
    // told from a proper close.
    std::unordered_set<int32_t> openHandles;
};

Plan& plan() {
    // Built on first use, and only once even if several threads arrive together, so it is ready
    // however early the first kernel call comes.
    static Plan instance;
    return instance;
}

std::atomic<int64_t> liveBlocks{0};
std::atomic<int64_t> openHandleCount{0};
std::atomic<int64_t> badCloses{0};
std::atomic<int64_t> paletteUpdates{0};
std::atomic<int64_t> bitmapInits{0};
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> liveThreadContexts{0};
// Set while a test has rules installed.
std::atomic<bool> planActive{false};

bool ruleHits(const Rule& rule, int32_t call) {
    if (rule.nth <= 0) return false;
    // With nth = 3 the rule hits call 3 alone, or calls 3, 4, 5 and so on with fromThenOn.
    return rule.fromThenOn ? call >= rule.nth : call == rule.nth;
}

int index(KrnCall kind) { return static_cast<int>(kind); }

}  // namespace

bool callFails(KrnCall kind) {
    Plan& p = plan();
    // fetch_add returns the old count, so adding 1 numbers the calls from 1. Calls made before a
    // rule was installed count too: after two calls, a rule with nth = 3 hits the next one.
    const int32_t call = p.calls[index(kind)].fetch_add(1, std::memory_order_relaxed) + 1;
    if (!planActive.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(p.lock);
    return ruleHits(p.failure[index(kind)], call);
}

int32_t transferLimit(KrnCall kind, int32_t count) {
    if (!planActive.load(std::memory_order_relaxed)) return count;
    Plan& p = plan();
    std::lock_guard<std::mutex> guard(p.lock);
    const Rule& rule = p.shortTransfer[index(kind)];
    // Loads the count instead of adding to it, because callFails has already counted this
    // transfer; a second add would shift the numbering of later calls.
    if (!ruleHits(rule, p.calls[index(kind)].load(std::memory_order_relaxed))) return count;
    return rule.maxBytes < count ? rule.maxBytes : count;
}

void noteBlockAllocated(int64_t bytes) {
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    const int64_t now = liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, and the loop ends once another thread has stored a value at
    // least as high. If now is 300 and peak goes from 200 to 350 meanwhile, 350 stays.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// The size must be the one passed to noteBlockAllocated, or liveBytes drifts.
void noteBlockFreed(int64_t bytes) {
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

void noteThreadContextAllocated() { liveThreadContexts.fetch_add(1, std::memory_order_relaxed); }
void noteThreadContextFreed() { liveThreadContexts.fetch_sub(1, std::memory_order_relaxed); }

void noteHandleOpened(int32_t handle) {
    Plan& p = plan();
    std::lock_guard<std::mutex> guard(p.lock);
    p.openHandles.insert(handle);
    openHandleCount.fetch_add(1, std::memory_order_relaxed);
}

bool noteHandleClosed(int32_t handle) {
    Plan& p = plan();
    std::lock_guard<std::mutex> guard(p.lock);
    // A handle that is not in the set leaves openHandleCount unchanged, so bad closes cannot push
    // it below the number really open.
    if (p.openHandles.erase(handle) == 0) {
        badCloses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    openHandleCount.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void notePaletteUpdate() { paletteUpdates.fetch_add(1, std::memory_order_relaxed); }
void noteBitmapInit() { bitmapInits.fetch_add(1, std::memory_order_relaxed); }

}  // namespace pxkrn

using namespace pxkrn;

void PXTIF_CALL krnTestFailCall(KrnCall kind, int32_t nth, bool fromThenOn) {
    Plan& p = plan();
    std::lock_guard<std::mutex> guard(p.lock);
    // Replaces any earlier failure rule for this kind; nth = 0 takes it away. The call count runs
    // on, so nth is measured from the last reset.
    p.failure[index(kind)] = Rule{nth, fromThenOn, -1};
    planActive.store(true);
}

void PXTIF_CALL krnTestShortTransfer(KrnCall kind, int32_t nth, int32_t maxBytes, bool fromThenOn) {
    Plan& p = plan();
    std::lock_guard<std::mutex> guard(p.lock);
    p.shortTransfer[index(kind)] = Rule{nth, fromThenOn, maxBytes};
    planActive.store(true);
}

void PXTIF_CALL krnTestReset() {
    Plan& p = plan();
    std::lock_guard<std::mutex> guard(p.lock);
    for (int i = 0; i < index(KrnCall::count); ++i) {
        p.failure[i] = Rule{};
        p.shortTransfer[i] = Rule{};
        // Numbering starts again at 1, so the next rule's nth does not depend on calls made
        // earlier.
        p.calls[i].store(0, std::memory_order_relaxed);
    }
    planActive.store(false);
}

int32_t PXTIF_CALL krnTestCallCount(KrnCall kind) {
    Plan& p = plan();
    return p.calls[index(kind)].load(std::memory_order_relaxed);
}

void PXTIF_CALL krnTestReadAccount(KrnAccount* account) {
    *account = KrnAccount{liveBlocks.load(), openHandleCount.load(), badCloses.load(), paletteUpdates.load(),
                          bitmapInits.load(), liveBytes.load(),       peakBytes.load(), liveThreadContexts.load()};
}

// Restarts from the bytes still held, not from 0, since the peak can never be lower than what is
// live.
void PXTIF_CALL krnTestResetPeak() { peakBytes.store(liveBytes.load()); }
