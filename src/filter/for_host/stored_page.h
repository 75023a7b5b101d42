// What the filter's static library offers its own reference host beyond the exports: facts of a
// page read through the filter's own directory decoding, so that the host shows a page as the
// filter describes it and can say when its data ends before its rows do. This folder is the only
// one of the filter a host can include.
#pragma once

#include <cstdint>

namespace pxtif {

struct StoredPage {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;   // as fltInfo gives it
    uint32_t orientation;   // TIFF Orientation, 1 to 8 (1 when absent or none of the eight)
    bool tiled;
    int32_t stripCount;     // strips (or tiles) the page's rows need
    // The strips whose data ends before the page's rows do: cut short by the end of the file, or
    // missing from the tables. Counted from 1; 0 when every strip is whole.
    int32_t firstShortStrip;
    int32_t shortStrips;
    int64_t bytesMissing;   // of the first short strip; 0 when it is missing altogether
    int32_t firstRowShort;  // the stored rows those strips hold, counted from 1
    int32_t lastRowShort;
};

// 1 with *page filled; 0 when the file cannot be opened or the page cannot be described.
int32_t describeStoredPage(const char* path, int32_t pageNumber, StoredPage* page);

}  // namespace pxtif
