// Steps along the directory chain: each directory ends with a 4-byte link to the next one.
#pragma once

#include <cstdint>

#include "tiff/tiff_cursor.h"
#include "tiff/tiff_numbers.h"

namespace pxtif {

// The one rule of where the chain ends: a link of 8 or less (0 ends the chain, and no directory
// lies inside the header), or one naming a place in the last 64 bytes of the file, where a
// directory is not followed. Links are read as signed 32-bit offsets.
constexpr int64_t trailingBytesNotFollowed = 64;
constexpr bool linkIntoHeader(int64_t link) { return link <= headerBytes; }
constexpr bool linkEndsChain(int32_t link, int32_t fileSize) {
    return linkIntoHeader(link) || link >= int64_t{fileSize} - trailingBytesNotFollowed;
}

// Reads the link at the current position (the end of the cursor's directory) into *link. 1 when the
// link may be followed: above 8 (0 ends the chain, and no directory lies inside the header) and below
// fileSize - 64 (a directory that would start in the last 64 bytes is not followed). 0 otherwise. The
// cursor is not changed; the position has moved 4 bytes once the link was read.
int32_t readDirectoryLink(int32_t handle, const TiffCursor& cursor, int32_t fileSize, int32_t* link);

// Moves to the directory at link and reads its entry count; 1 leaves the position on its first entry.
// 0 when the seek misses or the count is short (the cursor then names the new offset with the old
// count).
int32_t enterDirectory(int32_t handle, TiffCursor* cursor, int32_t link);

// readDirectoryLink, then enterDirectory: 1 when the cursor names the next directory, 0 at the end of
// the chain.
int32_t nextDirectory(int32_t handle, TiffCursor* cursor, int32_t fileSize);

// File position of the link of the cursor's directory: behind its entry count and its 12-byte
// entries. 0 when that position is beyond what a signed 32-bit offset can name.
int32_t directoryLinkPosition(const TiffCursor& cursor, int32_t* position);

}  // namespace pxtif
