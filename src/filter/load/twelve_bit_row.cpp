#include "load/twelve_bit_row.h"

namespace pxtif {

void reduce12BitRow(uint8_t* row, int32_t pixelCount) {
    // Byte i is written after bytes 2i and 2i + 1 were read, and never ahead of them.
    for (int32_t i = 0; i < pixelCount; ++i) {
        const uint32_t low = row[2 * i];
        const uint32_t high = row[2 * i + 1];
        row[i] = static_cast<uint8_t>(high << 4 | low >> 4);
    }
}

}  // namespace pxtif
