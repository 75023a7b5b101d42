#include "load/grey_alpha_row.h"

namespace pxtif {

void greyAlphaRowToRgba(uint8_t* row, int32_t pixelCount) {
    // From the last pixel back: pixel i is read from bytes 2i and 2i + 1 before bytes 4i on are
    // written, and no pixel before it is stored past them.
    for (int64_t i = int64_t{pixelCount} - 1; i >= 0; --i) {
        const uint8_t grey = row[2 * i];
        const uint8_t alpha = row[2 * i + 1];
        uint8_t* out = row + 4 * i;
        out[0] = out[1] = out[2] = grey;
        out[3] = alpha;
    }
}

}  // namespace pxtif
