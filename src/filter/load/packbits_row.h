// PackBits (TIFF compression 32773) decoding of one row from buffered file input.
#pragma once

#include <cstdint>

namespace pxtif {

constexpr int32_t packBufferSize = 32767;
// The last code of a row may write this many bytes past the bytes wanted.
constexpr int32_t packBitsOvershoot = 127;

// The coded input: a block of the file, read whole at the current file position when used up.
struct PackBitsInput {
    uint8_t* buffer = nullptr;  // packBufferSize bytes
    int32_t position = 0;       // next unread byte
    int32_t filled = 0;         // bytes the last read delivered; position == filled asks for a refill
    bool ended = false;         // a read brought nothing: the file holds no more, no read is tried again
    bool reverseBits = false;   // FillOrder 2: every byte read has its bits turned around first
    int64_t stripUnread = 0;    // strip bytes from the file position to the end of the strips the
                                // reader takes as one stream; while above 0, a refill asks no more
};

// Decodes codes into row until at least wanted bytes were produced; the last code may write up to
// packBitsOvershoot bytes further. A refill that brings nothing (the end of the file) ends the row
// where it stands, and every row after it until the input is dropped. Returns the number of input
// bytes consumed.
int32_t unpackBitsRow(uint8_t* row, int32_t handle, int32_t wanted, PackBitsInput* input);

// Drops the buffered bytes, so that the next row starts with a refill (after a seek to a new strip).
inline void dropPackBitsInput(PackBitsInput* input) {
    input->position = input->filled = 0;
    input->ended = false;
}

}  // namespace pxtif
