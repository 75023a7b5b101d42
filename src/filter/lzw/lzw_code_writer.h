// Packing the LZW encoder's codes into its output buffer, most significant bit first.
//
// A code is 9 to 12 bits and falls across two or three bytes. Storing those bytes one by one, in a
// function of its own, cost a call and up to three dependent read-modify-writes for every code. The
// writer is inline and keeps the bits in a 64-bit register instead: each code is one shift and one
// or, and whole 32-bit words go to the buffer with one store.
#pragma once

#include <cstdint>

#include "byte_order.h"

namespace pxtif {

class LzwCodeWriter {
public:
    // Picks up the stream where bitPosition (a bit offset into buffer) left it: the bits of a
    // partly filled byte there come back into the register.
    LzwCodeWriter(uint8_t* buffer, int32_t bitPosition)
        : out_(buffer + bitPosition / 8), pendingBits_(bitPosition % 8), bitPosition_(bitPosition) {
        if (pendingBits_ > 0) pending_ = *out_ >> (8 - pendingBits_);
    }

    int32_t bitPosition() const { return bitPosition_; }

    // Appends code, of width bits. The caller keeps the whole code within the buffer.
    void put(uint32_t code, int32_t width) {
        pending_ = pending_ << width | code;
        pendingBits_ += width;
        bitPosition_ += width;
        if (pendingBits_ >= 32) {
            pendingBits_ -= 32;
            pxcommon::writeU32(out_, static_cast<uint32_t>(pending_ >> pendingBits_), 'M');
            out_ += 4;
        }
    }

    // Stores the bits still in the register: whole bytes, then a partly filled byte with its low
    // bits 0. The buffer then holds every code put, up to bitPosition().
    void store() {
        uint8_t* at = out_;
        int32_t bits = pendingBits_;
        for (; bits >= 8; bits -= 8) *at++ = static_cast<uint8_t>(pending_ >> (bits - 8));
        if (bits > 0) *at = static_cast<uint8_t>(pending_ << (8 - bits));
    }

private:
    uint8_t* out_;           // the first byte not stored whole yet
    uint64_t pending_ = 0;   // codes not stored yet, in the low pendingBits_ bits
    int32_t pendingBits_;    // below 32 between puts
    int32_t bitPosition_;    // of the next code, counted from the buffer's start
};

}  // namespace pxtif
