// Reads a strip's coded bits through a fixed input buffer that is refilled from the file. The next
// bits sit left-aligned in a 64-bit window; once the strip's bytes are used up, zero bits follow,
// which no code word can match, and `bits` going below zero tells that the data ran out.
#pragma once

#include <cstdint>

namespace pxfax {

struct FaxBitReader {
    uint64_t window;       // next bits, most significant first; below the valid bits only zeros
    int32_t bits;          // valid bits in window; negative once zeros past the end were used
    const uint8_t* next;   // next unread byte of the buffer
    const uint8_t* end;    // end of the bytes loaded into the buffer
    uint8_t* buffer;       // the input buffer
    int32_t capacity;      // its size
    int32_t fileHandle;
    int32_t bytesLeft;     // strip bytes not yet read from the file
    bool reversed;         // FillOrder 2: bytes are turned around as they are loaded
};

// Starts reading a strip of byteCount bytes at the file's current position.
void faxStartStrip(FaxBitReader* reader, int32_t fileHandle, int32_t byteCount);

// Loads the next buffer from the file and tops up the window; used when the buffer is nearly empty.
void faxRefillSlow(FaxBitReader* reader);

// After this at least 32 bits are in the window unless the strip has ended (zeros follow then).
inline void faxRefill(FaxBitReader& reader) {
    if (reader.bits >= 32) return;
    if (reader.end - reader.next >= 8 && reader.bits >= 0) {
        const uint8_t* p = reader.next;
        const uint64_t word = (uint64_t{p[0]} << 56) | (uint64_t{p[1]} << 48) | (uint64_t{p[2]} << 40) |
                              (uint64_t{p[3]} << 32) | (uint64_t{p[4]} << 24) | (uint64_t{p[5]} << 16) |
                              (uint64_t{p[6]} << 8) | uint64_t{p[7]};
        const int32_t bytes = (64 - reader.bits) >> 3;
        // Only whole bytes go in, so the window's low bits stay zero.
        const int32_t taken = bytes * 8;
        const uint64_t fresh = taken == 64 ? word : (word >> (64 - taken)) << (64 - taken);
        reader.window |= fresh >> reader.bits;
        reader.next += bytes;
        reader.bits += taken;
        return;
    }
    faxRefillSlow(&reader);
}

inline uint32_t faxPeek(const FaxBitReader& reader, int32_t count) {
    return static_cast<uint32_t>(reader.window >> (64 - count));
}

// count may be the whole window: an EOL's 1 can be its last valid bit.
inline void faxConsume(FaxBitReader& reader, int32_t count) {
    reader.window = count < 64 ? reader.window << count : 0;
    reader.bits -= count;
}

// True when the reader has used bits past the end of the strip.
inline bool faxOverrun(const FaxBitReader& reader) { return reader.bits < 0; }

// True when no real bit is left: the window is empty and the strip has no bytes left.
inline bool faxExhausted(const FaxBitReader& reader) {
    return reader.bits <= 0 && reader.next == reader.end && reader.bytesLeft == 0;
}

}  // namespace pxfax
