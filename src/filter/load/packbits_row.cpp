#include "load/packbits_row.h"

#include <algorithm>
#include <cstring>

#include "bit_reversal.h"

namespace pxtif {

namespace {

// Runs are 1 to 128 bytes, most of them short. A memcpy or memset of such a bounded length becomes
// a rep movs/stos, whose start-up costs more than the whole copy of a short run. These copy with a
// pair of fixed-size moves that overlap in the middle (the first and the last 2, 4, 8 or 16 bytes
// of the run), and longer runs in 16-byte pieces whose last one ends on the run's end. Not a byte
// before or after the run is read or written, so the row and the input stay within their bounds.
template <size_t size>
inline void moveFixed(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, size);
}

inline void copyRun(uint8_t* to, const uint8_t* from, int32_t bytes) {
    if (bytes >= 16) {
        for (int32_t at = 0; at < bytes - 16; at += 16) moveFixed<16>(to + at, from + at);
        moveFixed<16>(to + bytes - 16, from + bytes - 16);
    } else if (bytes >= 8) {
        moveFixed<8>(to, from);
        moveFixed<8>(to + bytes - 8, from + bytes - 8);
    } else if (bytes >= 4) {
        moveFixed<4>(to, from);
        moveFixed<4>(to + bytes - 4, from + bytes - 4);
    } else {
        // 1 to 3 bytes.
        to[0] = from[0];
        to[bytes / 2] = from[bytes / 2];
        to[bytes - 1] = from[bytes - 1];
    }
}

inline void fillRun(uint8_t* to, uint8_t value, int32_t bytes) {
    const uint64_t wide = value * 0x0101010101010101ull;
    uint8_t pattern[16];
    std::memcpy(pattern, &wide, 8);
    std::memcpy(pattern + 8, &wide, 8);
    if (bytes >= 16) {
        for (int32_t at = 0; at < bytes - 16; at += 16) moveFixed<16>(to + at, pattern);
        moveFixed<16>(to + bytes - 16, pattern);
    } else if (bytes >= 8) {
        moveFixed<8>(to, pattern);
        moveFixed<8>(to + bytes - 8, pattern);
    } else if (bytes >= 4) {
        moveFixed<4>(to, pattern);
        moveFixed<4>(to + bytes - 4, pattern);
    } else {
        // 1 to 3 bytes.
        to[0] = value;
        to[bytes / 2] = value;
        to[bytes - 1] = value;
    }
}

// A photograph's codes are mostly short, of either kind, and the kind and length of one code do
// not foretell the next: branching on them mispredicts on most codes. A code of up to 16 bytes is
// written as one 16-byte store instead: its literal bytes, or its byte repeated, and past the code
// bytes that the next codes overwrite or, where the row ends short, that are the previous row's.
// The caller guarantees 16 bytes from row (within the overshoot) and 16 bytes after the code in
// the buffer.
constexpr int32_t shortRunBytes = 16;

// Decoded over a previous row in another buffer: past the code, whatever the 16 bytes hold, and
// unpackBitsRow puts the previous row's bytes where the row ends short. Nothing is read from the
// row: a load of the bytes past the code would overlap the 16-byte store made one code before,
// could not take its bytes from that store and would wait for it to reach the cache, between
// every two short codes.
inline void writeShortRun(uint8_t* row, const uint8_t* from, bool literal) {
    uint64_t value[2];
    if (literal) {
        std::memcpy(value, from, sizeof value);
    } else {
        value[0] = value[1] = from[0] * 0x0101010101010101ull;
    }
    std::memcpy(row, value, sizeof value);
}

// Decoded in one buffer: past the code, the bytes already there (read and written back
// unchanged), so that not a byte changes beyond the run.
inline void blendShortRun(uint8_t* row, const uint8_t* from, bool literal, int32_t bytes) {
    // The first bytes of the 16 read from 16 - bytes on are 0xFF, the rest 0.
    static constexpr uint8_t masks[2 * shortRunBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint64_t value[2], mask[2], old[2];
    std::memcpy(value, from, sizeof value);
    std::memcpy(mask, masks + shortRunBytes - bytes, sizeof mask);
    std::memcpy(old, row, sizeof old);
    const uint64_t repeated = from[0] * 0x0101010101010101ull;
    for (int i = 0; i < 2; ++i) {
        const uint64_t wanted = literal ? value[i] : repeated;
        old[i] = (wanted & mask[i]) | (old[i] & ~mask[i]);
    }
    std::memcpy(row, old, sizeof old);
}

// True when bytes are waiting at position, after a refill when the buffer was used up.
inline bool haveInput(PackBitsInput* input) {
    if (input->position < input->filled) return true;
    // Once the data has ended, each row of a tall page would otherwise ask again.
    if (input->ended) return false;
    const int32_t got = input->refill(input->source, &input->buffer);
    if (got > 0 && input->reverseBits) pxcommon::reverseBitOrder(input->buffer, got);
    input->position = 0;
    input->filled = got > 0 ? got : 0;
    input->ended = got <= 0;
    return input->filled > 0;
}

// Decodes the codes that lie whole in the buffer (a code and its longest literal), from locals and
// without refill checks; stops at the first code that may not, or once wanted bytes are out.
template <bool overPrevious>
inline void unpackBuffered(uint8_t*& row, int32_t& wanted, int32_t& consumed, PackBitsInput* input) {
    const uint8_t* buffer = input->buffer;
    int32_t position = input->position;
    const int32_t lastWhole = input->filled - 129;
    while (wanted > 0 && position <= lastWhole) {
        const int32_t code = buffer[position++];
        const bool literal = code < 128;
        const int32_t length = literal ? code + 1 : 257 - code;
        if (code != 128 && length <= shortRunBytes) {
            if constexpr (overPrevious) {
                writeShortRun(row, buffer + position, literal);
            } else {
                blendShortRun(row, buffer + position, literal, length);
            }
            const int32_t used = literal ? length : 1;
            position += used;
            row += length;
            wanted -= length;
            consumed += used + 1;
            continue;
        }
        if (code < 128) {
            const int32_t bytes = code + 1;
            copyRun(row, buffer + position, bytes);
            position += bytes;
            row += bytes;
            wanted -= bytes;
            consumed += bytes + 1;
        } else if (code > 128) {
            const int32_t run = 257 - code;
            fillRun(row, buffer[position++], run);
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

int32_t unpackBitsRow(uint8_t* row, const uint8_t* previous, int32_t wanted, PackBitsInput* input) {
    uint8_t* const start = row;
    int32_t consumed = 0;
    while (wanted > 0) {
        if (previous != nullptr) {
            unpackBuffered<true>(row, wanted, consumed, input);
        } else {
            unpackBuffered<false>(row, wanted, consumed, input);
        }
        if (wanted <= 0) break;
        // One code near the buffer's end, with refills.
        if (!haveInput(input)) break;
        const int32_t code = input->buffer[input->position++];
        ++consumed;
        if (code < 128) {
            // A literal run of code + 1 bytes, possibly straddling refills.
            int32_t left = code + 1;
            while (left > 0 && haveInput(input)) {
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
            if (!haveInput(input)) break;
            fillRun(row, input->buffer[input->position++], run);
            ++consumed;
            row += run;
            wanted -= run;
        }
        // 128 is a no-operation code.
    }
    // The row ended short: the rest of it is the previous row's, as if decoded over it (which
    // also covers what the short runs wrote past their codes).
    if (wanted > 0 && previous != nullptr) std::memcpy(row, previous + (row - start), static_cast<size_t>(wanted));
    return consumed;
}

}  // namespace pxtif
