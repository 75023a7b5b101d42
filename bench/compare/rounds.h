// Runs a case: each side once to check it, then rounds in which the sides take turns, the order
// rotating from round to round so that none always runs on caches the other warmed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/bench_case.h"

namespace compare {

struct SideResult {
    std::vector<double> seconds;  // one a round
    int64_t peakBytes = 0;        // the most any run held beyond what was held before it
    double medianSeconds() const;
};

struct CaseResult {
    std::string name;
    Work work = Work::load;
    int64_t bytes = 0;
    SideResult ours, libtiffRead, libtiffMapped;
    bool hasMapped = false;
    bool ok = true;
    std::string failure;
};

CaseResult runCase(const BenchCase& c, int32_t rounds);

}  // namespace compare
