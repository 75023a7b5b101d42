// End-of-line codes of Group 3 data: eleven or more zero bits (the code's own and any fill before
// it) and a 1. No run or mode code holds more than seven zeros in a row, so such a string can only
// be an EOL.
#pragma once

#include "fax_bit_reader.h"

namespace pxfax {

// Takes an EOL (with its fill) when the next bits are one; otherwise takes nothing and returns false.
bool faxTakeEol(FaxBitReader& reader);

// Skips to just after the next EOL; false when the strip ends first.
bool faxFindEol(FaxBitReader& reader);

}  // namespace pxfax
