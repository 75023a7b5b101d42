// Converting many inputs (TIFF, PNG or PNM) into TIFF pages on several threads, each of which calls
// the filter's exports itself, as the toolkit's hosts do: one TIFF file per input in a folder, or
// every page appended into one file in input order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "page_save.h"
#include "page_range.h"

struct BatchSettings {
    std::vector<std::string> inputs;
    std::string output;          // a folder, or one TIFF file
    bool singleFile = false;     // output is one TIFF file
    bool toStandardOutput = false;
    int32_t formatCode = 0;      // 0: Group 4 for black-and-white pages, LZW for the others
    int32_t bits = 0;            // 0: the exact depth of each page
    PageRange pages;
    int threads = 1;
    bool progress = false;       // draw the progress bar
    bool strict = false;         // a page whose data ends early fails its input
    bool strip = false;          // leave out the pages' texts and resolution
};

struct BatchOutcome {
    int64_t files = 0;
    int64_t pages = 0;
    int64_t failedFiles = 0;
    double seconds = 0;
};

// Runs the whole batch; every failure is reported on a line of its own and the others go on.
BatchOutcome runBatch(const BatchSettings& settings);

// The output of an input in folder mode: FOLDER/NAME.tif.
std::string folderOutputOf(const std::string& folder, const std::string& input);
