// Everything of one saved page but its strip data: for a new file the header, then the page's
// directory (entry count, entries in ascending tag order, link 0) and the values that do not fit in
// an entry (comment texts, resolutions, the BitsPerSample triple, the colour map, the strip tables).
#pragma once

#include <cstdint>

#include "tiff/tiff_numbers.h"
#include "pxtif/filter.h"

namespace pxtif {

// What the directory says about a page. palette: 256 triplets red, green, blue (768 bytes); may be
// null above 8 bits per pixel. Its first byte decides the photometric interpretation of 1-bit pages;
// it becomes the ColorMap for 4 and 8 bits. stripByteCounts: stripCount counts; with one strip its
// count goes into the StripByteCounts entry itself. t4Options is written for fax pages only.
struct PageDescription {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    const uint8_t* palette;
    int32_t stripCount;
    const uint32_t* stripByteCounts;
    int32_t rowsPerStrip;
    int32_t compression;
    uint32_t xResolution;
    uint32_t yResolution;
    uint32_t t4Options = 0;
    bool bottomUp = false;  // the toolkit's own saves are always stored top row first
};

// Writes the page's directory and values. The file position on entry is the start of the page (0
// for a new file, the end of the file for an appended page); writeHeader 1 puts the header first.
// byteOrder is that of the file the page goes into (byteOrderIntel for a new file). Every offset
// is derived from the page's entry list. pxOk leaves the position where the first strip's data
// must follow; pxNoMemory (nothing written), pxSeekFailed for a position that cannot be learned or
// named, pxShortWrite, or pxBadDimensions for a page without strips.
int32_t writeDirectory(const SaveBlock* request, int32_t handle, const PageDescription& page, int32_t writeHeader,
                       char byteOrder = byteOrderIntel);

}  // namespace pxtif
