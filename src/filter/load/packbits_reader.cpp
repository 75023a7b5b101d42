#include "filter/load/packbits_reader.h"

#include <cstring>

#include "filter/common/checked_math.h"
#include "filter/common/kernel_guards.h"
#include "filter/load/band_handover.h"
#include "filter/load/cmyk_row.h"
#include "filter/load/packbits_row.h"
#include "filter/load/twelve_bit_row.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// Moves the file to a strip; an offset that cannot be sought moves it to the end, so that the
// strip's rows decode from nothing instead of from unrelated bytes.
void seekStrip(int32_t handle, uint32_t stripOffset) {
    int32_t offset = 0;
    if (!checkedNarrow(stripOffset, &offset) || krnSeek(handle, offset, 0) != offset) krnSeek(handle, 0, 2);
}

}  // namespace

int32_t readPackBitsPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (isPlanarPage(directory)) return pxUnsupportedCompression;
    BandHandover handover;
    int32_t result = beginBandHandover(&handover, page.bitmap, page.rowCallback, page.userData, directory,
                                       deliveredRowBytes(page));
    if (result != pxOk) return result;
    int32_t rowSize = 0;
    if (!rowBufferSize(page, &rowSize)) return pxNoMemory;
    KrnBlock rowBuffer(rowSize);
    if (!rowBuffer) return pxNoMemory;
    KrnBlock packBuffer(packBufferSize);
    if (!packBuffer) return pxNoMemory;
    std::memset(rowBuffer.get(), 0, static_cast<size_t>(rowSize));

    seekStrip(page.handle, directory.stripOffsets[0]);
    PackBitsInput input;
    input.buffer = packBuffer.get();
    int64_t stripBytesLeft = directory.stripByteCounts[0];
    int32_t nextStrip = 1;
    uint8_t* row = rowBuffer.get();
    const bool cmyk = convertsCmyk(directory);
    return handOverEveryRow(&handover, [&](int32_t, int32_t, int32_t) {
        stripBytesLeft -= unpackBitsRow(row, page.handle, page.rowBytes, &input);
        if (stripBytesLeft <= 0 && nextStrip < directory.stripCount) {
            dropPackBitsInput(&input);
            seekStrip(page.handle, directory.stripOffsets[nextStrip]);
            stripBytesLeft = directory.stripByteCounts[nextStrip];
            ++nextStrip;
        }
        if (page.reduce12) reduce12BitRow(row, directory.tileWidth);
        if (cmyk) cmykRowToRgb(row, directory.tileWidth);
        return row;
    });
}

}  // namespace pxtif
