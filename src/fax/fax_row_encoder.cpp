/*
 * Turns a row's changing elements into T.4 codes and appends them to the caller's bit writer,
 * keeping no state of its own between calls. The one-dimensional form codes the distances between
 * changes as runs; the two-dimensional form picks a mode at each step by comparing the row's next
 * change with those of the reference row. The two-dimensional loop needs both rows closed with
 * sentinels, as it reads past their last change.
 */
#include "fax_row_encoder.h"

#include "t4_run_lookup.h"

namespace pxfax {
namespace {

inline void putMode(FaxBitWriter& writer, pxcommon::T4Mode mode) {
    const pxcommon::T4ModeCode& code = pxcommon::t4ModeCode(mode);
    faxPutBits(writer, code.bits, code.length);
}

// The writer as a sink of run codes.
struct CodeSink {
    FaxBitWriter& writer;
    void put(uint32_t bits, int32_t length) { faxPutBits(writer, bits, length); }
};

inline void putRun(FaxBitWriter& writer, bool black, int32_t run) {
    CodeSink sink{writer};
    pxcommon::putT4Run(sink, black, run);
}

}  // namespace

void faxPutEol(FaxBitWriter& writer) { faxPutBits(writer, pxcommon::t4EolBits, pxcommon::t4EolLength); }

void faxEncodeOneDRow(FaxBitWriter& writer, const FaxChanges& row, int32_t width) {
    int32_t previous = 0;
    bool black = false;
    for (int32_t i = 0; i < row.count; ++i) {
        putRun(writer, black, row.positions[i] - previous);
        previous = row.positions[i];
        black = !black;
    }
    // The last run reaches the width: changes 3 and 5 in width 8 give white 3, black 2, white 3.
    putRun(writer, black, width - previous);
}

void faxEncodeTwoDRow(FaxBitWriter& writer, const FaxChanges& row, const FaxChanges& reference, int32_t width) {
    const int32_t* coding = row.positions;  // closed with sentinels: a1 past the last change is the width
    const int32_t* ref = reference.positions;
    int32_t a0 = -1;
    int32_t colour = 0;
    int32_t a1Index = 0;
    int32_t b1Index = 0;
    while (a0 < width) {
        const int32_t a1 = coding[a1Index];
        const int32_t b1 = ref[b1Index];
        const int32_t b2 = ref[b1Index + 1];
        if (b2 < a1) {
            putMode(writer, pxcommon::T4Mode::pass);
            // A pass moves a0 without a change of colour, so colour and a1Index stay.
            a0 = b2;
            faxStepB1AfterPass(reference, b1Index, a0, width);
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            putMode(writer, pxcommon::t4VerticalMode(a1 - b1));
            a0 = a1;
            colour ^= 1;
            ++a1Index;
            faxStepB1AfterVertical(reference, b1Index, a1, width);
        } else {
            const int32_t a2 = coding[a1Index + 1];
            putMode(writer, pxcommon::T4Mode::horizontal);
            // a0 starts at -1, so the first run is counted from 0: a1 = 5 and a2 = 8 give white 5,
            // black 3.
            putRun(writer, colour != 0, a1 - (a0 < 0 ? 0 : a0));
            putRun(writer, colour == 0, a2 - a1);
            a0 = a2;
            a1Index += 2;
            faxSeekB1(reference, b1Index, a0, width);
        }
    }
}

}  // namespace pxfax
