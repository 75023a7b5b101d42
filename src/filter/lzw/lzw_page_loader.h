// Loading of LZW pages (compression 5), with the horizontal predictor undone.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"
#include "pxtif/filter.h"

namespace pxtif {

// Decodes the page strip by strip (or tile by tile) and hands its rows over as the band layout
// asks. rowBytes: bytes of one decoded row of a strip or tile (two per pixel for a 12-bit page, whose
// rows are delivered reduced to 8 bits); maxStripBytes: the largest strip byte count. Rows that no
// strip or tile of the table holds, or that lie past the end of a strip's data, come as zeros.
// Result: pxOk, the host's stop value, pxNoMemory, pxBadHeader (tiles without rows or width),
// pxUnsupportedCompression (planar samples other than 8 bits in at most four planes),
// pxUnsupportedDepth (no row size).
int32_t lzwLoadPage(int32_t fileHandle, HostBitmap* bitmap, RowCallback rowCallback, TiffDirectory* directory,
                    int32_t rowBytes, int32_t maxStripBytes, uintptr_t userData);

}  // namespace pxtif
