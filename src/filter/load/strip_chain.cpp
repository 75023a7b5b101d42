#include "load/strip_chain.h"

#include <algorithm>

#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxtif {

StripChain startStripChain(const TiffDirectory& directory) {
    StripChain chain;
    chain.offsetCursor = directory.stripOffsets;
    chain.countCursor = directory.stripByteCounts;
    chain.offsetEnd = directory.stripOffsets == nullptr ? nullptr : directory.stripOffsets + std::max(directory.stripCount, 0);
    return chain;
}

int32_t readStripChain(int32_t handle, StripChain* chain, int32_t byteCount, uint8_t* buffer) {
    if (chain->stripBytesLeft <= 0) {
        if (chain->offsetCursor == chain->offsetEnd || *chain->offsetCursor == 0) return 0;
        int32_t offset = 0;
        const bool reachable = pxcommon::checkedNarrow(*chain->offsetCursor, &offset) &&
                               (offset == chain->filePosition || krnSeek(handle, offset, 0) == offset);
        chain->filePosition = reachable ? offset : -1;
        int32_t count = 0;
        if (!pxcommon::checkedNarrow(*chain->countCursor, &count)) count = 0;
        ++chain->offsetCursor;
        ++chain->countCursor;
        chain->stripBytesLeft = reachable ? count : 0;
        // An empty or unreachable strip gives nothing, and counts as read: the next request starts
        // the strip after it, so that strip n is always the n-th strip started.
        if (chain->stripBytesLeft <= 0) return 0;
    }
    const int32_t wanted = std::min(std::max(byteCount, 0), chain->stripBytesLeft);
    const int32_t got = krnRead(handle, buffer, wanted);
    // A strip whose data cannot be read any further (the file ends) is finished; the next request
    // starts the next strip.
    chain->stripBytesLeft = got > 0 ? chain->stripBytesLeft - got : 0;
    chain->filePosition = got > 0 ? chain->filePosition + got : -1;
    return got;
}

}  // namespace pxtif
