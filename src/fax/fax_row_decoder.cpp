#include "fax_row_decoder.h"

#include "t4_decode_tables.h"

namespace pxfax {
namespace {

// Fax rows: an EOL ends a row early, and a run past the right edge is cut there.
struct FaxRules {
    static constexpr bool eolEndsRow = true;
    static constexpr bool overlongEndsRow = false;
};

// The changes of a row, as many as the array holds (its pointer and size in the sink, not reread
// through the row after every store).
struct ChangesSink {
    int32_t* positions;
    int32_t capacity;
    int32_t count;
    bool add(int32_t position) {
        if (count >= capacity) return false;
        positions[count++] = position;
        return true;
    }
    bool hasRoom(int32_t more) const { return count + more <= capacity; }
};

// One-dimensional rows also draw each change at once, so that the row needs no second pass. (The
// two-dimensional loop is drawn afterwards: it has no registers to spare for the painter.)
struct PaintingSink : ChangesSink {
    pxcommon::ChangePainter painter;
    bool add(int32_t position) {
        if (!ChangesSink::add(position)) return false;
        painter.turn(position);
        return true;
    }
};

}  // namespace

int32_t faxDecodeOneDRow(FaxBitReader& reader, int32_t width, FaxChanges& row, pxcommon::ChangePainter& painter) {
    // The painter in a local copy too, so that it stays in registers.
    PaintingSink sink{{row.positions, row.capacity, 0}, painter};
    pxcommon::T4RowEnd end;
    const int32_t status = pxcommon::t4DecodeRunRow<FaxRules>(reader, reader.input, width, sink, &end);
    row.count = sink.count;
    row.reached = end.reached;
    painter = sink.painter;
    return status;
}

int32_t faxDecodeTwoDRow(FaxBitReader& reader, int32_t width, const FaxChanges& reference, FaxChanges& row) {
    // Local copies of the reader, the reference line and the row's array: the stores of changes
    // cannot alias them, so they stay in registers.
    pxcommon::T4BitReader in = reader;
    const FaxChanges refLine = reference;
    const int32_t* ref = refLine.positions;
    ChangesSink sink{row.positions, row.capacity, 0};
    int32_t a0 = -1;  // before the first pixel
    int32_t b1Index = 0;  // ref[b1Index] > a0, of the colour opposite to a0's
    int32_t status = faxRowDone;

    while (a0 < width) {
        pxcommon::t4Refill(in, reader.input);
        if (pxcommon::t4Overrun(in)) {
            status = faxRowError;
            break;
        }
        // Fields read from the table itself: a copy of the entry went through the stack.
        const pxcommon::T4ModeEntry& mode = pxcommon::t4ModeTable[pxcommon::t4Peek(in, pxcommon::t4ModeBits)];
        if (mode.kind == pxcommon::t4ModeVertical) {
            pxcommon::t4Consume(in, mode.length);
            int32_t a1 = ref[b1Index] + mode.offset;
            // a1 may equal a0 (a run of length 0, which some writers code); left of it is an error.
            if (a1 < a0 || a1 < 0) {
                status = faxRowError;
                break;
            }
            // Some writers code the last change a pixel or two past the right edge: it ends the row.
            if (a1 > width) a1 = width;
            if (a1 < width && !sink.add(a1)) {
                status = faxRowError;
                break;
            }
            a0 = a1;
            faxStepB1AfterVertical(refLine, b1Index, a1, width);
        } else if (mode.kind == pxcommon::t4ModeHorizontal) {
            pxcommon::t4Consume(in, mode.length);
            const int32_t start = a0 < 0 ? 0 : a0;
            // a0's colour: every change so far turned it, and the row goes on only while each
            // mode's changes lay inside it (one register fewer in the loop than a colour of its own).
            const int32_t colour = sink.count & 1;
            int32_t first = 0;
            int32_t second = 0;
            // Both runs of short codes in one look-up; the window still holds the 32 bits of the
            // refill before the mode code, or the data has ended and zeros follow either way.
            const pxcommon::T4RunPair& pair = pxcommon::t4RunPairs[colour][pxcommon::t4Peek(in, pxcommon::t4PairBits)];
            if (pair.length != 0) {
                pxcommon::t4Consume(in, pair.length);
                first = pair.first;
                second = pair.second;
            } else {
                status = pxcommon::t4DecodeRunOfColour<FaxRules>(in, reader.input, colour, width, &first);
                if (status == faxRowDone) status = pxcommon::t4DecodeRunOfColour<FaxRules>(in, reader.input, colour ^ 1, width, &second);
                if (status != faxRowDone) break;
            }
            const int32_t a1 = first < width - start ? start + first : width;
            const int32_t a2 = second < width - a1 ? a1 + second : width;
            if ((a1 < width && !sink.add(a1)) || (a2 < width && !sink.add(a2))) {
                status = faxRowError;
                break;
            }
            a0 = a2;
            faxSeekB1(refLine, b1Index, a0, width);
        } else if (mode.kind == pxcommon::t4ModePass) {
            pxcommon::t4Consume(in, mode.length);
            const int32_t b2 = ref[b1Index + 1];
            // A pass lets a0's colour run on to below b2.
            a0 = b2;
            faxStepB1AfterPass(refLine, b1Index, a0, width);
        } else if (mode.kind == pxcommon::t4ModeZeros && pxcommon::t4Peek(in, pxcommon::t4EolLength) == pxcommon::t4EolBits) {
            pxcommon::t4Consume(in, pxcommon::t4EolLength);
            status = faxRowEol;
            break;
        } else {
            status = faxRowError;  // uncompressed-mode extensions are not supported
            break;
        }
    }
    static_cast<pxcommon::T4BitReader&>(reader) = in;
    row.count = sink.count;
    row.reached = a0 < 0 ? 0 : (a0 > width ? width : a0);
    return status;
}

}  // namespace pxfax
