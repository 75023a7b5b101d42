/*
 * Turns ink amounts into light pixel by pixel, overwriting the row as it goes.
 */
#include "load/cmyk_row.h"

namespace pxtif {

namespace {

inline uint8_t inkToLight(int32_t black, int32_t ink) {
    // Black 100 with ink 50 gives 105; with ink 200 it gives -45, stored as 0.
    const int32_t light = 255 - black - ink;
    return static_cast<uint8_t>(light <= 0 ? 0 : light);  // never above 255: both inks are >= 0
}

}  // namespace

void cmykRowToRgb(uint8_t* row, int32_t pixelCount) {
    for (int32_t i = 0; i < pixelCount; ++i, row += 4) {
        const int32_t black = row[3];
        row[0] = inkToLight(black, row[0]);
        row[1] = inkToLight(black, row[1]);
        row[2] = inkToLight(black, row[2]);
        row[3] = 0;
    }
}

}  // namespace pxtif
