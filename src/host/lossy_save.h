// What saving an image at a depth and compression loses of it, in words for a warning: colours
// thresholded to black and white, colours reduced to a palette or rounded to 5-5-5, transparency
// flattened onto white; each with the option that keeps it.
#pragma once

#include <cstdint>
#include <string>

#include "host_image.h"

namespace pxhost {

// "" when the save keeps every pixel as it is seen; otherwise the losses, joined by "; ".
// `bits` is the depth the save stores (never 0).
std::string lossOfSave(const HostImage& image, int32_t bits, int32_t formatCode);

// True when the image is plainly black and white by its palette alone, without looking at its pixels.
bool paletteIsBlackAndWhite(const HostImage& image);

}  // namespace pxhost
