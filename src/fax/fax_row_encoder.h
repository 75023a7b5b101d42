// Coding of one row, given as changing elements, in T.4 one-dimensional (Modified Huffman runs) or
// two-dimensional (pass, horizontal, vertical modes against the row above) form.
#pragma once

#include <cstdint>

#include "fax_bit_writer.h"
#include "fax_changes.h"

namespace pxfax {

// The most bytes one row of the width can take, with its EOL and tag bit: every code spends at most
// 16 bits per pixel it covers, the first white run of length 0 and the EOL being the only extras.
constexpr int32_t faxRowBound(int32_t width) { return 2 * width + 64; }

void faxEncodeOneDRow(FaxBitWriter& writer, const FaxChanges& row, int32_t width);

void faxEncodeTwoDRow(FaxBitWriter& writer, const FaxChanges& row, const FaxChanges& reference, int32_t width);

void faxPutEol(FaxBitWriter& writer);

}  // namespace pxfax
