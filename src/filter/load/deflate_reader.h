// The reader of Deflate pages (compressions 8 and 32946): the coded-strip reader over the Deflate
// decoder.
#pragma once

#include "load/stream_codec.h"

namespace pxtif {

// Strips of at most this many stored bytes, read whole, are inflated at once by libdeflate into a
// buffer of the decoder's; longer strips, and strips longer than the source's buffer, stream
// through zlib. The bound keeps the page's peak memory within a strip's read buffer and 1 MiB,
// and takes in the 64-row strips of a 4000-pixel RGB photograph (750 KiB), which zlib decoded at
// 0.7 times libtiff's pace.
constexpr int64_t deflateWholeStripBytes = 960 * 1024;

extern const StreamCodec deflateStreamCodec;

}  // namespace pxtif
