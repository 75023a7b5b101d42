// A palette of at most `colours` entries for an image with more colours than that, by median cut
// over a 5-5-5 histogram, and the entry that stands for each cell the image uses.
#pragma once

#include <cstdint>
#include <vector>

#include "host_image.h"

namespace pxhost {

inline uint32_t cellOf(uint32_t colour) {
    return ((colour >> 9) & 0x7C00) | ((colour >> 6) & 0x03E0) | ((colour >> 3) & 0x001F);
}

struct QuantisedPalette {
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> nearest;   // 32768 entries: palette index by cellOf(colour)
};

QuantisedPalette quantiseColours(const HostImage& image, int32_t colours);

}  // namespace pxhost
