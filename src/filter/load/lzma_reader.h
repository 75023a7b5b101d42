// The reader of Lzma pages (compression 34925): the coded-strip reader over the Lzma decoder.
#pragma once

#include "load/stream_codec.h"

namespace pxtif {

extern const StreamCodec lzmaStreamCodec;

}  // namespace pxtif
