// The reader of Zstd pages (compression 50000): the coded-strip reader over the Zstd decoder.
#pragma once

#include "load/stream_codec.h"

namespace pxtif {

extern const StreamCodec zstdStreamCodec;

}  // namespace pxtif
