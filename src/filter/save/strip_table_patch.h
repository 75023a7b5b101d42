// Rewriting a saved page's strip tables once the coded strip sizes are known.
#pragma once

#include <cstdint>

namespace pxtif {

// Goes back to the page's directory (directoryPosition, or the first directory named by the header
// when it is 0) and rewrites its strip tables for stripCount strips of the given byte counts, in the
// file's byte order: with one strip, the StripByteCounts entry itself; with more, the byte-count
// array and the offset array, the strips lying back to back behind both arrays. The file position
// is left inside the directory. pxOk on success; pxSeekFailed when a seek fails or an offset
// cannot be named; pxShortWrite on a short write; pxShortRead when the header or the directory
// cannot be read.
int32_t patchStripTables(int32_t handle, const uint32_t* stripByteCounts, int32_t stripCount,
                         int32_t directoryPosition);

}  // namespace pxtif
