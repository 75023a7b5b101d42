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

// Sets the bits of the black runs of a row given by its changes (positions where the colour turns,
// white to black first): [positions[0], positions[1]), [positions[2], positions[3]), ... When count
// is odd the entry after the last change holds where the last black run ends.
inline void setBitRuns(uint8_t* row, const int32_t* positions, int32_t count) {
    for (int32_t i = 0; i < count; i += 2) setBitRun(row, positions[i], positions[i + 1]);
}

}  // namespace pxcommon
