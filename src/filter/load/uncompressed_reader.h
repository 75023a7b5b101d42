// The reader of uncompressed pages (compression 1): rows straight from the strips or tiles.
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// Reads every row of the page and hands it over; planar pages of 8-bit samples are interleaved,
// 12-bit rows reduced, CMYK rows turned into RGB. Short or missing strip data is not an error: the
// row is handed over as far as it was filled. pxOk, the host's stop value, pxNoMemory, or
// pxBadHeader or pxUnsupportedCompression (a planar page that cannot be read).
int32_t readUncompressedPage(const PageLoad& page);

}  // namespace pxtif
