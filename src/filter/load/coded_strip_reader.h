// The reader of pages whose strips are byte streams of a codec (Deflate, Zstandard, LZMA): decodes
// the page strip by strip (or tile by tile, plane by plane) through the codec, undoes the horizontal
// predictor, and hands the rows over as the band layout asks.
#pragma once

#include <cstdint>

#include "load/page_load.h"
#include "load/stream_codec.h"
#include "load/strip_source.h"

namespace pxtif {

// A one-strip plane streams through 60 KiB (down to 960 bytes); strips up to 1 MiB are read whole,
// longer ones read on by the decoder through the same buffer.
constexpr StripBufferPolicy codedStrips{61440, 960, false, 0, 16, 1 << 20};

// With the geometry of the page record (a 12-bit page has two bytes per pixel in page.rowBytes and
// page.reduce12 set; planar and CMYK pages are told by the record too). Rows that no strip or tile
// of the table holds, or that lie past the end of a strip's data, come as zeros. Result: pxOk, the
// host's stop value, pxNoMemory, pxBadHeader (tiles without rows or width), pxUnsupportedCompression
// (planar samples other than 8 bits in at most four planes), pxUnsupportedDepth (no row size).
int32_t readCodedStripPage(const PageLoad& page, const StreamCodec& codec);

}  // namespace pxtif
