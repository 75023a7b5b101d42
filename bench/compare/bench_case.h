// One benchmark case: the same work done by our side and by libtiff in each of its modes, and what
// must hold for the results to count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "compare/outcome.h"

namespace compare {

enum class Work { load, save, pageWalk };

struct BenchCase {
    std::string name;
    Work work = Work::load;
    int64_t bytes = 0;  // decoded page bytes, for MB/s
    std::function<Outcome()> ours;
    std::function<Outcome()> libtiffRead;
    std::function<Outcome()> libtiffMapped;  // empty where libtiff has one mode only (writing)
    // Run once before anything else (a save fixes libtiff's strip layout from ours); "" or why not.
    std::function<std::string()> setUp;
    // Run after the first run of every side (a save decodes both outputs); "" or what differs.
    std::function<std::string()> checkOutputs;
    // The digest every run must give; without it, every run must give the first run's.
    std::optional<uint64_t> expected;
    // The sides convert colours in different arithmetic and may differ by a level: each side's
    // runs must give that side's first result.
    bool sidesRoundApart = false;
};

}  // namespace compare
