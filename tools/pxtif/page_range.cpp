/*
 * Parses a page range and changes *range only on success.
 */
#include "page_range.h"

#include "options.h"

bool parsePageRange(const std::string& text, PageRange* range) {
    if (text == "all") {
        *range = PageRange{};
        return true;
    }
    // The search skips the first character, so "-3" is read as a negative number and refused
    // below, while "2-7" splits at index 1.
    const size_t dash = text.find('-', 1);
    int32_t first = 0;
    int32_t last = 0;
    if (dash == std::string::npos) {
        if (!parseInt32(text, &first)) return false;
        last = first;
    } else if (!parseInt32(text.substr(0, dash), &first) || !parseInt32(text.substr(dash + 1), &last)) {
        return false;
    }
    if (first < 1 || last < first) return false;
    range->first = first;
    range->last = last;
    return true;
}
