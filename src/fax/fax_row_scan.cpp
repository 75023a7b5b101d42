#include "fax_row_scan.h"

#include <cstring>

#include "compiler.h"

namespace pxfax {

void faxPrepareScanRow(const uint8_t* row, int32_t width, bool invert, uint8_t* scan) {
    const int32_t rowBytes = (width + 7) / 8;
    std::memcpy(scan, row, static_cast<size_t>(rowBytes));
    std::memset(scan + rowBytes, 0, static_cast<size_t>(faxScanBytes(width) - rowBytes));
    if (invert) {
        for (int32_t i = 0; i < rowBytes; ++i) scan[i] = static_cast<uint8_t>(~scan[i]);
    }
    if (width & 7) scan[rowBytes - 1] &= static_cast<uint8_t>(0xFFu << (8 - (width & 7)));
}

void faxScanChanges(const uint8_t* scan, int32_t width, FaxChanges& changes) {
    int32_t* positions = changes.positions;
    int32_t count = 0;
    uint64_t previous = 0;  // the pixel left of the word; left of the row is white
    const int32_t words = (width + 63) / 64;
    for (int32_t w = 0; w < words; ++w) {
        const uint8_t* p = scan + 8 * w;
        const uint64_t pixels = (uint64_t{p[0]} << 56) | (uint64_t{p[1]} << 48) | (uint64_t{p[2]} << 40) |
                                (uint64_t{p[3]} << 32) | (uint64_t{p[4]} << 24) | (uint64_t{p[5]} << 16) |
                                (uint64_t{p[6]} << 8) | uint64_t{p[7]};
        // A set bit marks a pixel that differs from its left neighbour.
        uint64_t turns = pixels ^ ((pixels >> 1) | (previous << 63));
        previous = pixels & 1;
        while (turns != 0) {
            const int32_t bit = pxcommon::leadingZeros(turns);
            const int32_t position = 64 * w + bit;
            if (position >= width) break;  // a row ending black turns back at the width
            positions[count++] = position;
            turns &= ~(uint64_t{1} << (63 - bit));
        }
    }
    changes.count = count;
    faxCloseChanges(changes, width);
}

}  // namespace pxfax
