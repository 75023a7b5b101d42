/*
 * Works on row tails in blocks, scanning backwards for zeros and filling forwards with a repeated
 * pixel.
 */
#include "load/row_tail.h"

#include <algorithm>
#include <cstring>

namespace pxtif {

int64_t zeroTailStart(const uint8_t* row, int64_t bytes) {
    static constexpr uint8_t zeros[4096] = {};
    int64_t end = bytes;
    // Whole blocks go first; the byte loop then handles the block that failed to match, or a
    // remainder shorter than one.
    while (end >= static_cast<int64_t>(sizeof zeros) &&
           std::memcmp(row + end - static_cast<int64_t>(sizeof zeros), zeros, sizeof zeros) == 0) {
        end -= static_cast<int64_t>(sizeof zeros);
    }
    while (end > 0 && row[end - 1] == 0) --end;
    return end;
}

void repeatPixel(uint8_t* row, int64_t from, int64_t end, int32_t pixelBytes) {
    if (from <= 0 || from >= end || pixelBytes <= 0) return;
    uint8_t* const first = row + (from - 1) * pixelBytes;
    const int64_t total = (end - from + 1) * pixelBytes;
    // What is written so far, the pixel itself at first, copied behind itself.
    for (int64_t have = pixelBytes; have < total;) {
        // Never more than have, so source and target cannot overlap: 15 bytes of 3-byte pixels
        // take copies of 3, 6 and 3.
        const int64_t more = std::min(have, total - have);
        std::memcpy(first + have, first, static_cast<size_t>(more));
        have += more;
    }
}

}  // namespace pxtif
