// Collects code words into a byte buffer, first bit in the most significant position. The owner
// drains the buffer to the file between rows; codes are never split by a drain.
#pragma once

#include <cstdint>

namespace pxfax {

struct FaxBitWriter {
    uint64_t pending;  // bits not yet stored, in the low `bits` bits
    int32_t bits;
    uint8_t* next;     // where the next byte goes
    uint8_t* begin;
    uint8_t* limit;
};

// Adds a code of up to 25 bits.
inline void faxPutBits(FaxBitWriter& writer, uint32_t code, int32_t length) {
    writer.pending = (writer.pending << length) | code;
    writer.bits += length;
    if (writer.bits >= 32) {
        writer.bits -= 32;
        const uint32_t word = static_cast<uint32_t>(writer.pending >> writer.bits);
        writer.next[0] = static_cast<uint8_t>(word >> 24);
        writer.next[1] = static_cast<uint8_t>(word >> 16);
        writer.next[2] = static_cast<uint8_t>(word >> 8);
        writer.next[3] = static_cast<uint8_t>(word);
        writer.next += 4;
    }
}

// Stores the pending bits, the last byte filled with 0 bits.
inline void faxFlushBits(FaxBitWriter& writer) {
    while (writer.bits > 0) {
        const int32_t shift = writer.bits - 8;
        *writer.next++ = static_cast<uint8_t>(shift >= 0 ? writer.pending >> shift : writer.pending << -shift);
        writer.bits = shift > 0 ? shift : 0;
    }
}

}  // namespace pxfax
