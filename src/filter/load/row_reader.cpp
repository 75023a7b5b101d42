/*
 * Starts a row-at-a-time decode in fixed order: the hand-over first, its failure passed on
 * unchanged, then the row buffer's size and memory, where either failure gives pxNoMemory.
 */
#include "load/row_reader.h"

#include <cstring>

#include "pxtif/kernel.h"

namespace pxtif {

int32_t beginRowReader(const PageLoad& page, BandHandover* handover, pxcommon::KrnBlock* rowBuffer, int32_t* rowSize) {
    const int32_t result = beginBandHandover(handover, page.bitmap, page.rowCallback, page.userData,
                                             *page.directory, page.tileRowBytes);
    if (result != pxOk) return result;
    if (!rowBufferSize(page, rowSize)) return pxNoMemory;
    rowBuffer->reset(krnAlloc(*rowSize));
    if (!*rowBuffer) return pxNoMemory;
    std::memset(rowBuffer->get(), 0, static_cast<size_t>(*rowSize));
    return pxOk;
}

}  // namespace pxtif
