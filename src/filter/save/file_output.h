// Writing the save side's numbers to the file: whole writes only, and the strip tables (offsets and
// byte counts) in the file's byte order, a block at a time so that no table is copied whole.
#pragma once

#include <cstdint>

namespace pxtif {

// pxOk when all count bytes were written at the current position, pxShortWrite when the write came short.
int32_t writeAll(int32_t handle, const void* bytes, int32_t count);

// The count 32-bit values, in byteOrder. pxOk or pxShortWrite.
int32_t writeU32Values(int32_t handle, const uint32_t* values, int32_t count, char byteOrder);

// The offsets of count strips stored back to back from firstOffset, strip i holding byteCounts[i]
// bytes: firstOffset, firstOffset + byteCounts[0], ... in byteOrder. pxOk or pxShortWrite.
int32_t writeStripOffsets(int32_t handle, uint32_t firstOffset, const uint32_t* byteCounts, int32_t count,
                          char byteOrder);

}  // namespace pxtif
