// Stored strip bytes for the readers that take rows as the strips hold them: the strip data is read
// in blocks, so that a page of narrow rows costs one file read per block instead of one per row.
#pragma once

#include <cstdint>

#include "kernel_guards.h"
#include "load/page_load.h"
#include "load/strip_chain.h"

namespace pxtif {

// The largest block read ahead; rows at least this long are read straight into the row.
constexpr int32_t stripInputBytes = 65536;
// Strips whose ends one block may hold; a refill stops at the last of them.
constexpr int32_t stripInputEnds = 32;

// A block holds the strips' bytes as one stream, strip after strip. A read of the chain that brings
// nothing ends the row that meets it, as when each row read the chain itself: met while filling
// the block, it waits at the block's end (pendingStop).
struct StripInput {
    int32_t handle = -1;
    bool oneStrip = false;  // the page's only strip is read on from the file position, whatever its byte count says
    StripChain chain;       // pages of several strips go strip by strip
    pxcommon::KrnBlock block;
    int32_t blockSize = 0;
    int32_t position = 0;  // next unused byte of block
    int32_t filled = 0;    // bytes the last refill put into block
    bool ended = false;    // oneStrip: a read brought nothing, so the file holds no more
    bool pendingStop = false;
    int32_t endCount = 0;
    int32_t stripEnds[stripInputEnds] = {};  // where in block each strip read whole by the refill ends
};

// Sets up the input on the page's strips from where the file stands (the caller has sought the
// strip of a one-strip page). The block never holds more than stripInputBytes, nor more than the
// page's strips (its one strip) hold. pxOk or pxNoMemory.
int32_t startStripInput(const PageLoad& page, StripInput* input);

// Fills target with byteCount bytes of strip data, as far as the data reaches. The reads come
// exactly as if target were read on its own: a read that gives nothing (the file or the strip
// table ends, a strip is empty or cannot be sought) ends this fill, and the next fill goes on
// after it; on a page of one strip nothing more is read then.
void fillFromStrips(StripInput* input, uint8_t* target, int32_t byteCount);

// The next byteCount bytes when the block holds them all: they are used up and handed out where
// they lie, so that a row needs no copy. nullptr otherwise (fillFromStrips then fills the row).
inline uint8_t* takeFromBlock(StripInput* input, int32_t byteCount) {
    if (byteCount <= 0 || input->filled - input->position < byteCount) return nullptr;
    uint8_t* at = input->block.get() + input->position;
    input->position += byteCount;
    return at;
}

// Drops what is left of the current strip, so that the next fill starts the next strip. A page of
// one strip has no next strip and is left as it is.
void skipStripRest(StripInput* input);

}  // namespace pxtif
