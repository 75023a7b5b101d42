// A test host for loads: a RowCallback that assembles the rows it is given into an image (the bytes
// of each row that the bitmap's width and depth use), and remembers how it was called.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pxtif/filter.h"

namespace loadtest {

struct CollectedImage {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<int32_t> rowCounts;  // rowCount of every call
    int32_t stopAtCall = 0;          // the call (from 1) that returns stopValue; 0: never
    int32_t stopValue = 0;
    int32_t rowBytes = -1;           // bytes kept of each row; -1: what the bitmap's width and depth use
};

inline int32_t usedRowBytes(const HostBitmap* bitmap) {
    return static_cast<int32_t>((static_cast<int64_t>(bitmap->width) * bitmap->bitsPerPixel + 7) / 8);
}

inline int32_t PXTIF_CALL collectRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* image = reinterpret_cast<CollectedImage*>(userData);
    image->rowCounts.push_back(rowCount);
    const int32_t keep = image->rowBytes >= 0 ? image->rowBytes : usedRowBytes(bitmap);
    for (int32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + static_cast<int64_t>(r) * bitmap->bytesPerLine;
        image->rows.emplace_back(row, row + keep);
    }
    if (image->stopAtCall == static_cast<int32_t>(image->rowCounts.size())) return image->stopValue;
    return 1;
}

// A bitmap whose fields are all zero, as a host hands it over before the load, asking for depth bits.
inline HostBitmap blankBitmap(int32_t bits) {
    HostBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.bitsPerPixel = bits;
    return bitmap;
}

}  // namespace loadtest
