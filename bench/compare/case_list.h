// The cases of a run: the benchmark's own pictures stored every way the filter reads and saves them,
// or the files named on the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compare/bench_case.h"
#include "compare/images.h"

namespace compare {

struct CaseList {
    std::vector<BenchCase> cases;
    std::vector<std::string> skipped;  // files and cases left out, with the reason
    std::vector<std::unique_ptr<Image>> pictures;  // what the save cases save, kept for the run
};

struct Sizes {
    int32_t photoWidth = 4000, photoHeight = 3000;
    int32_t pageWidth = a4Width, pageHeight = a4Height;  // of the bilevel pages
    int32_t pages = 10000;                               // of the page-walk file
};

// Writes the inputs into folder; only names containing `only` (when not empty) are made.
CaseList generatedCases(const std::string& folder, const Sizes& sizes, const std::string& only);
CaseList fileCases(const std::vector<std::string>& files, const std::string& only);

}  // namespace compare
