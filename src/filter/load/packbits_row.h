// PackBits (TIFF compression 32773) decoding of one row from buffered file input.
#pragma once

#include <cstdint>

namespace pxtif {

// The last code of a row may write this many bytes past the bytes wanted.
constexpr int32_t packBitsOvershoot = 127;

// Where the coded bytes come from: puts the next of them into a buffer of the source's, points
// *bytes at them and returns how many, 0 or less when there are no more. The decoder reads nothing
// itself. The source chooses where they lie each time (a read from a file is fastest into an
// address in phase with the file offset).
using PackBitsRefill = int32_t (*)(void* source, uint8_t** bytes);

// The coded input: the span the last refill gave, at buffer; refilled whole when used up.
struct PackBitsInput {
    uint8_t* buffer = nullptr;  // where the last refill put its bytes
    int32_t position = 0;       // next unread byte
    int32_t filled = 0;         // bytes the last refill delivered; position == filled asks for a refill
    bool ended = false;         // a refill brought nothing: there is no more, no refill is tried again
    bool reverseBits = false;   // FillOrder 2: every byte read has its bits turned around first
    PackBitsRefill refill = nullptr;
    void* source = nullptr;     // handed to refill
};

// Decodes codes into row until at least wanted bytes were produced; the last code may write up to
// packBitsOvershoot bytes further. A refill that brings nothing ends the row where it stands, and
// every row after it until the input is dropped; the bytes of the row that no code reached are
// then the row before's. That row is in row itself when previous is null: the codes change no
// byte past what they write. Otherwise previous is another buffer of at least wanted bytes holding
// it (the caller alternates the two), and a short code may also write up to 16 bytes from where
// it starts, whatever it ends with. Returns the number of input bytes consumed.
int32_t unpackBitsRow(uint8_t* row, const uint8_t* previous, int32_t wanted, PackBitsInput* input);

// Drops the buffered bytes, so that the next row starts with a refill (after a seek to a new strip).
inline void dropPackBitsInput(PackBitsInput* input) {
    input->position = input->filled = 0;
    input->ended = false;
}

}  // namespace pxtif
