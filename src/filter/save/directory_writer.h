// Everything of one saved page but its strip data: for a new file the header, then the page's
// directory (entry count, entries in ascending tag order, link 0) and the values that do not fit in
// an entry (comment texts, resolutions, the BitsPerSample triple, the colour map, the strip tables).
#pragma once

#include <cstdint>

#include "tiff/tiff_numbers.h"
#include "pxtif/filter.h"

namespace pxtif {

// palette: 256 triplets red, green, blue (768 bytes); may be null above 8 bits per pixel. Its first
// byte decides the photometric interpretation of 1-bit pages; it becomes the ColorMap for 4 and 8
// bits. stripByteCounts: stripCount counts; with one strip its count goes into the StripByteCounts
// entry itself. The file position on entry is the start of the page (0 for a new file, the end of
// the file for an appended page). byteOrder is that of the file the page goes into ('I' for a new
// file). 1 leaves the position where the first strip's data must follow; -1 no memory (nothing
// written), -4 a position that cannot be learned or named, -5 a short write.
int32_t writeDirectory(const SaveBlock* request, int32_t handle, int32_t width, int32_t height,
                       int32_t bitsPerPixel, const uint8_t* palette, int32_t stripCount,
                       const uint32_t* stripByteCounts, int32_t rowsPerStrip, int32_t compression,
                       int32_t bottomUp, uint32_t xResolution, uint32_t yResolution, int32_t writeHeader,
                       char byteOrder = byteOrderIntel);

}  // namespace pxtif
