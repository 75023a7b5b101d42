#include "load/row_reader.h"

#include <cstring>

#include "checked_math.h"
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

void seekStrip(int32_t handle, uint32_t stripOffset) {
    int32_t offset = 0;
    if (!pxcommon::checkedNarrow(stripOffset, &offset) || krnSeek(handle, offset, krnSeekSet) != offset) {
        krnSeek(handle, 0, krnSeekEnd);
    }
}

}  // namespace pxtif
