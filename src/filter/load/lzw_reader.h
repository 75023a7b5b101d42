// The reader of LZW pages (compression 5): the codes of each strip or tile decoded, the horizontal
// predictor undone, the rows converted as every reader converts them.
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// Decodes the page strip by strip (or tile by tile) and hands its rows over as the band layout
// asks, with the geometry of the page record (a 12-bit page has two bytes per pixel in page.rowBytes
// and page.reduce12 set; planar and CMYK pages are told by the record too). Rows that no
// strip or tile of the table holds, or that lie past the end of a strip's data, come as zeros.
// Result: pxOk, the host's stop value, pxNoMemory, pxBadHeader (tiles without rows or width),
// pxUnsupportedCompression (planar samples other than 8 bits in at most four planes),
// pxUnsupportedDepth (no row size).
int32_t readLzwPage(const PageLoad& page);

}  // namespace pxtif
