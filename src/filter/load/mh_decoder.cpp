#include "load/mh_decoder.h"

#include <cstdint>
#include <cstring>

#include "bit_runs.h"
#include "frame/stream_context.h"
#include "t4_row_decoder.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// Modified Huffman rows: no EOLs, and a run past the right edge ends the row undrawn.
struct MhRules {
    static constexpr bool eolEndsRow = false;
    static constexpr bool overlongEndsRow = true;
};

// Where the bytes come from: the stream context's buffer, and in streaming mode further loads of it
// from the file. A load is only made when the next code needs it, so the file is read exactly as
// far as the rows use it.
struct MhInput {
    static constexpr int32_t loadBelow = pxcommon::t4LongestRunCode;
    ThreadStreamContext* context;
    bool streaming;
    bool ended;  // the input ran out: zero bits follow

    bool load(pxcommon::T4BitReader& reader) {
        if (streaming && !ended) {
            const int32_t got = krnRead(context->fileHandle, context->buffer, context->bufferSize);
            if (got > 0) {
                reader.next = context->buffer;
                reader.end = context->buffer + got;
                return true;
            }
        }
        ended = true;
        return false;
    }
};

// Takes a row's changes a batch at a time and draws each full batch, so that a row of any width
// needs no more than this fixed array. A batch is full after an even number of changes, at the end
// of a white run, so no black run is split.
struct MhRowSink {
    static constexpr int32_t batch = 256;
    uint8_t* row;
    int32_t count;
    int32_t positions[batch + 1];

    bool add(int32_t position) {
        positions[count++] = position;
        if (count == batch) {
            pxcommon::setBitRuns(row, positions, count);
            count = 0;
        }
        return true;
    }
    // A complete row that ends black ends at the width; a failed row leaves an unfinished black run
    // undrawn.
    void finish(bool complete, int32_t width) {
        if (count & 1) {
            if (complete) {
                positions[count++] = width;
            } else {
                --count;
            }
        }
        pxcommon::setBitRuns(row, positions, count);
    }
};

}  // namespace

int32_t decodeMhRows(MhDecodeState* state, int32_t rowCount) {
    state->rowsDone = 0;
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr) return 0;
    pxcommon::T4BitReader reader;
    reader.window = state->window;
    reader.bits = state->windowBits;
    reader.next = state->input;
    reader.end = state->input + (context->bytesLeft > 0 ? context->bytesLeft : 0);
    reader.reversed = state->reversedBits;
    MhInput input{context, context->stripMode == 1, state->inputEnded};
    const int32_t width = state->width;
    int32_t result = 1;
    uint8_t* row = state->rows;
    MhRowSink sink;
    for (int32_t done = 0; done < rowCount; ++done, row += state->rowBytes) {
        std::memset(row, 0, static_cast<size_t>(state->rowBytes));
        sink.row = row;
        sink.count = 0;
        pxcommon::T4RowEnd end;
        const bool failed = pxcommon::t4DecodeRunRow<MhRules>(reader, input, width, sink, &end) != pxcommon::t4RowDone;
        sink.finish(!failed, width);
        // The next row starts on the byte boundary behind this row's last code (whole bytes go into
        // the window, so the bits left in it tell the boundary); after an unmatched pattern at least
        // one byte further, so that the decoding moves on.
        int32_t drop = reader.bits & 7;
        if (failed && drop == 0) drop = 8;
        pxcommon::t4Consume(reader, drop);
        context->runLength = end.pending;
        context->outBitOffset = end.reached % 8;
        context->outBytePointer = row + end.reached / 8;
        if (failed) {
            result = 0;
            break;
        }
        state->rowsDone = done + 1;
    }
    state->input = reader.next;
    state->window = reader.window;
    state->windowBits = reader.bits;
    state->inputEnded = input.ended;
    context->bytesLeft = static_cast<int32_t>(reader.end - reader.next);
    return result;
}

}  // namespace pxtif
