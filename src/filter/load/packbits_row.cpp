#include "filter/load/packbits_row.h"

#include <algorithm>
#include <cstring>

#include "fax/fax_bit_order.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// True when bytes are waiting at position, after a refill when the buffer was used up.
inline bool haveInput(int32_t handle, PackBitsInput* input) {
    if (input->position < input->filled) return true;
    // Once the data has ended, each row of a tall page would otherwise ask the file again.
    if (input->ended) return false;
    // The file is read on past the strip's end only when a row's codes run past it.
    const int32_t want = input->stripUnread > 0 && input->stripUnread < packBufferSize
                             ? static_cast<int32_t>(input->stripUnread)
                             : packBufferSize;
    const int32_t got = krnRead(handle, input->buffer, want);
    if (got > 0) input->stripUnread -= got;
    if (got > 0 && input->reverseBits) pxfax::reverseBitOrder(input->buffer, got);
    input->position = 0;
    input->filled = got > 0 ? got : 0;
    input->ended = got <= 0;
    return input->filled > 0;
}

// Decodes the codes that lie whole in the buffer (a code and its longest literal), from locals and
// without refill checks; stops at the first code that may not, or once wanted bytes are out.
inline void unpackBuffered(uint8_t*& row, int32_t& wanted, int32_t& consumed, PackBitsInput* input) {
    const uint8_t* buffer = input->buffer;
    int32_t position = input->position;
    const int32_t lastWhole = input->filled - 129;
    while (wanted > 0 && position <= lastWhole) {
        const int32_t code = buffer[position++];
        if (code < 128) {
            const int32_t bytes = code + 1;
            std::memcpy(row, buffer + position, static_cast<size_t>(bytes));
            position += bytes;
            row += bytes;
            wanted -= bytes;
            consumed += bytes + 1;
        } else if (code > 128) {
            const int32_t run = 257 - code;
            std::memset(row, buffer[position++], static_cast<size_t>(run));
            row += run;
            wanted -= run;
            consumed += 2;
        } else {
            ++consumed;
        }
    }
    input->position = position;
}

}  // namespace

int32_t unpackBitsRow(uint8_t* row, int32_t handle, int32_t wanted, PackBitsInput* input) {
    int32_t consumed = 0;
    while (wanted > 0) {
        unpackBuffered(row, wanted, consumed, input);
        if (wanted <= 0) break;
        // One code near the buffer's end, with refills.
        if (!haveInput(handle, input)) break;
        const int32_t code = input->buffer[input->position++];
        ++consumed;
        if (code < 128) {
            // A literal run of code + 1 bytes, possibly straddling refills.
            int32_t left = code + 1;
            while (left > 0 && haveInput(handle, input)) {
                const int32_t piece = std::min(left, input->filled - input->position);
                std::memcpy(row, input->buffer + input->position, static_cast<size_t>(piece));
                row += piece;
                input->position += piece;
                left -= piece;
                wanted -= piece;
                consumed += piece;
            }
            if (left > 0) break;
        } else if (code > 128) {
            const int32_t run = 257 - code;
            if (!haveInput(handle, input)) break;
            std::memset(row, input->buffer[input->position++], static_cast<size_t>(run));
            ++consumed;
            row += run;
            wanted -= run;
        }
        // 128 is a no-operation code.
    }
    return consumed;
}

}  // namespace pxtif
