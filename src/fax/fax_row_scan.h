// Finding the changing elements of a packed row of 1-bit pixels (1 = black), 64 pixels at a time.
#pragma once

#include <cstdint>

#include "fax_changes.h"

namespace pxfax {

// Bytes a scan buffer for rows of the width needs: whole 64-bit words and one more.
constexpr int32_t faxScanBytes(int32_t width) { return ((width + 63) / 64 + 1) * 8; }

// Copies rowBytes bytes of the host's row into scan (faxScanBytes(width) bytes), inverted when asked,
// with the bits past the width and the words after it cleared.
void faxPrepareScanRow(const uint8_t* row, int32_t width, bool invert, uint8_t* scan);

// The changes of a row prepared by faxPrepareScanRow, closed with sentinels.
void faxScanChanges(const uint8_t* scan, int32_t width, FaxChanges& changes);

}  // namespace pxfax
