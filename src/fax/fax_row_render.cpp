#include "fax_row_render.h"

#include <cstring>

#include "bit_runs.h"

namespace pxfax {

void faxRenderRow(const FaxChanges& changes, int32_t width, uint8_t* row) {
    std::memset(row, 0, static_cast<size_t>((width + 7) >> 3));
    const int32_t* positions = changes.positions;
    const int32_t count = changes.count;
    for (int32_t i = 0; i < count; i += 2) {
        // The entry after the last change is the width, which ends a row that ends black.
        pxcommon::setBitRun(row, positions[i], positions[i + 1]);
    }
}

}  // namespace pxfax
