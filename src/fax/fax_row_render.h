// Drawing a row from its changing elements: coded black runs become 1 bits, the first pixel in the
// most significant bit of the first byte. Bits past the width are 0.
#pragma once

#include <cstdint>

#include "fax_row_decoder.h"

namespace pxfax {

void faxRenderRow(const FaxChanges& changes, int32_t width, uint8_t* row);

}  // namespace pxfax
