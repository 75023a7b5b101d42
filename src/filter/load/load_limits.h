// Bounds on the working memory of one load. Row widths, rows per strip and strip sizes come from the
// file; a working block larger than the bound is refused as "no memory" instead of being asked of
// the heap, so that a few bytes of directory can never reserve gigabytes.
#pragma once

#include <cstdint>

#include "band_delivery.h"
#include "checked_math.h"

namespace pxtif {

constexpr int64_t maxLoadBlockBytes = pxcommon::largestTileBandBytes;

// count x unit + extra bytes, when all are non-negative and the total stays within the bound.
inline bool loadBlockSize(int64_t count, int64_t unit, int64_t extra, int32_t* size) {
    if (count < 0 || unit < 0 || extra < 0) return false;
    int64_t total = 0;
    if (!pxcommon::checkedMul(count, unit, &total) || !pxcommon::checkedAdd(total, extra, &total)) return false;
    if (total > maxLoadBlockBytes) return false;
    *size = static_cast<int32_t>(total);
    return true;
}

}  // namespace pxtif
