#include "fax_strip_decoder.h"

#include "fax_eol.h"
#include "fax_row_render.h"
#include "pxtif/fax.h"

namespace pxfax {
namespace {

void resetReference(FaxStripDecoder* decoder) {
    decoder->reference.count = 0;
    faxCloseChanges(decoder->reference, decoder->width);
}

// Makes [from, width) the host's white: a coded white run, or a coded black run on pages whose
// photometric interpretation shows black for the coded white.
// True when it added a change.
bool whitenFrom(FaxChanges& row, int32_t from, bool blankIsBlack, int32_t width) {
    if (from >= width) return false;
    const bool endsBlack = (row.count & 1) != 0;
    if (endsBlack == blankIsBlack) return false;
    row.positions[row.count++] = from;  // capacity keeps room for one
    return true;
}

// Group 3: reads what comes before a row's codes. Returns false when the data ends before the row.
bool takeRowStart(FaxStripDecoder* decoder, bool* twoDimensional) {
    FaxBitReader& reader = decoder->reader;
    bool sawEol = decoder->eolTaken || faxTakeEol(reader);
    decoder->eolTaken = false;
    *twoDimensional = false;
    if (!sawEol) {
        // Rows without EOLs are accepted where nothing else is needed: one-dimensional data and the
        // first row of a strip. Elsewhere the row's kind is unknown, so look for the next EOL.
        if (decoder->faxMode == faxModeGroup3OneD || decoder->firstRow) return !faxExhausted(reader);
        if (!faxFindEol(reader)) return false;
    }
    // A second EOL straight away is the return to control (or end of data) after the last row;
    // before the first row of a strip, extra EOLs are only skipped.
    for (;;) {
        if (decoder->faxMode == faxModeGroup3TwoD) {
            faxRefill(reader);
            *twoDimensional = pxcommon::t4Peek(reader, 1) == 0;
            pxcommon::t4Consume(reader, 1);
        }
        if (!faxTakeEol(reader)) break;
        if (!decoder->firstRow) return false;
    }
    return !pxcommon::t4Overrun(reader);
}

}  // namespace

void faxBeginStrip(FaxStripDecoder* decoder) {
    faxStartStrip(&decoder->reader);
    resetReference(decoder);
    decoder->eolTaken = false;
    decoder->ended = false;
    decoder->firstRow = true;
}

void faxBeginEmptyStrip(FaxStripDecoder* decoder) {
    faxStartStrip(&decoder->reader);
    resetReference(decoder);
    decoder->ended = true;
}

void faxDecodeRow(FaxStripDecoder* decoder, uint8_t* pixels) {
    FaxChanges& row = decoder->current;
    const int32_t width = decoder->width;
    pxcommon::ChangePainter painter(pixels, width);
    bool painted = false;  // the row decoder drew the row as it went (one-dimensional and dense rows)
    row.count = 0;
    row.reached = 0;
    int32_t status = faxRowError;
    if (!decoder->ended) {
        FaxBitReader& reader = decoder->reader;
        if (decoder->faxMode == faxModeGroup4) {
            status = faxDecodeTwoDRow(reader, width, decoder->reference, row, painter, &painted);
            // Group 4 has no EOLs to find the way back: an error (or the end-of-block code) ends the data.
            if (status != faxRowDone || pxcommon::t4Overrun(reader)) decoder->ended = true;
        } else {
            bool twoDimensional = false;
            if (!takeRowStart(decoder, &twoDimensional)) {
                decoder->ended = true;
            } else {
                if (twoDimensional) {
                    status = faxDecodeTwoDRow(reader, width, decoder->reference, row, painter, &painted);
                } else {
                    status = faxDecodeOneDRow(reader, width, row, painter);
                    painted = true;
                }
                if (status == faxRowEol) {
                    decoder->eolTaken = true;
                } else if (status == faxRowError) {
                    if (faxFindEol(reader)) {
                        decoder->eolTaken = true;
                    } else {
                        decoder->ended = true;
                    }
                }
                if (pxcommon::t4Overrun(reader)) decoder->ended = true;
            }
        }
        decoder->firstRow = false;
    }
    if (status != faxRowDone && whitenFrom(row, row.reached, decoder->blankIsBlack, width) && painted) {
        painter.turn(row.positions[row.count - 1]);
    }
    faxCloseChanges(row, width);
    if (painted) {
        painter.finish();
    } else {
        faxRenderRow(row, width, pixels);
    }
    FaxChanges done = row;
    decoder->current = decoder->reference;
    decoder->reference = done;
}

}  // namespace pxfax
