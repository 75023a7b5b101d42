// Row-by-row decoding of one strip (or tile) in any of the three modes, with the handling of
// damaged data: Group 3 data is taken up again after the next EOL, Group 4 data (which has no EOLs)
// ends at the first error. A row that cannot be decoded whole is kept as far as it was decoded.
#pragma once

#include <cstdint>

#include "fax_bit_reader.h"
#include "fax_row_decoder.h"

namespace pxfax {

struct FaxStripDecoder {
    FaxBitReader reader;
    FaxChanges reference;  // the row above (all white at the top of a strip)
    FaxChanges current;    // the row just decoded
    int32_t width;
    int32_t faxMode;
    bool blankIsBlack;     // the host's white is a coded black (PhotometricInterpretation 1)
    bool eolTaken;         // Group 3: the EOL before the next row has been read already
    bool ended;            // no further rows in this strip's data
    bool firstRow;
};

// Starts the strip the reader's strip walk has just started.
void faxBeginStrip(FaxStripDecoder* decoder);

// Starts a strip that has no data: all its rows come out blank.
void faxBeginEmptyStrip(FaxStripDecoder* decoder);

// Decodes the next row and draws it into pixels ((width + 7) / 8 bytes: coded black runs are 1 bits,
// the first pixel in the most significant bit of the first byte, bits past the width 0); afterwards
// decoder->reference holds its changes (closed with sentinels), as the reference of the row after.
// Rows past the end of the data, and the undecoded rest of a damaged row, are the host's white.
void faxDecodeRow(FaxStripDecoder* decoder, uint8_t* pixels);

}  // namespace pxfax
