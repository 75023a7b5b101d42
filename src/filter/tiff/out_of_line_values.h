// Values that a directory entry stores elsewhere in the file, behind the file offset in its value
// field. They are read only when they lie whole within the file, so that no count from the file
// can make the reader allocate or read more than the file holds.
#pragma once

#include <cstdint>

namespace pxtif {

// Seeks to offset when bytes of values starting there lie within a file of fileSize bytes. 1 when
// the position is now offset.
int32_t seekToValues(int32_t handle, uint32_t offset, int64_t bytes, int32_t fileSize);

// seekToValues, then one read of all bytes into buffer; 1 when they all arrived.
int32_t readValuesAt(int32_t handle, uint32_t offset, void* buffer, int32_t bytes, int32_t fileSize);

}  // namespace pxtif
