#include "filter/load/packbits_row.h"

#include <algorithm>
#include <cstring>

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
    input->position = 0;
    input->filled = got > 0 ? got : 0;
    input->ended = got <= 0;
    return input->filled > 0;
}

}  // namespace

int32_t unpackBitsRow(uint8_t* row, int32_t handle, int32_t wanted, PackBitsInput* input) {
    int32_t consumed = 0;
    while (wanted > 0) {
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
