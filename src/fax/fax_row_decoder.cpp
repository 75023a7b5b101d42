#include "fax_row_decoder.h"

#include <cstddef>

#include "compiler.h"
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
// two-dimensional loops have no registers to spare for a whole painter; see decodeTwoDModes.)
struct PaintingSink : ChangesSink {
    pxcommon::ChangePainter painter;
    bool add(int32_t position) {
        if (!ChangesSink::add(position)) return false;
        painter.turn(position);
        return true;
    }
};

// Hands the turns of a finished word to the painter: out of line, so that the plain loop keeps only
// the word at hand and its turns in registers.
PXCOMMON_NOINLINE void handOverTurns(pxcommon::ChangePainter& painter, int32_t word, uint64_t turns) {
    painter.turnWord(word, turns);
}

// Draws the changes the run loop left before the plain loop takes over: out of line with a copy of
// the painter, as the drawing loop runs fastest on its own with the painter in registers.
PXCOMMON_NOINLINE void turnAll(pxcommon::ChangePainter& painter, const int32_t* positions, int32_t count) {
    pxcommon::ChangePainter local = painter;
    for (int32_t i = 0; i < count; ++i) local.turn(positions[i]);
    painter = local;
}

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

namespace {

// Where a two-dimensional row has got to, handed from one way of decoding it to the other.
struct TwoDRowState {
    pxcommon::T4BitReader in;
    ChangesSink sink;
    int32_t a0;       // -1 before the first pixel
    std::ptrdiff_t b1Index;  // ref[b1Index] > a0, of the colour opposite to a0's
    int32_t status;
    int32_t runCredit;
};

// Below a reference line of short runs (dithered pages) b1 often moves by more than one change, and
// the runs of codes that b1 follows one change at a time are short: there the run look-up costs
// more than it brings. Each code taken in a run earns a credit, each code that stops a run costs
// four; once no credit is left the rest of the row goes the one-code way, in a loop of its own
// (TakeRuns false), which keeps the registers of the plain loop to itself. Returns false when it
// stopped for want of credit, with the row not done.
//
// The plain loop also draws its changes as they come (dense pages, where a row has thousands of
// changes, no longer read them all back to draw the row): the turns of the word at hand gather in a
// register, and only a word's end goes to the painter. Its work waits on nothing of the decoding's,
// so it runs in the time each code waits for its table look-up and the reference line's loads.
// Rows the run loop finishes are drawn afterwards, as before (text pages: few changes a row, drawn
// fastest in a loop of their own). Each loop is a function of its own, so that the registers the
// plain loop's drawing takes do not cost the run loop its own (text pages ran slower inlined).
template <bool TakeRuns>
PXCOMMON_NOINLINE bool decodeTwoDModes(TwoDRowState& state, FaxStripInput& input, int32_t width, const FaxChanges& refLine,
                            pxcommon::ChangePainter& painter) {
    // Local copies of the reader and the row's array: the stores of changes cannot alias them, so
    // they stay in registers.
    pxcommon::T4BitReader in = state.in;
    ChangesSink sink = state.sink;
    const int32_t* ref = refLine.positions;
    int32_t a0 = state.a0;
    std::ptrdiff_t b1Index = state.b1Index;
    int32_t status = state.status;
    int32_t runCredit = state.runCredit;
    bool stopped = true;
    int32_t paintWord = 0;
    uint64_t paintTurns = 0;
    // A change into the row, drawn at once in the plain loop.
    auto add = [&](int32_t position) {
        if (!sink.add(position)) return false;
        if (!TakeRuns) {
            const int32_t word = position >> 6;
            if (word != paintWord) {
                handOverTurns(painter, paintWord, paintTurns);
                paintWord = word;
                paintTurns = 0;
            }
            paintTurns ^= uint64_t{1} << (63 - (position & 63));
        }
        return true;
    };
    while (a0 < width) {
        if (TakeRuns && runCredit <= 0) {
            stopped = false;
            break;
        }
        pxcommon::t4Refill(in, input);
        if (pxcommon::t4Overrun(in)) {
            status = faxRowError;
            break;
        }
        // A run of vertical codes in one go where b1 simply moves on to the next change of the
        // reference line with each (text pages are long runs of such codes): one look-up gives the
        // vertical codes that the next bits begin with, and the loop takes them while b1 and a1 lie
        // inside the row, a1 is not left of a0, the change before b1 is at or left of a1 (ref[0]
        // stands in for the one before the first) and the change after it is right of a1, which is
        // where the one-code way below would put b1 too. The loop branches on how many codes it
        // takes, not on each code's kind or on how far b1 moves. The first code that is not so
        // simple goes the one-code way.
        if (TakeRuns) {
            uint64_t run = pxcommon::t4VerticalRuns[pxcommon::t4Peek(in, pxcommon::t4VerticalRunBits)];
            int32_t codes = static_cast<int32_t>(run & ((1u << pxcommon::t4VerticalRunCountBits) - 1));
            // Bits that are all V0 codes: the run goes on for as many one bits as the window
            // holds (text pages have long stretches of them; its zero bits past the valid ones end
            // it), and the entry reads as V0 past its last code.
            if (codes == pxcommon::t4VerticalRunBits) codes = pxcommon::leadingZeros(~in.window | 1);
            if (codes != 0 && sink.count + codes <= sink.capacity) {
                run >>= pxcommon::t4VerticalRunCountBits;
                int32_t used = 0;
                int32_t count = sink.count;
                do {
                    const int32_t slot = static_cast<int32_t>(run & ((1u << pxcommon::t4VerticalRunCodeBits) - 1)) ^
                                         pxcommon::t4VerticalZeroSlot;
                    const int32_t b1 = ref[b1Index];
                    const int32_t a1 = b1 + slot - 3;
                    const int32_t before = ref[b1Index - (b1Index > 0 ? 1 : 0)];
                    const bool simple = (b1 < width) & (a1 < width) & (a1 >= a0) & (before <= a1) & (ref[b1Index + 1] > a1);
                    if (!simple) break;
                    sink.positions[count++] = a1;
                    a0 = a1;
                    ++b1Index;
                    used += pxcommon::t4VerticalLength(slot);
                    run >>= pxcommon::t4VerticalRunCodeBits;
                } while (--codes != 0);
                const int32_t taken = count - sink.count;
                runCredit += taken < 64 - runCredit ? taken : 64 - runCredit;  // held at 64
                if (codes != 0) runCredit -= 4;
                if (used != 0) {
                    sink.count = count;
                    pxcommon::t4Consume(in, used);
                    continue;
                }
            }
        }
        // Fields read from the table itself: a copy of the entry went through the stack.
        const pxcommon::T4ModeEntry& mode = pxcommon::t4ModeTable[pxcommon::t4Peek(in, pxcommon::t4ModeBits)];
        if (mode.kind == pxcommon::t4ModeVertical) {
            pxcommon::t4Consume(in, mode.length);
            const int32_t a1 = ref[b1Index] + mode.offset;
            // a1 may equal a0 (a run of length 0, which some writers code); left of it is an error.
            if (a1 < a0 || a1 < 0) {
                status = faxRowError;
                break;
            }
            if (TakeRuns) {
                // Text pages: the run loop takes most codes, and the one-code way ran faster with
                // the row's end taken like any other change.
                const int32_t end = a1 > width ? width : a1;
                if (end < width && !add(end)) {
                    status = faxRowError;
                    break;
                }
                a0 = end;
                faxStepB1AfterVertical(refLine, b1Index, end, width);
            } else if (a1 < width) {
                if (!add(a1)) {
                    status = faxRowError;
                    break;
                }
                a0 = a1;
                // a1 is known to lie within the row: no clamp waits on the chain from one code's
                // b1 to the next.
                faxStepB1Past(refLine, b1Index, a1);
            } else {
                // Some writers code the last change a pixel or two past the right edge: it ends
                // the row.
                a0 = width;
            }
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
                status = pxcommon::t4DecodeRunOfColour<FaxRules>(in, input, colour, width, &first);
                if (status == faxRowDone) status = pxcommon::t4DecodeRunOfColour<FaxRules>(in, input, colour ^ 1, width, &second);
                if (status != faxRowDone) break;
            }
            const int32_t a1 = first < width - start ? start + first : width;
            const int32_t a2 = second < width - a1 ? a1 + second : width;
            if ((a1 < width && !add(a1)) || (a2 < width && !add(a2))) {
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
    if (!TakeRuns) handOverTurns(painter, paintWord, paintTurns);
    state.in = in;
    state.sink = sink;
    state.a0 = a0;
    state.b1Index = b1Index;
    state.status = status;
    state.runCredit = runCredit;
    return stopped;
}

}  // namespace

int32_t faxDecodeTwoDRow(FaxBitReader& reader, int32_t width, const FaxChanges& reference, FaxChanges& row,
                         pxcommon::ChangePainter& painter, bool* painted) {
    const FaxChanges refLine = reference;
    TwoDRowState state{reader, {row.positions, row.capacity, 0}, -1, 0, faxRowDone, 16};
    *painted = !decodeTwoDModes<true>(state, reader.input, width, refLine, painter);
    if (*painted) {
        turnAll(painter, row.positions, state.sink.count);
        decodeTwoDModes<false>(state, reader.input, width, refLine, painter);
    }
    static_cast<pxcommon::T4BitReader&>(reader) = state.in;
    row.count = state.sink.count;
    row.reached = state.a0 < 0 ? 0 : (state.a0 > width ? width : state.a0);
    return state.status;
}

}  // namespace pxfax
