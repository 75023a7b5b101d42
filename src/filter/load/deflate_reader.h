// The reader of Deflate pages (compressions 8 and 32946): the coded-strip reader over the Deflate
// decoder.
#pragma once

#include "load/stream_codec.h"

namespace pxtif {

// Strips of at most this many stored bytes, read whole, are inflated at once by libdeflate into a
// buffer of the decoder's; longer strips, and strips longer than the source's buffer, stream
// through zlib. The bound keeps the page's peak memory within a strip's read buffer and 1 MiB.
constexpr int64_t deflateWholeStripBytes = 512 * 1024;

extern const StreamCodec deflateStreamCodec;

}  // namespace pxtif
