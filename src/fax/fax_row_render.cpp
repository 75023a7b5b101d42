/*
 * Paints a finished change list into packed pixels through the shared painter.
 */
#include "fax_row_render.h"

#include "bit_runs.h"

namespace pxfax {

void faxRenderRow(const FaxChanges& changes, int32_t width, uint8_t* row) {
    pxcommon::paintChanges(row, width, changes.positions, changes.count);
}

}  // namespace pxfax
