// A palette of up to 256 colours and the index of a colour in it, found by binary search. When a
// colour occurs twice in the palette, its first index is the one found.
#pragma once

#include <cstdint>
#include <vector>

namespace pxhost {

struct PaletteLookup {
    std::vector<uint32_t> palette;  // 0xRRGGBB, in index order
    std::vector<uint64_t> keys;     // colour << 16 | index, sorted
};

PaletteLookup makePaletteLookup(const std::vector<uint32_t>& palette);
// The colour's index, or -1 when the palette does not hold it.
int32_t lookupColour(const PaletteLookup& lookup, uint32_t colour);

// Packs one sample value per pixel (each below 2^depth) into a row, most significant bits first;
// the unused low bits of the last byte are 0. depth is 1, 2, 4 or 8.
void packSamples(const uint8_t* values, int32_t count, int32_t depth, uint8_t* row);
int32_t packedBytes(int32_t count, int32_t depth);

}  // namespace pxhost
