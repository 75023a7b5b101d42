// The reader of PackBits pages (compression 32773).
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// Decodes every row of the page from the strip source (strip_source.h) and hands it over; 12-bit
// rows are reduced to 8 bits and CMYK rows turned into RGB like uncompressed ones. pxOk, the host's
// stop value, pxNoMemory, pxBadHeader (tiles without geometry), or what the planar reader
// (packbits_planes_reader.h) answers for a planar page.
int32_t readPackBitsPage(const PageLoad& page);

}  // namespace pxtif
