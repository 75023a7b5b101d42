// Decoding of one coded row into its changing elements.
#pragma once

#include <cstdint>

#include "bit_runs.h"
#include "fax_bit_reader.h"
#include "fax_changes.h"
#include "t4_row_decoder.h"

namespace pxfax {

enum FaxRowStatus : int32_t {
    faxRowError = pxcommon::t4RowError,  // a code that fits nowhere, or a run or position past the row
    faxRowDone = pxcommon::t4RowDone,    // the row is complete
    faxRowEol = pxcommon::t4RowEol,      // an EOL came before the row was complete (it has been taken)
};

// One-dimensional row (T.4 Modified Huffman runs, white first), by the shared row decoder; its
// changes are turned on painter as they come.
int32_t faxDecodeOneDRow(FaxBitReader& reader, int32_t width, FaxChanges& row, pxcommon::ChangePainter& painter);

// Two-dimensional row (pass, horizontal and vertical modes) against reference, whose changes are
// closed by faxCloseChanges. Rows of many short runs are drawn on painter as they are decoded
// (*painted true: all the row's changes are turned on it); the others are left to be drawn from
// their changes.
int32_t faxDecodeTwoDRow(FaxBitReader& reader, int32_t width, const FaxChanges& reference, FaxChanges& row,
                         pxcommon::ChangePainter& painter, bool* painted);

}  // namespace pxfax
