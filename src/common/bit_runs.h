// Drawing a bilevel row from its changes, the positions at which the colour turns (white to black
// first): black pixels become 1 bits, the first pixel of a byte in its most significant bit. The
// Modified Huffman decoder and the fax library's rows draw alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compiler.h"

namespace pxcommon {

// Takes the changes of one row from left to right (positions never decreasing) and writes the row a
// 64-bit word at a time: a change only flips a bit of the word at hand, and each word is finished
// with a prefix XOR that turns those flips into runs. Every byte of the row is written, so the row
// needs no clearing first, and a dense row costs a few instructions a change without a branch on
// run lengths; the Modified Huffman decoder draws its rows this way as it decodes, with no array of
// changes at all.
class ChangePainter {
public:
    // row: (width + 7) / 8 bytes.
    ChangePainter(uint8_t* row, int32_t width) : row_(row), width_(width) {}

    // The colour turns at position (below the width). Two turns at one place cancel.
    void turn(int32_t position) {
        const int32_t word = position >> 6;
        if (word != word_) moveTo(word);
        turns_ ^= uint64_t{1} << (63 - (position & 63));
    }

    // The turns of one word at once (its pixels' flips, first pixel highest), for a caller that
    // gathers a word's turns itself; words come in order, and a word before the one at hand adds
    // nothing.
    void turnWord(int32_t word, uint64_t turns) {
        if (word > word_) moveTo(word);
        turns_ ^= turns;
    }

    // Writes the rest of the row; a row whose last run is black ends black. Bits past the width are 0.
    void finish() {
        const int32_t words = (width_ + 63) >> 6;
        if (word_ < words) moveTo(words);
    }

private:
    // Finishes the word at hand and fills those up to word with the colour it ends in.
    void moveTo(int32_t word) {
        uint64_t pixels = turns_;
        pixels ^= pixels >> 1;
        pixels ^= pixels >> 2;
        pixels ^= pixels >> 4;
        pixels ^= pixels >> 8;
        pixels ^= pixels >> 16;
        pixels ^= pixels >> 32;
        pixels ^= fill_;
        store(word_, pixels);
        fill_ = uint64_t{0} - (pixels & 1);
        for (int32_t w = word_ + 1; w < word; ++w) store(w, fill_);
        word_ = word;
        turns_ = 0;
    }

    void store(int32_t word, uint64_t pixels) {
        // No pixel past the width in the row's last word.
        if (word == (width_ - 1) >> 6 && (width_ & 63) != 0) pixels &= ~(~uint64_t{0} >> (width_ & 63));
        const int32_t first = word * 8;
        const int32_t rowBytes = (width_ + 7) >> 3;
        if (first + 8 <= rowBytes) {
            const uint64_t bytes = byteSwap(pixels);
            std::memcpy(row_ + first, &bytes, sizeof bytes);
            return;
        }
        for (int32_t i = 0; first + i < rowBytes; ++i) row_[first + i] = static_cast<uint8_t>(pixels >> (56 - 8 * i));
    }

    uint8_t* row_;
    int32_t width_;
    int32_t word_ = 0;      // the word the next turns fall in
    uint64_t turns_ = 0;    // the turns in it so far, first pixel highest
    uint64_t fill_ = 0;     // all ones while the colour at the word's start is black
};

// Draws a row of width pixels from count changes.
inline void paintChanges(uint8_t* row, int32_t width, const int32_t* positions, int32_t count) {
    ChangePainter painter(row, width);
    for (int32_t i = 0; i < count; ++i) painter.turn(positions[i]);
    painter.finish();
}

}  // namespace pxcommon
