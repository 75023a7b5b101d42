// Loading one page through fltLoad straight into the memory of the array Python gets: each band of
// rows the filter hands over is converted (palette to grey or RGB, bits to bytes, 5-5-5 words to
// RGB) and put where the page's Orientation shows it, so that the page is never held twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host_bitmap.h"

namespace pxpython {

enum class PixelForm { grey, rgb, rgba, indices };

struct PageArray {
    int32_t height = 0;  // as shown: the stored width and height swap for orientations 5 to 8
    int32_t width = 0;
    int32_t channels = 1;
    PixelForm form = PixelForm::grey;
    std::unique_ptr<uint8_t[]> pixels;  // height × width × channels, rows top first
    // The page's palette (indices form only): paletteEntries × R, G, B.
    int32_t paletteEntries = 0;
    uint8_t palette[256][3] = {};
    int32_t bitsPerPixel = 0;  // as the filter delivered the page
};

struct LoadRequest {
    bool oriented = true;     // apply the page's Orientation; otherwise the rows as stored
    bool indices = false;     // palette indices and the palette, for pages of 1 to 8 bits
};

// 1 when *array holds the page. Otherwise the filter's result, pxhost::pageTooLarge when the page
// is more than the host holds, or pageWithoutPalette when indices were asked of a deeper page
// (nothing is loaded then).
constexpr int32_t pageWithoutPalette = -101;
int32_t loadPageArray(const std::string& path, int32_t pageNumber, const LoadRequest& request, PageArray* array);

}  // namespace pxpython
