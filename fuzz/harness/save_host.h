// The host side of a save as the targets play it: a source image whose size, depth, palette and
// pixels an input chooses, served through the three save callbacks, which remember the order in
// which rows were asked for and how often the release came.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "pxtif/filter.h"

namespace fuzzharness {

struct SaveHost {
    HostBitmap source{};
    HostBitmap work{};
    std::vector<std::vector<uint8_t>> rows;  // each storedRowBytes long
    std::vector<int32_t> askedRows;
    int32_t prepareCalls = 0;
    int32_t releaseCalls = 0;
};

// Bytes of one source row at the host's depth.
int32_t storedRowBytes(int32_t width, int32_t bits);

// A source image of width x height at bits: pixels drawn as the pattern byte says (runs, noise,
// one value, or the bytes given), a palette of black and white (in the order the pattern byte says)
// for 1 bit, else one of the bytes given or a grey ramp.
void makeSource(SaveHost* host, int32_t width, int32_t height, int32_t bits, uint8_t pattern, const uint8_t* bytes,
                size_t byteCount);

// A request to save the host's image under fileName with the three callbacks.
SaveBlock saveRequest(SaveHost* host, const char* fileName, int32_t bits, int32_t formatCode);

}  // namespace fuzzharness
