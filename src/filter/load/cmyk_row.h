// CMYK (PhotometricInterpretation 5) pixels turned into RGB, the order in which RGB pages are
// stored, so that the host receives every colour page in one form. Used by every reader that meets
// a separated page, the LZW page loader included.
#pragma once

#include <cstdint>

namespace pxtif {

// Converts pixelCount 4-byte pixels (C, M, Y, K) of row in place into (R, G, B, 0), each colour
// 255 - K - C (and M, Y) limited to 0..255.
void cmykRowToRgb(uint8_t* row, int32_t pixelCount);

}  // namespace pxtif
