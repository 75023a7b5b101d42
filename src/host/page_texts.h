// The ten descriptive texts of a page (artist, date and time, description, ...) as the save's
// CommentTable takes them: read from a TIFF page through fltComment, or given by the user.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pxtif/filter.h"

namespace pxhost {

// Each text is kept as the file stores it, its terminating zero counted in its length, and one
// more zero behind it: the directory writer stores an odd length rounded up to even.
struct PageTexts {
    std::array<std::string, commentKindCount> texts;
    CommentTable table{};
};

// Sets the text of one kind (0 to 9) to the given bytes, a terminating zero included.
void setPageText(PageTexts& texts, int32_t kind, const std::string& bytes);

// Every text page `page` of the TIFF file has; 1, or fltComment's result when it fails.
int32_t readPageTexts(const std::string& path, int32_t page, PageTexts& texts);

}  // namespace pxhost
