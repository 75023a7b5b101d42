// The bit reader of the T.4 decoders (the Modified Huffman rows of the filter and the fax library's
// rows): the next coded bits left-aligned in a 64-bit window, taken from a byte buffer that a Source
// loads again when it runs dry. Below the valid bits the window holds only zeros; once the input
// has ended zero bits follow, which no run code matches, and `bits` going below zero tells that bits
// past the end were used.
//
// A Source gives the policy of the two users:
//   static constexpr int32_t loadBelow;  // the buffer is loaded again only while the window holds
//                                        // fewer bits than this (so file reads come when needed)
//   bool load(T4BitReader& reader);      // points next/end at fresh bytes; false when none follow
#pragma once

#include <cstdint>
#include <cstring>

#include "bit_reversal.h"
#include "compiler.h"

namespace pxcommon {

struct T4BitReader {
    uint64_t window = 0;           // next bits, most significant first; below the valid bits only zeros
    int32_t bits = 0;              // valid bits in window; negative once zeros past the end were used
    const uint8_t* next = nullptr; // next byte of the buffer not yet in the window
    const uint8_t* end = nullptr;  // end of the bytes loaded into the buffer
    bool reversed = false;         // FillOrder 2: each byte's first bit is its lowest
};

// Turns the bits of each byte of word around (FillOrder 2), three swaps instead of eight look-ups.
inline uint64_t reverseBitsInBytes(uint64_t word) {
    word = ((word >> 1) & 0x5555555555555555u) | ((word & 0x5555555555555555u) << 1);
    word = ((word >> 2) & 0x3333333333333333u) | ((word & 0x3333333333333333u) << 2);
    return ((word >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((word & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// Byte by byte to the end of the buffer, loading the next one from the source when the window
// needs it. Kept out of line (it runs once a buffer), and given and returning the reader by value
// so that the decoding loops can keep theirs in registers.
template <typename Source>
PXCOMMON_NOINLINE T4BitReader t4RefillSlow(T4BitReader reader, Source& source) {
    if (reader.bits < 0) return reader;  // already past the end: only zeros follow
    while (reader.bits <= 56) {
        if (reader.next == reader.end && (reader.bits >= Source::loadBelow || !source.load(reader))) return reader;
        const uint8_t byte = *reader.next++;
        reader.window |= uint64_t{reader.reversed ? reversedBytes[byte] : byte} << (56 - reader.bits);
        reader.bits += 8;
    }
    return reader;
}

// After this at least 32 bits are in the window, unless the input has ended (zeros follow then) or
// the source keeps its next load for later.
template <typename Source>
inline void t4Refill(T4BitReader& reader, Source& source) {
    if (reader.bits >= 32) return;
    if (reader.end - reader.next >= 8 && reader.bits >= 0) {
        // One unaligned 8-byte load instead of a byte at a time; only whole bytes go in, so the
        // window's low bits stay zero and the row ends keep their byte boundaries.
        uint64_t word = 0;
        std::memcpy(&word, reader.next, sizeof word);
        word = byteSwap(word);
        if (reader.reversed) word = reverseBitsInBytes(word);
        const int32_t bytes = (64 - reader.bits) >> 3;
        const int32_t taken = bytes * 8;
        const uint64_t fresh = taken == 64 ? word : (word >> (64 - taken)) << (64 - taken);
        reader.window |= fresh >> reader.bits;
        reader.next += bytes;
        reader.bits += taken;
        return;
    }
    reader = t4RefillSlow(reader, source);
}

inline uint32_t t4Peek(const T4BitReader& reader, int32_t count) {
    return static_cast<uint32_t>(reader.window >> (64 - count));
}

// count below 64: every code, plainly shifted (no test on the critical path of a code).
inline void t4Consume(T4BitReader& reader, int32_t count) {
    reader.window <<= count;
    reader.bits -= count;
}

// count up to the whole window: an EOL's 1 can be its last valid bit.
inline void t4ConsumeUpTo64(T4BitReader& reader, int32_t count) {
    reader.window = count < 64 ? reader.window << count : 0;
    reader.bits -= count;
}

// True when the reader has used bits past the end of the input.
inline bool t4Overrun(const T4BitReader& reader) { return reader.bits < 0; }

}  // namespace pxcommon
