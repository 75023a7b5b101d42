// A stored row of a page turned in place into the form it is delivered in: FillOrder reversal,
// 12-bit reduction, the row form (row_form.h), then the colour rule (colour_rule.h), each as the
// page record says.
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// Whether a stored row of the page is changed at all on its way to the host.
bool convertsStoredRows(const PageLoad& page, bool reverseBits);

// Converts row (the page's rowBytes stored bytes) as every reader converts it; reverseBits says
// whether the FillOrder reversal is done here (PackBits turns its codes around as it reads them).
// Where the row ends in zero bytes (the rest of a row past the end of its strip's data, which a
// page millions of pixels wide may have by hundreds of megabytes), only the pixels stored before
// them are converted, and the bytes the rest would convert to are cleared as their conversion
// would clear them: each conversion turns zero samples into zeros, but for the colour rules that
// do not (no ink is white), whose pixel of zero samples is converted once and repeated.
void convertStoredRow(const PageLoad& page, uint8_t* row, bool reverseBits);

// Converts the first shownPixels pixels of a decoded row (those the host can be shown), the
// FillOrder left as decoded. The pixels from alikeFrom on are one pixel repeated (the tail of a row
// past its codes, the predictor undone): only the first of them is converted, and then copied over
// the rest. With alikeFrom -1 that run is where the row's zeros begin.
void convertDecodedRow(const PageLoad& page, uint8_t* row, int32_t shownPixels, int32_t alikeFrom);

}  // namespace pxtif
