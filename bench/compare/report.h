// The printed results: the machine the run was made on, one line per case, and a summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/rounds.h"

namespace compare {

// Processor, cores, load average and libtiff's version, at the start of a run.
void printMachine(int32_t rounds);
void printHeading();
void printCase(const CaseResult& result);
// Load average at the end, the cases below 1.0 and the failures; the program's exit status.
int printSummary(const std::vector<CaseResult>& results);

}  // namespace compare
