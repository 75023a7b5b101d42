// The pass both sides make over every decoded row: a position-weighted sum of the row's 64-bit
// words, folded into a digest of the page. It reads every byte, costs about what a copy costs, and
// tells apart rows whose bytes were swapped, shifted or misplaced (tile columns in the wrong place,
// RGB turned into BGR), so that equal digests mean equal pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace compare {

// The bits of a row's last byte that hold pixels; the padding bits of a bilevel row are no pixels
// and may differ between decoders.
inline uint8_t lastByteMask(int64_t bitsPerRow) {
    const int64_t used = bitsPerRow % 8;
    return used == 0 ? uint8_t{0xFF} : uint8_t(0xFF << (8 - used));
}

struct PageDigest {
    uint64_t value = 0;
    int64_t rows = 0;
};

inline void digestRow(PageDigest& page, const uint8_t* row, size_t bytes, uint8_t lastMask) {
    // Four lanes of Fletcher sums: a is the plain sum, b the running sum of a, so every word
    // counts with a weight that depends on its place.
    uint64_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (; at + 32 < bytes; at += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, row + at + 8 * lane, 8);
            a[lane] += word;
            b[lane] += a[lane];
        }
    }
    // The last 1 to 32 bytes, with the padding bits cleared.
    uint8_t tail[32] = {};
    if (bytes > 0) {
        std::memcpy(tail, row + at, bytes - at);
        tail[bytes - at - 1] &= lastMask;
    }
    for (int lane = 0; lane < 4; ++lane) {
        uint64_t word;
        std::memcpy(&word, tail + 8 * lane, 8);
        a[lane] += word;
        b[lane] += a[lane];
    }
    uint64_t rowValue = bytes;
    for (int lane = 0; lane < 4; ++lane) rowValue = (rowValue ^ a[lane]) * 0x9E3779B97F4A7C15u + b[lane];
    page.value = (page.value ^ rowValue) * 0xC2B2AE3D27D4EB4Fu + 1;
    ++page.rows;
}

}  // namespace compare
