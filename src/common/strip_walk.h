// The strip walk: a page's strip (or tile) table taken in table order, each strip sought in the
// file and its bytes read in spans no longer than the caller's buffer and never past the strip's
// end, so that a strip of any length is read through a buffer of bounded size.
//
// The filter and the fax library walk their tables by different rules, which the cursor carries:
// the filter fits its table to the file before it walks it (its defaults below); the fax library
// gets the table as the host passed it, ended by a 0 entry, and cuts it here.
#pragma once

#include <cstdint>

namespace pxcommon {

struct StripWalkRules {
    int32_t fileSize = -1;            // 0 or more: strips are cut to a file of this size, and one that
                                      // starts at or past its end is empty (and not sought)
    bool zeroCountEndsTable = false;  // a 0 byte count ends the table as a 0 offset does (else that
                                      // strip is empty and the walk goes on)
    bool seekEveryStrip = false;      // every strip is sought, also where the last read left the file
    bool seekFailureFails = false;    // a strip that cannot be sought ends the walk with
                                      // StripStart::seekFailed (else the strip is empty)
    bool shortReadEndsStrip = false;  // a read that brings fewer bytes than asked ends the strip
};

// Where the walk stands in the strip table and the file.
struct StripTableCursor {
    int32_t stripBytesLeft = 0;              // bytes of the current strip not yet read
    const uint32_t* offsetCursor = nullptr;  // the next strip's offset
    const uint32_t* countCursor = nullptr;   // the next strip's byte count
    const uint32_t* offsetEnd = nullptr;     // past the last strip of the table; nullptr: only a 0
                                             // entry ends it
    int64_t filePosition = -1;               // where the last read left the file; -1: not known
    bool tableEnded = false;                 // a 0 entry (or offsetEnd) was met: no strip follows
    StripWalkRules rules;
};

enum class StripStart {
    started,     // the file stands at the strip's first byte; stripBytesLeft of it are to be read
    empty,       // the strip has no bytes to read (none counted, outside the file, or not sought)
    tableEnded,  // no strip is left in the table
    seekFailed,  // seekFailureFails: the strip's offset could not be sought
};

// Takes up the next strip of the table, dropping what is left of the current one; an empty
// strip is done with, so that the n-th call always starts the n-th strip.
StripStart startNextStrip(int32_t handle, StripTableCursor* cursor);

// Reads the next bytes of the current strip into buffer: at most capacity, never past the strip's
// end. The bytes read, or what krnRead returned when it brought nothing (a strip that cannot be read
// any further is finished then); 0 without a read when the strip is used up.
int32_t readStripSpan(int32_t handle, StripTableCursor* cursor, uint8_t* buffer, int32_t capacity);

// A span of the current strip, or of the next one when the current one is used up: the strips
// read as one stream, strip n always the n-th strip started. 0 once the table has ended.
int32_t readNextStripSpan(int32_t handle, StripTableCursor* cursor, uint8_t* buffer, int32_t capacity);

}  // namespace pxcommon
