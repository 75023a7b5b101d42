// Drawing a run of black pixels into a bilevel row: its bits set to 1, the first pixel of a byte in
// its most significant bit. The Modified Huffman decoder and the fax library's rows draw alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pxcommon {

// Sets the bits of pixels [start, end) of row; nothing when the run is empty.
inline void setBitRun(uint8_t* row, int32_t start, int32_t end) {
    if (start >= end) return;
    const int32_t first = start >> 3;
    const int32_t last = (end - 1) >> 3;
    const auto headMask = static_cast<uint8_t>(0xFFu >> (start & 7));
    const auto tailMask = static_cast<uint8_t>(0xFFu << (7 - ((end - 1) & 7)));
    if (first == last) {
        row[first] |= static_cast<uint8_t>(headMask & tailMask);
        return;
    }
    row[first] |= headMask;
    const int32_t middle = last - first - 1;
    if (middle > 0) std::memset(row + first + 1, 0xFF, static_cast<size_t>(middle));
    row[last] |= tailMask;
}

}  // namespace pxcommon
