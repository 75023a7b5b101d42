// Grey with alpha (SamplesPerPixel 2) has no host form of its own: the host gets 32-bit pixels,
// the grey level in red, green and blue and the alpha as stored (associated alpha stays
// premultiplied, as the host's blending expects it).
#pragma once

#include <cstdint>

namespace pxtif {

// Widens pixelCount two-byte pixels (grey, alpha) at the start of row into four-byte pixels
// (grey, grey, grey, alpha); row holds 4 x pixelCount bytes.
void greyAlphaRowToRgba(uint8_t* row, int32_t pixelCount);

}  // namespace pxtif
