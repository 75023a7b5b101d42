// The reader of WebP pages (compression 50001): the coded-strip reader over the WebP decoder. libwebp
// decodes a frame only from all of its bytes into all of its rows, so each strip or tile is gathered
// whole and decoded at once into a buffer its rows are then taken from.
#pragma once

#include "load/stream_codec.h"

namespace pxtif {

// A strip's coded bytes are gathered whole up to this size; a longer strip gives no rows.
constexpr int64_t webpLargestCodedStrip = int64_t{64} * 1024 * 1024;

extern const StreamCodec webpStreamCodec;

}  // namespace pxtif
