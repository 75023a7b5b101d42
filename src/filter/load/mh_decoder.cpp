#include "load/mh_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bit_runs.h"
#include "frame/stream_context.h"
#include "t4_row_decoder.h"

namespace pxtif {

namespace {

// Modified Huffman rows: no EOLs, and a run past the right edge ends the row undrawn.
struct MhRules {
    static constexpr bool eolEndsRow = false;
    static constexpr bool overlongEndsRow = true;
};

// Where the bytes come from: the stream context's buffer, and in streaming mode further spans from
// the feed, each a whole buffer's worth. A load is only made when the next code needs it, so the file is read exactly as
// far as the rows use it.
struct MhInput {
    static constexpr int32_t loadBelow = pxcommon::t4LongestRunCode;
    const SpanFeed& feed;
    bool streaming;
    bool ended;  // the input ran out: zero bits follow

    bool load(pxcommon::T4BitReader& reader) {
        if (streaming && !ended) {
            const FedSpan span = feed.next != nullptr ? feed.next(feed.feeder, nullptr, 0, UINT32_MAX, -1) : FedSpan{};
            if (span.ready && span.got > 0) {
                reader.next = span.bytes;
                reader.end = span.bytes + span.got;
                return true;
            }
        }
        ended = true;
        return false;
    }
};

// Draws a row's changes straight away, so that a row of any width needs no array of them.
// Changes at or past drawnWidth turn nothing that is drawn.
struct MhRowSink {
    pxcommon::ChangePainter painter;
    int32_t drawnWidth;
    int32_t last = 0;    // the last change
    bool black = false;  // the colour after it

    bool add(int32_t position) {
        if (position < drawnWidth) painter.turn(position);
        last = position;
        black = !black;
        return true;
    }
    static bool hasRoom(int32_t) { return true; }
    // A failed row leaves an unfinished black run undrawn: its start turns back.
    void finish(bool complete) {
        if (!complete && black && last < drawnWidth) painter.turn(last);
        painter.finish();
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
    MhInput input{state->feed, context->stripMode == 1, state->inputEnded};
    const int32_t width = state->width;
    int32_t result = 1;
    uint8_t* row = state->rows;
    // A page set up deeper than one bit a pixel has rows longer than the pixels drawn: the rest is 0.
    // Only the bytes of a row that are read are drawn, so a row far wider than the bitmap costs its
    // codes, not its width.
    const int32_t usedBytes =
        state->usedBytes >= 0 && state->usedBytes < state->rowBytes ? state->usedBytes : state->rowBytes;
    const int32_t drawnWidth =
        static_cast<int32_t>(std::min<int64_t>(width, static_cast<int64_t>(usedBytes) * 8));
    const int32_t drawnBytes = (drawnWidth + 7) / 8;
    const size_t restBytes = usedBytes > drawnBytes ? static_cast<size_t>(usedBytes - drawnBytes) : 0;
    for (int32_t done = 0; done < rowCount; ++done, row += state->rowBytes) {
        if (restBytes != 0) std::memset(row + drawnBytes, 0, restBytes);
        MhRowSink sink{pxcommon::ChangePainter(row, drawnWidth), drawnWidth};
        pxcommon::T4RowEnd end;
        const bool failed = pxcommon::t4DecodeRunRow<MhRules>(reader, input, width, sink, &end) != pxcommon::t4RowDone;
        sink.finish(!failed);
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
