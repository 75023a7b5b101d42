// The host's side of a save: prepareCallback provides the work bitmap (the image as it will be
// stored) and a row buffer, getRowCallback fills rows, and releaseCallback hands both back. The
// guard calls releaseCallback exactly once, on every way out, once prepareCallback was called.
#pragma once

#include <cstdint>

#include "pxtif/filter.h"

namespace pxtif {

struct HostRows {
    SaveBlock* request;
    HostBitmap* workBitmap = nullptr;
    uint8_t* rowBuffer = nullptr;
    uintptr_t releaseToken = 0;
    bool prepared = false;

    explicit HostRows(SaveBlock* saveRequest) : request(saveRequest) {}
    ~HostRows();
    HostRows(const HostRows&) = delete;
    HostRows& operator=(const HostRows&) = delete;
};

// prepareCallback at the given depth; its result (1 or more is success).
int32_t prepareHostRows(HostRows* rows, int32_t bitsPerPixel);

// getRowCallback for source row rowIndex into buffer; its result (1 goes on).
int32_t fetchHostRow(HostRows* rows, uint8_t* buffer, int32_t rowIndex);

// What counts as a bottom-up source, in one place because the save ways differ: the uncompressed
// and LZW saves take viewPerspective 2 only; the Modified Huffman save takes 3 as well. Both have
// always done so, and files written by them are kept as they are.
inline bool rowSaveSourceBottomUp(const HostBitmap& source) { return source.viewPerspective == 2; }
inline bool mhSaveSourceBottomUp(const HostBitmap& source) {
    return source.viewPerspective == 2 || source.viewPerspective == 3;
}

// The source row stored as row i of height rows: bottom-up sources are asked for from their last
// row on, so that the file always receives the top row first.
inline int32_t sourceRowFor(int32_t i, int32_t height, bool bottomUp) { return bottomUp ? height - 1 - i : i; }

}  // namespace pxtif
