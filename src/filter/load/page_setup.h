// The steps of a load between decoding the page's directory and reading its pixels: the depth and
// row size the page is read at, and the host bitmap's description of it.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"
#include "pxtif/filter.h"

namespace pxtif {

struct PageGeometry {
    int32_t rowBytes = 0;   // bytes of one stored row of a strip or tile
    bool reduce12 = false;  // 12-bit pixels, read at two bytes each and delivered as 8 bits
};

// Whether the page's samples (as decoded, before adjustPageForLoad) reach the host through a row
// form or colour rule at another depth than they are stored at: wide grey, 2-bit pixels, grey with
// alpha, 16-bit RGB, RGBA and CMYK, and 8-bit CMYK.
bool reshapesSamples(const TiffDirectory& directory);

// Adjusts the directory for loading (2-, 4- and 8-bit pages without a colour map in another colour
// space are read as grey; 12-bit pages, and grey pages of 16, 24 or 32 bits, as 8-bit, the latter
// through their rowForm; 2-bit pages as 4-bit; 16-bit RGB, RGBA and CMYK samples as 8-bit ones;
// grey with alpha and CMYK through their colourRule as 32-bit RGBA) and computes the row size
// from tileWidth and the depth stored. pxOk on success; pxUnsupportedDepth for a depth that has no
// row layout (only 1, 4, 8, 12, 16, 24 and 32 bits per pixel have one, and the reshaped forms);
// pxBadHeader for a page without a positive width, height or tile width.
int32_t adjustPageForLoad(TiffDirectory* directory, PageGeometry* geometry);

// Bitmap set-up: krnInitBitmap with the page's geometry (unless the host set keepGeometry), then the
// fields copied from the directory.
void setUpBitmap(HostBitmap* bitmap, const TiffDirectory& directory);

// The bitmap's Windows header and colorCount, after the palette is done.
void finishBitmapHeader(HostBitmap* bitmap, int32_t requestedBits, int32_t paletteColors);

}  // namespace pxtif
