// Walking a file's pages: from the header along the directory chain, decoding each directory
// reached. One walk serves the information query, the load and the save side's search for the
// last directory, so that they all agree on which page a file's n-th page is.
//
// The walk never loops: a link to a directory it has already reached ends the chain, like a link
// of 0. When a later directory is reached but does not decode, the chain ends on the page before.
// The walk itself decodes directories in the header mode, whatever the caller asks for, so that the
// load and the information query always agree on which page a file's n-th page is; in full mode
// only the page reached is decoded again with its strip tables. Directories are read through a
// window on the stack (directory_reader.h); the file position is left wherever that left it.
#pragma once

#include <cstdint>

#include "tiff/tiff_cursor.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

// Sets directory->fileSize (krnSeek to the end), seeks to 0, reads the header and decodes the first
// directory, then steps on until page pageNumber (counted from 1; 1 or less is the first page) or
// the end of the chain. fullMode as for decodeDirectory. On any result but described the directory
// holds no tables.
enum class WalkResult : uint8_t {
    described,       // the cursor and directory describe page *describedPage (pageNumber, or the
                     // last page when the chain ends before it); in full mode the caller owns the
                     // strip tables; walkToLastDirectory: *linkPosition names the last link
    notTiff,         // the header or the first directory cannot be read
    noMemory,        // no memory for the record of directories reached (chains of over 64 pages)
    pageUnreadable,  // full mode: a page after the first was reached, but its strip tables cannot
                     // be read; it is refused rather than replaced by another page
    linkOutOfRange,  // walkToLastDirectory: the last link's position is beyond a signed offset
};

WalkResult walkToPage(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t pageNumber,
                   int32_t fullMode, int32_t* describedPage);

// walkToPage that goes on from the thread's memory of its last walk of the file (walk_memory.h)
// and remembers the pages it reaches; the same answers. The exports walk afresh; the host's own
// look at a page before it loads it uses this, so that it costs one directory after the page before.
WalkResult walkToPageRemembering(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t pageNumber,
                                 int32_t fullMode, int32_t* describedPage);

// Goes on from the directory that cursor names and directory holds (decoded) to the last directory
// of the chain. *linkPosition receives the file position of the
// last directory's link. described, noMemory (the directory then holds no tables) or
// linkOutOfRange.
WalkResult walkToLastDirectory(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode,
                            int32_t* linkPosition);

}  // namespace pxtif
