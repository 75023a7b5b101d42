// The Modified Huffman decoder (TIFF compression 2): T.4 one-dimensional run codes without
// end-of-line codes, every row starting on a byte boundary. Decoded rows have a 1 bit for a black
// pixel, the first pixel in the most significant bit; input bits are taken most significant first,
// or least significant first for FillOrder 2 data (reversedBits).
//
// The input comes from the calling thread's stream context: its bytesLeft bytes from state.input
// on, and in streaming mode (stripMode 1) further spans from state.feed whenever those run out. Outside streaming mode nothing is read past bytesLeft. The bits
// the decoder has taken from the input but not yet used (its look-ahead) stay in the state, so a
// code may straddle two loads of the buffer. Rows are decoded by the T.4 row decoder that the fax
// library shares (t4_row_decoder.h).
#pragma once

#include <cstdint>

#include "load/span_feed.h"

namespace pxtif {

struct MhDecodeState {
    uint8_t* rows = nullptr;           // receives the decoded rows, rowBytes each
    const uint8_t* input = nullptr;    // next input byte
    int32_t rowBytes = 0;              // (width + 7) / 8
    int32_t usedBytes = -1;            // bytes of a row anyone reads, from its start (-1: rowBytes);
                                       // pixels past them are decoded but not drawn
    int32_t width = 0;                 // pixels per row
    uint64_t window = 0;               // look-ahead: the high windowBits bits, oldest highest
    int32_t windowBits = 0;            // negative once zero bits past the input's end were used
    bool inputEnded = false;           // the input ran out; the decoder is reading zero bits
    bool reversedBits = false;         // FillOrder 2: each input byte's first bit is its lowest
    int32_t rowsDone = 0;              // rows the last decodeMhRows call completed
    SpanFeed feed;                     // streaming mode: where the next spans come from
};

// Decodes rowCount rows into state->rows. 1 when all decoded; 0 when an input pattern matched no
// code (state->rowsDone tells how many rows came before; the failing row holds what was drawn of
// it). After a failure the input moves on to the next byte boundary, at least one byte.
int32_t decodeMhRows(MhDecodeState* state, int32_t rowCount);

// Forgets the look-ahead, for input that starts afresh (a new strip in the buffer).
inline void restartMhInput(MhDecodeState* state, const uint8_t* input) {
    state->input = input;
    state->window = 0;
    state->windowBits = 0;
    state->inputEnded = false;
}

}  // namespace pxtif
