#include "filter/load/packbits_reader.h"

#include "filter/load/cmyk_row.h"
#include "filter/load/packbits_row.h"
#include "filter/load/row_reader.h"
#include "filter/load/twelve_bit_row.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t readPackBitsPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (isPlanarPage(directory)) return pxUnsupportedCompression;
    BandHandover handover;
    KrnBlock rowBuffer;
    int32_t rowSize = 0;
    const int32_t started = beginRowReader(page, &handover, &rowBuffer, &rowSize);
    if (started != pxOk) return started;
    KrnBlock packBuffer(packBufferSize);
    if (!packBuffer) return pxNoMemory;

    seekStrip(page.handle, directory.stripOffsets[0]);
    PackBitsInput input;
    input.buffer = packBuffer.get();
    int64_t stripBytesLeft = directory.stripByteCounts[0];
    int32_t nextStrip = 1;
    uint8_t* row = rowBuffer.get();
    const bool cmyk = convertsCmyk(directory);
    const auto nextStripWhenDone = [&] {
        if (stripBytesLeft <= 0 && nextStrip < directory.stripCount) {
            dropPackBitsInput(&input);
            seekStrip(page.handle, directory.stripOffsets[nextStrip]);
            stripBytesLeft = directory.stripByteCounts[nextStrip];
            ++nextStrip;
        }
    };
    return handOverEveryRow(
        &handover,
        [&](int32_t, int32_t, int32_t) {
            stripBytesLeft -= unpackBitsRow(row, page.handle, page.rowBytes, &input);
            nextStripWhenDone();
            if (page.reduce12) reduce12BitRow(row, directory.tileWidth);
            if (cmyk) cmykRowToRgb(row, directory.tileWidth);
            return row;
        },
        [&] {
            stripBytesLeft = 0;
            nextStripWhenDone();
        });
}

}  // namespace pxtif
