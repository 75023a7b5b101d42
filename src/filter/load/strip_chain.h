// Reading a page's strip data as one stream: a strip is taken up where the previous one ends.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"

namespace pxtif {

struct StripChain {
    int32_t stripBytesLeft = 0;              // bytes of the current strip not yet read
    const uint32_t* offsetCursor = nullptr;  // the next strip's offset
    const uint32_t* countCursor = nullptr;   // the next strip's byte count
    const uint32_t* offsetEnd = nullptr;     // past the last strip of the table
    int64_t filePosition = -1;               // where the chain's last read left the file; -1: not known
};

// Cursors on the first strip of the directory's tables (stripCount of them, as fitted).
StripChain startStripChain(const TiffDirectory& directory);

// Reads up to byteCount bytes of strip data into buffer: the rest of the current strip, or the
// start of the next one (with a seek) when the current one is used up. A read never passes the end
// of a strip; a strip that is empty or whose offset cannot be sought gives 0 and is done with. A
// strip that starts where the last read ended needs no seek; nothing else may move the file
// between the chain's reads.
// Returns what krnRead returned, or 0 when the strip table is exhausted.
int32_t readStripChain(int32_t handle, StripChain* chain, int32_t byteCount, uint8_t* buffer);

}  // namespace pxtif
