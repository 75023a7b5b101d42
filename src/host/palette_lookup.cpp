/*
 * Finds a colour's palette index through sorted keys and packs indices into rows. Each key holds
 * the colour above its index, so sorting orders by colour and then by index, and lookupColour
 * needs just the first key of a colour.
 */
#include "palette_lookup.h"

#include <algorithm>

namespace pxhost {

PaletteLookup makePaletteLookup(const std::vector<uint32_t>& palette) {
    PaletteLookup lookup;
    lookup.palette = palette;
    lookup.keys.reserve(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        // Colour 0x0000FF at index 3 becomes 0xFF0003; the index must fit in the low 16 bits.
        lookup.keys.push_back((uint64_t{palette[i] & 0xFFFFFF} << 16) | i);
    }
    std::sort(lookup.keys.begin(), lookup.keys.end());
    return lookup;
}

int32_t lookupColour(const PaletteLookup& lookup, uint32_t colour) {
    const uint64_t first = uint64_t{colour & 0xFFFFFF} << 16;
    const auto found = std::lower_bound(lookup.keys.begin(), lookup.keys.end(), first);
    if (found == lookup.keys.end() || (*found >> 16) != (colour & 0xFFFFFF)) return -1;
    return static_cast<int32_t>(*found & 0xFFFF);
}

void packSamples(const uint8_t* values, int32_t count, int32_t depth, uint8_t* row) {
    if (depth == 8) {
        std::copy(values, values + count, row);
        return;
    }
    const int32_t perByte = 8 / depth;
    const int32_t bytes = packedBytes(count, depth);
    for (int32_t b = 0; b < bytes; ++b) {
        uint32_t byte = 0;
        for (int32_t k = 0; k < perByte; ++k) {
            // Places past the end count as 0: at depth 4 the values 10, 3, 5 become 0xA3, 0x50.
            const int32_t x = b * perByte + k;
            const uint32_t value = x < count ? values[x] : 0u;
            byte |= value << (8 - depth * (k + 1));
        }
        row[b] = static_cast<uint8_t>(byte);
    }
}

int32_t packedBytes(int32_t count, int32_t depth) {
    return static_cast<int32_t>((static_cast<int64_t>(count) * depth + 7) / 8);
}

}  // namespace pxhost
