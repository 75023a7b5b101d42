// 12-bit pages are stored two bytes per pixel, low byte first; the host gets them as 8-bit pixels,
// the upper eight of the twelve bits.
#pragma once

#include <cstdint>

namespace pxtif {

// Reduces pixelCount two-byte pixels of row in place: byte i becomes the upper eight bits of the
// twelve-bit value in bytes 2i (low) and 2i + 1 (high).
void reduce12BitRow(uint8_t* row, int32_t pixelCount);

}  // namespace pxtif
