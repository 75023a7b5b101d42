// The palette the directory writer receives: 256 triplets red, green, blue.
#pragma once

#include <cstdint>

#include "pxtif/filter.h"

namespace pxtif {

struct RgbPalette {
    uint8_t bytes[768];
};

// The work bitmap's palette (blue, green, red, zero) as triplets.
void paletteFromBitmap(const HostBitmap& bitmap, RgbPalette* palette);

// White first, then black: bilevel pages coded as runs are stored "white is zero", whatever the
// host's palette.
void whiteFirstPalette(RgbPalette* palette);

}  // namespace pxtif
