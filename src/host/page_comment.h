// Reading one text tag of a page through fltComment: first its length, then the text.
#pragma once

#include <cstdint>
#include <string>

namespace pxhost {

// The text of kind 0 to 9 of page `page`, up to its terminating zero: the length fltComment gave
// (above 0) with *text set, 0 when the page has no such text, or the filter's negative result.
// fltComment answers 1 for a file that is not TIFF: the caller asks the file's format first.
int32_t readPageComment(const std::string& path, int32_t kind, int32_t page, std::string* text);
// The same, with *bytes the text's bytes as stored, its terminating zero and anything after it.
int32_t readPageCommentBytes(const std::string& path, int32_t kind, int32_t page, std::string* bytes);

}  // namespace pxhost
