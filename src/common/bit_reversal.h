// FillOrder 2 stores each byte's first pixel in its least significant bit. The codec works on the
// usual order (first bit in the most significant position) and turns whole buffers around at the
// file boundary, so the coding loops never see the difference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pxcommon {

constexpr std::array<uint8_t, 256> makeReversedBytes() {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (value & (1 << bit)) reversed |= 0x80 >> bit;
        }
        table[static_cast<size_t>(value)] = static_cast<uint8_t>(reversed);
    }
    return table;
}

inline constexpr std::array<uint8_t, 256> reversedBytes = makeReversedBytes();

inline void reverseBitOrder(uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) bytes[i] = reversedBytes[bytes[i]];
}

}  // namespace pxcommon
