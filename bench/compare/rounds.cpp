/*
 * Runs the sides of a case and collects their times and peak memory. runCase goes through set-up,
 * one untimed run of each side, the output check and the timed rounds, and returns at the first
 * failure with its reason. Both kinds of run pass through runOnce, which resets a shared memory
 * account first, so runs must not overlap.
 */
#include "compare/rounds.h"

#include <algorithm>
#include <chrono>

#include "compare/heap_account.h"
#include "pxtif/testing/kernel_testing.h"

namespace compare {

namespace {

// Our side's memory is what the kernel account saw; libtiff's what the heap held, its reused
// strip and band buffers included, as ours are.
enum class Account { kernel, heap };

// Borrows from the case and from runCase's result, which both outlive it.
struct Contender {
    const std::function<Outcome()>* run;
    SideResult* result;
    Account account;
};

// Returns the baseline for peakOf to subtract. The heap account keeps its own, hence 0; with 1000
// kernel bytes live at the start and a peak of 5000, peakOf gives 4000.
int64_t startAccount(Account account) {
    if (account == Account::heap) {
        resetHeapPeak();
        return 0;
    }
    krnTestResetPeak();
    return krnTestAccount().liveBytes;
}

int64_t peakOf(Account account, int64_t start) {
    return account == Account::heap ? heapPeakGrowth() : krnTestAccount().peakBytes - start;
}

// One run, timed, its peak memory noted, its digest checked against the case's.
std::string runOnce(const Contender& side, std::optional<uint64_t>& expected, bool timed) {
    const int64_t start = startAccount(side.account);
    // The clock runs only around the call, leaving the memory accounting out of the time.
    const auto begin = std::chrono::steady_clock::now();
    const Outcome outcome = (*side.run)();
    const auto end = std::chrono::steady_clock::now();
    side.result->peakBytes = std::max(side.result->peakBytes, peakOf(side.account, start));
    if (!outcome.ok) return outcome.failure;
    // Without a digest known beforehand, the first successful run sets the one that later runs
    // must match.
    if (!expected) expected = outcome.digest;
    if (outcome.digest != *expected) return "its result differs from the other side's";
    if (timed) side.result->seconds.push_back(std::chrono::duration<double>(end - begin).count());
    return {};
}

}  // namespace

// Sorts a copy, so seconds stays in round order. An even count averages the middle two: 1, 2, 3
// and 10 give 2.5.
double SideResult::medianSeconds() const {
    if (seconds.empty()) return 0;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

CaseResult runCase(const BenchCase& c, int32_t rounds) {
    CaseResult result;
    result.name = c.name;
    result.work = c.work;
    result.bytes = c.bytes;
    result.hasMapped = static_cast<bool>(c.libtiffMapped);
    std::vector<Contender> sides = {{&c.ours, &result.ours, Account::kernel},
                                    {&c.libtiffRead, &result.libtiffRead, Account::heap}};
    if (result.hasMapped) sides.push_back({&c.libtiffMapped, &result.libtiffMapped, Account::heap});
    // In the same order as sides, since one index serves both.
    const char* names[] = {"ours", "libtiff (read)", "libtiff (mapped)"};

    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.failure = why;
        return result;
    };
    if (c.setUp) {
        if (const std::string why = c.setUp(); !why.empty()) return fail(why);
    }
    std::optional<uint64_t> expected = c.expected;
    std::vector<std::optional<uint64_t>> expectedOf(sides.size(), c.expected);
    const auto expectedFor = [&](size_t i) -> std::optional<uint64_t>& { return c.sidesRoundApart ? expectedOf[i] : expected; };
    // libtiff runs first, so that a failure of ours reads as ours to differ.
    for (size_t i = sides.size(); i-- > 0;) {
        if (const std::string why = runOnce(sides[i], expectedFor(i), false); !why.empty())
            return fail(std::string(names[i]) + ": " + why);
    }
    if (c.checkOutputs) {
        if (const std::string why = c.checkOutputs(); !why.empty()) return fail(why);
    }
    for (int32_t round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < sides.size(); ++k) {
            // With three sides, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
            const size_t i = (k + size_t(round)) % sides.size();
            if (const std::string why = runOnce(sides[i], expectedFor(i), true); !why.empty())
                return fail(std::string(names[i]) + " in round " + std::to_string(round + 1) + ": " + why);
        }
    }
    return result;
}

}  // namespace compare
