// Drawing a row from its changing elements: coded black runs become 1 bits, the first pixel in the
// most significant bit of the first byte. Bits past the width are 0. For the rows that are not drawn
// while they are decoded; out of line, as the drawing loop runs fastest on its own.
#pragma once

#include <cstdint>

#include "fax_row_decoder.h"

namespace pxfax {

void faxRenderRow(const FaxChanges& changes, int32_t width, uint8_t* row);

}  // namespace pxfax
