// The host side of a load as the targets play it: a bitmap to fill, a row callback that reads every
// byte it is handed (by copying it, which the address sanitizer checks as one range), stops a page larger than it takes on (the cap on the work one input can cause)
// or at a chosen row, and keeps the rows when asked to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxtif/filter.h"

namespace fuzzharness {

// The largest page, in pixels, and the most bytes over all loads of one input, that the host takes on.
constexpr int64_t largestPage = int64_t{1} << 18;
constexpr int64_t largestInputWork = int64_t{1} << 20;

struct LoadHost {
    // Rows come in the page's pixel format, not the bitmap's: a host that set up its own bitmap
    // (keepGeometry) reads them at the page's bits per pixel, never past a bitmap row.
    int32_t pageBits = 0;  // 0: the bitmap's
    int32_t stopAfterRows = 0;  // 0: never stop; else the callback stops once this many rows came
    bool keepRows = false;
    std::vector<std::vector<uint8_t>> rows;
    int64_t rowsSeen = 0;
    int64_t* inputWork = nullptr;  // bytes handed over so far for this input; null: no cap
};

// Bytes of one row handed over, as the host reads them.
int64_t hostRowBytes(const HostBitmap& bitmap, int32_t pageBits);

// fltLoad of the page of the named file into bitmap, rows going to host.
int32_t loadPage(const std::string& fileName, int32_t page, HostBitmap* bitmap, LoadHost* host);

// The row callback itself, for targets that call a decoder directly.
int32_t PXTIF_CALL hostTakesRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData);

}  // namespace fuzzharness
