// 12-bit and 5,5,5 pages exist in two forms: the toolkit reads them from two-byte words, TIFF
// packs them (one and a half bytes a pixel; 15 bits a pixel). Where the page's first strip tells
// which form it holds, packed pages are read packed; where it does not, the two-byte form stands.
#pragma once

#include <cstdint>

#include "filter/load/page_setup.h"
#include "filter/tiff/tiff_directory.h"

namespace pxtif {

// For a 12-bit page (geometry->reduce12) or a 5,5,5 page of 16-bit words, after the strip tables
// are fitted: the bytes the first strip holds (uncompressed) or decodes to (PackBits) are compared
// with its rows in either form. When they are the packed form's and not the two-byte form's, the
// directory's rowForm and the geometry are switched to the packed form. Other pages, pages that
// match neither form or both, and LZW pages are left as they are. Moves the file position.
void choosePackedForm(int32_t handle, TiffDirectory* directory, PageGeometry* geometry);

}  // namespace pxtif
