// Our side of every case: the filter's exports driven the way a host drives them.
#pragma once

#include <cstdint>
#include <string>

#include "compare/images.h"
#include "compare/outcome.h"

namespace compare {

// fltLoad of the first page at the page's own depth, every delivered row digested.
Outcome loadOurs(const std::string& path, int32_t bitsPerPixel);
// fltSave of the picture with the SaveBlock formatCode, rows copied from memory by the callbacks.
Outcome saveOurs(const std::string& path, const Image& image, int32_t formatCode);
// fltInfo of the page on a handle opened as the host opens it; the digest is the page's height
// times 65536 plus the page reached.
Outcome infoOurs(const std::string& path, int32_t page);

}  // namespace compare
