// A one-page TIFF file around raw codec data, so that a codec target reaches its decoder through
// fltLoad as a file would: the data is cut into the page's strips, the directory follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"

namespace fuzzharness {

struct WrappedPage {
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t bitsPerSample = 8;
    uint32_t samples = 1;
    uint32_t compression = 1;
    uint32_t photometric = 1;
    uint32_t predictor = 1;
    uint32_t fillOrder = 1;
    uint32_t planar = 1;
    uint32_t strips = 1;
    bool bigEndian = false;
};

// Four option bytes choose the page: its width and height (mostly up to 256 by 64, so that typical
// inputs cost little; with the large-page bit up to 4096 by 4081), strips (1 to 4), byte order,
// samples and depth (unless onlyBilevel), predictor, planar layout and fill order.
WrappedPage pageFromOptions(OptionBytes* options, uint32_t compression, bool onlyBilevel);

std::vector<uint8_t> wrapStream(const WrappedPage& page, const uint8_t* data, size_t size);

// Serves the wrapped stream from memory and loads its page at the page's depth and at the one the
// next option byte chooses, all under the fault the input's tail chooses.
int runWrapped(const char* target, const uint8_t* data, size_t size, uint32_t compression, bool onlyBilevel);

}  // namespace fuzzharness
