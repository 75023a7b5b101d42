// Bitmap set-up: the geometry of a host bitmap, rows padded to a multiple of 4 bytes.
#include <cstdint>

#include "kernel/fault_plan.h"
#include "pxtif/kernel.h"

int32_t PXTIF_CALL krnInitBitmap(HostBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel) {
    pxkrn::noteBitmapInit();
    if (bitmap == nullptr) return -1;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    const int64_t bits = static_cast<int64_t>(width) * bitsPerPixel;
    const int64_t stride = (bits + 31) / 32 * 4;
    // A geometry without a representable row gets no row at all rather than a wrapped one.
    const bool fits = width >= 0 && bitsPerPixel > 0 && stride <= INT32_MAX;
    bitmap->bytesPerLine = fits ? static_cast<int32_t>(stride) : 0;
    return fits ? 1 : -1;
}

int32_t PXTIF_CALL krnUpdatePalette(HostBitmap* bitmap) {
    pxkrn::notePaletteUpdate();
    return bitmap != nullptr ? 1 : -1;
}
