#include "load/ycbcr_row.h"

#include <algorithm>
#include <cmath>

namespace pxtif {

namespace {

constexpr double unit = 65536.0;

int32_t fixed(double value) { return static_cast<int32_t>(std::lround(std::clamp(value, -1e4, 1e4) * unit)); }

uint8_t toByte(int32_t value) {
    const int32_t rounded = (value + 32768) >> 16;
    return static_cast<uint8_t>(std::clamp(rounded, 0, 255));
}

// Sample value code taken from the reference range black..white onto 0..range, as a whole level
// (towards zero, so that black stays black and the chroma's zero stays zero).
double scaled(int32_t code, double black, double white, double range) {
    return std::trunc((code - black) * range / (white - black));
}

}  // namespace

void buildYCbCrTables(const TiffDirectory& directory, YCbCrTables* tables) {
    double red = directory.ycbcrCoefficients[0];
    double green = directory.ycbcrCoefficients[1];
    double blue = directory.ycbcrCoefficients[2];
    if (!(green > 0) || !std::isfinite(red) || !std::isfinite(blue)) {
        red = 0.299;
        green = 0.587;
        blue = 0.114;
    }
    const float* reference = directory.referenceBlackWhite;
    double range[6] = {0, 255, 128, 255, 128, 255};
    for (int32_t s = 0; s < 3; ++s) {
        const double black = reference[2 * s];
        const double white = reference[2 * s + 1];
        if (std::isfinite(black) && std::isfinite(white) && white != black) {
            range[2 * s] = black;
            range[2 * s + 1] = white;
        }
    }
    // R = Y + Cr (2 - 2 LumaRed), B = Y + Cb (2 - 2 LumaBlue), G = (Y - LumaRed R - LumaBlue B) / LumaGreen,
    // with Cb and Cr centred on 0 and spanning 127 over their reference range.
    const double crToRed = 2 - 2 * red;
    const double cbToBlue = 2 - 2 * blue;
    for (int32_t code = 0; code < 256; ++code) {
        const double y = scaled(code, range[0], range[1], 255);
        // Chroma's reference black is its zero: stored 128 for the default range.
        const double cb = scaled(code, range[2], range[3], 127);
        const double cr = scaled(code, range[4], range[5], 127);
        tables->luma[code] = fixed(y);
        tables->redFromCr[code] = fixed(cr * crToRed);
        tables->blueFromCb[code] = fixed(cb * cbToBlue);
        tables->greenFromCb[code] = fixed(-cb * cbToBlue * blue / green);
        tables->greenFromCr[code] = fixed(-cr * crToRed * red / green);
    }
}

void ycbcrRowToRgb(const YCbCrTables& tables, uint8_t* row, int32_t pixelCount) {
    for (int32_t i = 0; i < pixelCount; ++i, row += 3) {
        const int32_t y = tables.luma[row[0]];
        const uint8_t cb = row[1];
        const uint8_t cr = row[2];
        row[0] = toByte(y + tables.redFromCr[cr]);
        row[1] = toByte(y + tables.greenFromCb[cb] + tables.greenFromCr[cr]);
        row[2] = toByte(y + tables.blueFromCb[cb]);
    }
}

}  // namespace pxtif
