/*
 * Settles the depth and stored row size a page is read at, then describes the page to the host in
 * its bitmap. adjustPageForLoad rewrites the directory itself, so setUpBitmap must come after it
 * to see the delivered depth rather than the stored one.
 */
#include "filter/load/page_setup.h"

#include <algorithm>

#include "filter/common/checked_math.h"
#include "filter/load/row_form.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t adjustPageForLoad(TiffDirectory* directory, PageGeometry* geometry) {
    if ((directory->bitsPerPixel == 4 || directory->bitsPerPixel == 8) && directory->paletteColors == 0 &&
        directory->photometric > 1) {
        directory->photometric = 1;  // read as grey, black at 0
    }
    geometry->reduce12 = false;
    // choosePackedForm only considers pages still at this value.
    directory->rowForm = rowFormByDepth;
    const int64_t w = directory->tileWidth;
    // A single grey sample of more than a byte is handed over as 8-bit grey, its most significant
    // byte. The toolkit's own 16-bit pages are RGB (PhotometricInterpretation 2) and stay words.
    const int32_t bits = directory->bitsPerPixel;
    const bool wideGrey = directory->samplesPerPixel == 1 && directory->photometric <= 1 &&
                          directory->sampleBits == static_cast<uint32_t>(bits) && (bits == 16 || bits == 24 || bits == 32);
    // Sizes that are not positive fall through to the switch and end in pxBadHeader below.
    if (wideGrey && directory->width > 0 && directory->height > 0 && w > 0) {
        directory->rowForm = bits == 16 ? rowFormHighByte16 : bits == 24 ? rowFormHighByte24 : rowFormHighByte32;
        directory->bitsPerPixel = 8;
        // The row size keeps the stored depth although bitsPerPixel is now 8: 100 pixels of 16
        // bits are read as 200 bytes.
        return checkedNarrow(w * (bits / 8), &geometry->rowBytes) ? pxOk : pxBadHeader;
    }
    int64_t rowBytes = 0;
    switch (directory->bitsPerPixel) {
        // Partial bytes round up: 10 pixels take 2 bytes at 1 bit, and 5 pixels take 3 bytes at 4
        // bits.
        case 1: rowBytes = (w + 7) / 8; break;
        case 4: rowBytes = (w + 1) / 2; break;
        case 8: rowBytes = w; break;
        case 12:
            rowBytes = 2 * w;
            directory->bitsPerPixel = 8;
            // With bitsPerPixel overwritten by 8, this flag is what still tells a 12-bit page from
            // an 8-bit one.
            geometry->reduce12 = true;
            break;
        case 16: rowBytes = 2 * w; break;
        case 24: rowBytes = 3 * w; break;
        case 32: rowBytes = 4 * w; break;
        default: return pxUnsupportedDepth;
    }
    if (directory->width <= 0 || directory->height <= 0 || w <= 0) return pxBadHeader;
    // The 64-bit product is narrowed only here: 1073741824 pixels of 16 bits need 2147483648
    // bytes, one more than int32_t holds.
    if (!checkedNarrow(rowBytes, &geometry->rowBytes)) return pxBadHeader;
    return pxOk;
}

void setUpBitmap(HostBitmap* bitmap, const TiffDirectory& directory) {
    // With keepGeometry set, the size and depth already in the bitmap stay, while the fields below
    // are still overwritten.
    if ((bitmap->flags & keepGeometry) == 0) {
        krnInitBitmap(bitmap, directory.width, directory.height, directory.bitsPerPixel);
    }
    bitmap->xResolution = directory.xResolution;
    bitmap->yResolution = directory.yResolution;
    bitmap->grayResponseUnit = directory.grayResponseUnit;
    bitmap->clearedWordA = 0;
    bitmap->clearedWordB = 0;
    bitmap->viewPerspective = directory.viewPerspective;
    bitmap->formatCode = tiffFormatCode;
    // Judged by the delivered depth, so 32-bit grey, reduced to 8 bits, counts as low.
    bitmap->lowDepth = directory.bitsPerPixel <= 16 ? 1 : 0;
}

// The bit count comes from the caller, not from the directory, and the header's width and height
// are not touched here.
void finishBitmapHeader(HostBitmap* bitmap, int32_t requestedBits, int32_t paletteColors) {
    PxBitmapInfoHeader& header = bitmap->bitmapInfo;
    header.biSize = sizeof(PxBitmapInfoHeader);
    header.biBitCount = static_cast<uint16_t>(requestedBits);
    header.biPlanes = 1;
    header.biCompression = 0;
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    // The palette has 256 entries; a larger colour map is told as the 256 colours it was cut to.
    bitmap->colorCount = std::clamp(paletteColors, 0, 256);
}

}  // namespace pxtif
