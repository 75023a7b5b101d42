/*
 * Walks a strip table in order and turns it into bounded reads. Starting a strip advances both
 * table cursors and sets the bytes left, which reads then use up. The cursor's remembered file
 * position lets adjoining strips skip a seek, so other reads on the handle must not come between.
 */
#include "strip_walk.h"

#include <algorithm>

#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxcommon {

StripStart startNextStrip(int32_t handle, StripTableCursor* cursor) {
    const StripWalkRules& rules = cursor->rules;
    cursor->stripBytesLeft = 0;
    if (cursor->tableEnded || cursor->offsetCursor == cursor->offsetEnd || *cursor->offsetCursor == 0 ||
        (rules.zeroCountEndsTable && *cursor->countCursor == 0)) {
        cursor->tableEnded = true;
        return StripStart::tableEnded;
    }
    // Both cursors move before any early return, so an empty or unseekable strip is still
    // consumed.
    const uint32_t offset = *cursor->offsetCursor++;
    uint32_t count = *cursor->countCursor++;
    if (rules.fileSize >= 0) {
        if (offset >= static_cast<uint32_t>(rules.fileSize)) return StripStart::empty;
        // With a file of 1000 bytes, offset 900 and count 300 leave 100.
        count = std::min(count, static_cast<uint32_t>(rules.fileSize) - offset);
    }
    int32_t start = 0;
    const bool inRange = checkedNarrow(offset, &start);
    // An offset beyond int32_t is never sought, as start would still be 0.
    const bool reached = inRange && ((!rules.seekEveryStrip && start == cursor->filePosition) ||
                                     krnSeek(handle, start, krnSeekSet) == start);
    cursor->filePosition = reached ? start : -1;
    if (!reached) return inRange && rules.seekFailureFails ? StripStart::seekFailed : StripStart::empty;
    int32_t bytes = 0;
    if (!checkedNarrow(count, &bytes)) bytes = 0;
    cursor->stripBytesLeft = std::max(bytes, 0);
    return cursor->stripBytesLeft > 0 ? StripStart::started : StripStart::empty;
}

int32_t readStripSpan(int32_t handle, StripTableCursor* cursor, uint8_t* buffer, int32_t capacity) {
    if (cursor->stripBytesLeft <= 0) return 0;
    const int32_t wanted = std::min(std::max(capacity, 0), cursor->stripBytesLeft);
    const int32_t got = krnRead(handle, buffer, wanted);
    if (got <= 0) {
        cursor->stripBytesLeft = 0;
        // The position is now unknown, which forces the next strip to seek.
        cursor->filePosition = -1;
        return got;
    }
    const int32_t taken = std::min(got, wanted);
    cursor->stripBytesLeft -= taken;
    cursor->filePosition += taken;
    if (cursor->rules.shortReadEndsStrip && taken < wanted) cursor->stripBytesLeft = 0;
    return taken;
}

int32_t readNextStripSpan(int32_t handle, StripTableCursor* cursor, uint8_t* buffer, int32_t capacity) {
    // One strip at most is started per call, so 0 can also mean an empty strip; tableEnded tells
    // them apart.
    if (cursor->stripBytesLeft <= 0 && startNextStrip(handle, cursor) != StripStart::started) return 0;
    return readStripSpan(handle, cursor, buffer, capacity);
}

}  // namespace pxcommon
