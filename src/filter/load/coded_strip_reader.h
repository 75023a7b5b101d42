// The reader of pages whose strips are streams of a codec (LZW, Deflate, Zstandard, LZMA, JPEG, WebP): decodes
// the page strip by strip (or tile by tile, plane by plane) through the codec, undoes the horizontal
// predictor, and hands the rows over as the band layout asks.
#pragma once

#include <cstdint>

#include "load/page_load.h"
#include "load/stream_codec.h"
#include "load/strip_source.h"

namespace pxtif {

// With the geometry of the page record (a 12-bit page has two bytes per pixel in page.rowBytes and
// page.reduce12 set; planar and CMYK pages are told by the record too). Rows that no strip or tile
// of the table holds, or that lie past the end of a strip's data, come as zeros. Result: pxOk, the
// host's stop value, pxNoMemory, pxBadHeader (tiles without rows or width), pxUnsupportedCompression
// (planar samples other than 8 bits in at most four planes), pxUnsupportedDepth (no row size).
int32_t readCodedStripPage(const PageLoad& page, const StreamCodec& codec);

}  // namespace pxtif
