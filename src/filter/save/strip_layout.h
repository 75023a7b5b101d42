// How a saved page's rows are cut into strips, and the checks that the page can be stored at all.
#pragma once

#include <cstdint>

namespace pxtif {

struct StripLayout {
    int32_t rowBytes;     // bytes of one stored row
    int32_t rowsPerStrip;
    int32_t stripBytes;   // bytes of a full strip
    int32_t stripCount;
    int32_t totalBytes;   // bytes of all rows
};

// Uncompressed pages: strips of about 8 KB, or one row per strip when the whole page would fit in
// one such strip. LZW pages: one strip. Returns pxOk, or pxBadDimensions when the rows cannot be formed (a width or
// height of 0 or below) or the page would not fit in a file.
int32_t layoutRowStrips(int32_t bitsPerPixel, int32_t width, int32_t height, bool lzw, StripLayout* layout);

// Modified Huffman pages: one row of (width + 7) / 8 bytes per strip. 1 or -28 as above.
int32_t layoutRowPerStrip(int32_t width, int32_t height, StripLayout* layout);

// The byte count of every strip: full strips, the rest in the last one.
void fillStripByteCounts(const StripLayout& layout, uint32_t* byteCounts);

}  // namespace pxtif
