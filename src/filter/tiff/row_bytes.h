// The one rule for how many bytes pixels take as TIFF packs them: rows of 1, 2 and 4 bits a pixel end
// on a byte boundary, deeper pixels take whole bytes. The load's row geometry, the default strip
// sizes and the save's strip layout all count with it.
#pragma once

#include <cstdint>
#include <limits>

#include "checked_math.h"

namespace pxtif {

// Bytes of pixels at bitsPerPixel (1, 2, 4 or a multiple of 8). A count beyond 64 bits gives the
// largest value, which every caller refuses as larger than a file can hold.
constexpr int64_t packedBytes(int64_t pixels, int32_t bitsPerPixel) {
    if (bitsPerPixel == 1) return (pixels + 7) / 8;
    if (bitsPerPixel == 2) return (pixels + 3) / 4;
    if (bitsPerPixel == 4) return (pixels + 1) / 2;
    int64_t bytes = 0;
    return pxcommon::checkedMul<int64_t>(pixels, bitsPerPixel / 8, &bytes) ? bytes : std::numeric_limits<int64_t>::max();
}

}  // namespace pxtif
