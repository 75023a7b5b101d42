// The --pages value of convert: all pages, one page, or a run of pages.
#pragma once

#include <cstdint>
#include <string>

struct PageRange {
    int32_t first = 1;
    int32_t last = 0;  // 0: to the last page
};

// "all", "N" or "N-M" with 1 <= N <= M; false for anything else.
bool parsePageRange(const std::string& text, PageRange* range);
