// Reads a strip's coded bits with the T.4 bit reader (t4_bit_reader.h) through a fixed input buffer
// that is refilled from the file, eagerly: a load is made whenever the buffer is empty and the
// window has room. Once the strip's bytes are used up, zero bits follow.
#pragma once

#include <cstdint>

#include "t4_bit_reader.h"

namespace pxfax {

// The strip's bytes in the file, read a buffer at a time.
struct FaxStripInput {
    static constexpr int32_t loadBelow = 57;  // whenever a byte fits in the window
    uint8_t* buffer;       // the input buffer
    int32_t capacity;      // its size
    int32_t fileHandle;
    int32_t bytesLeft;     // strip bytes not yet read from the file

    bool load(pxcommon::T4BitReader& reader);
};

struct FaxBitReader : pxcommon::T4BitReader {
    FaxStripInput input;
};

// Starts reading a strip of byteCount bytes at the file's current position.
void faxStartStrip(FaxBitReader* reader, int32_t fileHandle, int32_t byteCount);

// After this at least 32 bits are in the window unless the strip has ended (zeros follow then).
inline void faxRefill(FaxBitReader& reader) { pxcommon::t4Refill(reader, reader.input); }

// True when no real bit is left: the window is empty and the strip has no bytes left.
inline bool faxExhausted(const FaxBitReader& reader) {
    return reader.bits <= 0 && reader.next == reader.end && reader.input.bytesLeft == 0;
}

}  // namespace pxfax
