// The WebP decoder of compression 50001: decodes the WebP bitstream of one strip or tile, held
// whole (libwebp decodes a frame only from all of its bytes), into the caller's rows of RGB or RGBA.
#pragma once

#include <cstdint>

#include "load/coded_stream_state.h"

namespace pxtif {

// libwebp holds a lossless frame whole, four bytes a pixel, besides the rows it writes: a strip whose
// frame would pass this is refused as no memory (WebP's own limit, 16383 x 16383, would allow 1 GiB).
constexpr int64_t webpLargestFrameBytes = int64_t{64} * 1024 * 1024;

struct WebpStrip {
    uint32_t width = 0;   // the frame's, as its header gives it (0 when it has none)
    uint32_t height = 0;
    int32_t rows = 0;     // rows written
    CodedStreamState state = CodedStreamState::decoding;
};

// Decodes the strip's size bytes into rows of width pixels of samples bytes (3: RGB, 4: RGBA) that lie
// rowStride bytes apart, at most maxRows of them. A frame of another width, or taller than maxRows,
// is damaged and gives no rows; a frame cut short gives the rows its bytes reach.
WebpStrip webpDecodeStrip(const uint8_t* bytes, uint32_t size, int32_t samples, int32_t width, int32_t maxRows,
                          uint8_t* rows, int32_t rowStride);

}  // namespace pxtif
