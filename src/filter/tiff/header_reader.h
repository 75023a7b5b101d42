// The 8-byte TIFF header: byte order, the version 42 and the first directory.
#pragma once

#include <cstdint>

#include "tiff/directory_reader.h"
#include "tiff/tiff_cursor.h"

namespace pxtif {

// Checks the header at the current position (the caller has sought to 0), then moves to the first
// directory and reads its entry count. true leaves the position on the first entry; false for a header
// that is short, of another byte order or version, or whose first directory cannot be reached.
bool readHeader(int32_t handle, TiffCursor* cursor);

// The same checks through reader, from offset 0 on, and the first directory's entry count.
bool readHeader(DirectoryReader& reader, TiffCursor* cursor);

}  // namespace pxtif
