/*
 * Fits the strip tables in two passes: one ends both at the first unusable entry, the next clips
 * the remaining counts to the file.
 */
#include "load/strip_fit.h"

#include <algorithm>

namespace pxtif {

void fitStripTables(TiffDirectory* directory, int32_t fileSize, int32_t* maxStripBytes) {
    *maxStripBytes = 0;
    uint32_t* offsets = directory->stripOffsets;
    uint32_t* counts = directory->stripByteCounts;
    if (offsets == nullptr || counts == nullptr) {
        directory->stripCount = 0;
        return;
    }
    // Each table ends with a 0 entry, so this scan stops inside both whatever stripCount says.
    int32_t usable = 0;
    while (usable < directory->stripCount && offsets[usable] != 0 && counts[usable] != 0) ++usable;
    offsets[usable] = 0;
    counts[usable] = 0;
    directory->stripCount = usable;
    const int64_t size = std::max(fileSize, 0);
    for (int32_t i = 0; i < usable; ++i) {
        // In a 1000-byte file, offset 900 leaves at most 100 bytes. A count cut to 0 stays in the
        // table, so later strips keep their numbers.
        const int64_t available = std::max<int64_t>(size - offsets[i], 0);
        counts[i] = static_cast<uint32_t>(std::min<int64_t>(counts[i], available));
        *maxStripBytes = std::max(*maxStripBytes, static_cast<int32_t>(counts[i]));
    }
}

}  // namespace pxtif
