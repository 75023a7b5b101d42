// The tail of a decoded row that its data did not reach: a strip's data or a stream's codes that end
// before the row does leave zeros there, over a row that can be hundreds of megabytes long. Work on
// the tail is done at the speed of a copy, not pixel by pixel.
#pragma once

#include <cstdint>

namespace pxtif {

// Where the zero bytes that end row begin (bytes when its last byte is not zero). Compared a block
// at a time, so that a long zero tail costs about what a copy of it would.
int64_t zeroTailStart(const uint8_t* row, int64_t bytes);

// Writes pixel from - 1 of row (pixelBytes bytes) over pixels from to end - 1, in doubling copies.
void repeatPixel(uint8_t* row, int64_t from, int64_t end, int32_t pixelBytes);

}  // namespace pxtif
