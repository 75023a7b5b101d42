// Reads a strip's coded bits with the T.4 bit reader (t4_bit_reader.h) through a fixed input buffer
// that is refilled with spans of the strip from the strip walk (strip_walk.h), eagerly: a load is
// made whenever the buffer is empty and the window has room. Once the strip's bytes are used up,
// zero bits follow.
#pragma once

#include <cstdint>

#include "strip_walk.h"
#include "t4_bit_reader.h"

namespace pxfax {

// The strip's bytes in the file, read a buffer at a time.
struct FaxStripInput {
    static constexpr int32_t loadBelow = 57;  // whenever a byte fits in the window
    uint8_t* buffer;       // the input buffer
    int32_t capacity;      // its size
    int32_t fileHandle;
    pxcommon::StripTableCursor* strips;  // the walk of the page's strips; its current strip is read

    bool load(pxcommon::T4BitReader& reader);
};

struct FaxBitReader : pxcommon::T4BitReader {
    FaxStripInput input;
};

// Starts reading the strip the walk has just started (or, when it is empty, nothing).
void faxStartStrip(FaxBitReader* reader);

// After this at least 32 bits are in the window unless the strip has ended (zeros follow then).
inline void faxRefill(FaxBitReader& reader) { pxcommon::t4Refill(reader, reader.input); }

// True when no real bit is left: the window is empty and the strip has no bytes left.
inline bool faxExhausted(const FaxBitReader& reader) {
    return reader.bits <= 0 && reader.next == reader.end && reader.input.strips->stripBytesLeft <= 0;
}

}  // namespace pxfax
