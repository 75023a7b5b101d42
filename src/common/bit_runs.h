// Drawing a run of black pixels into a bilevel row: its bits set to 1, the first pixel of a byte in
// its most significant bit. The Modified Huffman decoder and the fax library's rows draw alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pxcommon {

// Sets the bits of pixels [start, end) of row; nothing when the run is empty. Most runs are
// short: the first byte's share is set on its own, then whole bytes, then the last byte's share.
inline void setBitRun(uint8_t* row, int32_t start, int32_t end) {
    if (start >= end) return;
    uint8_t* byte = row + (start >> 3);
    const int32_t offset = start & 7;
    int32_t count = end - start;
    if (offset > 0) {
        const int32_t inFirst = count < 8 - offset ? count : 8 - offset;
        *byte |= static_cast<uint8_t>((0xFF >> offset) & (0xFF << (8 - offset - inFirst)));
        count -= inFirst;
        ++byte;
    }
    const int32_t whole = count >> 3;
    std::memset(byte, 0xFF, static_cast<size_t>(whole));
    byte += whole;
    count -= whole * 8;
    if (count > 0) *byte |= static_cast<uint8_t>(0xFF << (8 - count));
}

}  // namespace pxcommon
