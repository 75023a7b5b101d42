/*
 * Fills 256 palette entries of three bytes each, in red, green, blue order, from a bitmap's
 * colours, or resets the palette and makes entry 0 white.
 */
#include "save/save_palette.h"

namespace pxtif {

void paletteFromBitmap(const HostBitmap& bitmap, RgbPalette* palette) {
    for (int32_t i = 0; i < 256; ++i) {
        palette->bytes[3 * i] = bitmap.palette[i].rgbRed;
        palette->bytes[3 * i + 1] = bitmap.palette[i].rgbGreen;
        palette->bytes[3 * i + 2] = bitmap.palette[i].rgbBlue;
    }
}

void whiteFirstPalette(RgbPalette* palette) {
    *palette = RgbPalette{};
    palette->bytes[0] = palette->bytes[1] = palette->bytes[2] = 255;
}

}  // namespace pxtif
