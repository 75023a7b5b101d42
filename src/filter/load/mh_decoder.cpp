#include "load/mh_decoder.h"

#include <cstdint>
#include <cstring>

#include "bit_reversal.h"
#include "bit_runs.h"
#include "frame/stream_context.h"
#include "t4_run_lookup.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// The input side of one call, in locals while rows are decoded.
struct BitInput {
    const uint8_t* input;
    int32_t bytesLeft;
    uint32_t window;
    int32_t windowBits;
    bool ended;
    bool streaming;
    bool reversed;
    ThreadStreamContext* context;
};

// Tops the window up to at least 13 bits. In streaming mode an empty buffer is loaded again from
// the file; once the input has ended (or outside streaming mode, once the bytes run out) zero bits
// follow, which match no code.
inline void fillWindow(BitInput* in) {
    while (in->windowBits < pxcommon::mhWindowBits) {
        if (in->bytesLeft <= 0 && in->streaming && !in->ended) {
            const int32_t got = krnRead(in->context->fileHandle, in->context->buffer, in->context->bufferSize);
            if (got > 0) {
                in->input = in->context->buffer;
                in->bytesLeft = got;
            } else {
                in->ended = true;
            }
        }
        uint32_t next = 0;
        if (in->bytesLeft > 0) {
            next = *in->input++;
            if (in->reversed) next = pxcommon::reversedBytes[next];
            --in->bytesLeft;
        } else {
            in->ended = true;
        }
        in->window = in->window << 8 | next;
        in->windowBits += 8;
    }
}

}  // namespace

int32_t decodeMhRows(MhDecodeState* state, int32_t rowCount) {
    state->rowsDone = 0;
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr) return 0;
    BitInput in{state->input, context->bytesLeft, state->window, state->windowBits, state->inputEnded,
                context->stripMode == 1, state->reversedBits, context};
    const int64_t width = state->width;
    // A run longer than any row is only ever compared with the width, so it is held there.
    const int64_t runCap = width + 1;
    int32_t result = 1;
    uint8_t* row = state->rows;
    for (int32_t done = 0; done < rowCount; ++done, row += state->rowBytes) {
        std::memset(row, 0, static_cast<size_t>(state->rowBytes));
        int64_t position = 0;
        int64_t runLength = 0;
        bool black = false;
        bool pending = false;
        bool failed = false;
        while (position < width || pending) {
            fillWindow(&in);
            const uint32_t pattern = in.window >> (in.windowBits - pxcommon::mhWindowBits) & (pxcommon::mhLookupSize - 1);
            const uint8_t index = pxcommon::mhCodeTables.lookup[black][pattern];
            if (index == pxcommon::mhNoCode) {
                failed = true;
                break;
            }
            in.windowBits -= pxcommon::mhCodeTables.lengths[black][index];
            if (index >= 64) {
                runLength += (index - 63) * 64;
                if (runLength > runCap) runLength = runCap;
                pending = true;
                continue;
            }
            runLength += index;
            if (position + runLength > width) break;  // the run would overrun the row
            if (black) {
                pxcommon::setBitRun(row, static_cast<int32_t>(position), static_cast<int32_t>(position + runLength));
            }
            position += runLength;
            runLength = 0;
            black = !black;
            pending = false;
        }
        // The next row starts on the byte boundary behind this row's last code; after an unmatched
        // pattern at least one byte further, so that the decoding moves on.
        int32_t drop = in.windowBits % 8;
        if (failed && drop == 0) drop = 8;
        in.windowBits -= drop;
        context->runLength = static_cast<int32_t>(runLength < INT32_MAX ? runLength : INT32_MAX);
        context->outBitOffset = static_cast<int32_t>(position % 8);
        context->outBytePointer = row + position / 8;
        if (failed) {
            result = 0;
            break;
        }
        state->rowsDone = done + 1;
    }
    state->input = in.input;
    state->window = in.window;
    state->windowBits = in.windowBits;
    state->inputEnded = in.ended;
    context->bytesLeft = in.bytesLeft;
    return result;
}

}  // namespace pxtif
