// The reader of planar PackBits pages: every plane's strips (or tiles) are a code stream of their
// own, decoded a row at a time beside the others and interleaved into the page's row.
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// Decodes and hands over every row of a planar page (page.planar) of at most four planes of 8- or
// 16-bit samples, converted as chunky rows are. pxOk, the host's stop value, pxNoMemory,
// pxBadHeader (fewer strips than planes) or pxUnsupportedCompression (samples no reader
// interleaves, more than four planes).
int32_t readPackBitsPlanes(const PageLoad& page);

}  // namespace pxtif
