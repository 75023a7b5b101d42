// Writing a picture with libtiff, shared by the inputs the benchmark makes and libtiff's side of
// the save cases: the fields of the page and its strips straight from the picture's rows.
#pragma once

#include <tiffio.h>

#include <cstdint>

#include "compare/images.h"

namespace compare {

// RGB, BlackIsZero grey or WhiteIsZero bilevel, contiguous samples, 300 dpi.
void setPageFields(TIFF* tif, const Image& image, uint16_t compression);
// Sets RowsPerStrip and writes every strip with TIFFWriteEncodedStrip; false when one fails.
bool writeStrips(TIFF* tif, const Image& image, uint32_t rowsPerStrip);

}  // namespace compare
