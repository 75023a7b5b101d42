// TIFF's Orientation: which corner of the picture the stored first row and column are. The filter
// tells the host only whether a page is stored top-down or bottom-up; the reference host shows
// every page as viewers do, with all eight orientations applied, mirrors and transposes included.
#pragma once

#include <cstdint>
#include <string>

#include "host_bitmap.h"

namespace pxhost {

// Where the stored first row and column are seen, in TIFF's words, and what a load does for it;
// "top left (as stored)" for 1 and for values that are none of the eight.
const char* orientationText(uint32_t orientation);

// Rearranges the page's pixels, received in file order, into display order for orientation: rows
// top first, columns left first; orientations 5 to 8 swap width and height. The bitmap is left
// top-down (viewPerspective 0), so that displayRow takes the rows as they are.
void orientPage(PageBitmap& page, uint32_t orientation);

}  // namespace pxhost
