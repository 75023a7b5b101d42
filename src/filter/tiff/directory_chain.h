// Steps along the directory chain: each directory ends with a 4-byte link to the next one.
#pragma once

#include <cstdint>

#include "tiff/directory_reader.h"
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

// Reads the link at the current position (the end of the cursor's directory) into *link. true when the
// link may be followed: above 8 (0 ends the chain, and no directory lies inside the header) and below
// fileSize - 64 (a directory that would start in the last 64 bytes is not followed); false otherwise. The
// cursor is not changed; the position has moved 4 bytes once the link was read.
bool readDirectoryLink(int32_t handle, const TiffCursor& cursor, int32_t fileSize, int32_t* link);

// Moves to the directory at link and reads its entry count; true leaves the position on its first entry;
// false when the seek misses or the count is short (the cursor then names the new offset with the old
// count).
bool enterDirectory(int32_t handle, TiffCursor* cursor, int32_t link);

// readDirectoryLink, then enterDirectory: true when the cursor names the next directory, false at the end of
// the chain.
bool nextDirectory(int32_t handle, TiffCursor* cursor, int32_t fileSize);

// The same two steps through reader, at the offsets the cursor names rather than at the file
// position: the link behind the cursor's entries, and the entry count at link.
bool readDirectoryLink(DirectoryReader& reader, const TiffCursor& cursor, int32_t* link);
bool enterDirectory(DirectoryReader& reader, TiffCursor* cursor, int32_t link);

// File position of the link of the cursor's directory: behind its entry count and its 12-byte
// entries. false when that position is beyond what a signed 32-bit offset can name.
bool directoryLinkPosition(const TiffCursor& cursor, int32_t* position);

}  // namespace pxtif
