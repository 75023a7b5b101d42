#include "fax_row_render.h"

#include <cstring>

#include "bit_runs.h"

namespace pxfax {

void faxRenderRow(const FaxChanges& changes, int32_t width, uint8_t* row) {
    std::memset(row, 0, static_cast<size_t>((width + 7) >> 3));
    // The entry after the last change is the width, which ends a row that ends black.
    pxcommon::setBitRuns(row, changes.positions, changes.count);
}

}  // namespace pxfax
