#include "load/packbits_reader.h"

#include "load/cmyk_row.h"
#include "load/packbits_row.h"
#include "load/row_form.h"
#include "load/row_reader.h"
#include "load/twelve_bit_row.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t readPackBitsPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (page.planar) return pxUnsupportedCompression;
    BandHandover handover;
    pxcommon::KrnBlock rowBuffer;
    int32_t rowSize = 0;
    const int32_t started = beginRowReader(page, &handover, &rowBuffer, &rowSize);
    if (started != pxOk) return started;
    pxcommon::KrnBlock packBuffer(packBufferSize);
    if (!packBuffer) return pxNoMemory;

    seekStrip(page.handle, directory.stripOffsets[0]);
    PackBitsInput input;
    input.buffer = packBuffer.get();
    // FillOrder 2 turns the stored bytes around, the PackBits codes with them.
    input.reverseBits = page.reversedBits;
    const uint32_t* offsets = directory.stripOffsets;
    const uint32_t* counts = directory.stripByteCounts;
    int64_t stripBytesLeft = counts[0];
    int32_t nextStrip = 1;
    // Strips that follow one another in the file are one stream: a row that ends a strip exactly
    // goes on with the buffered bytes, with no seek, and refills read up to the end of the run of
    // such strips (runLast, never moving back), so that small strips do not cost a read each.
    const auto follows = [&](int32_t strip) {
        return static_cast<uint64_t>(offsets[strip - 1]) + counts[strip - 1] == offsets[strip];
    };
    int32_t runLast = 0;
    const auto extendRun = [&] {
        while (input.stripUnread < packBufferSize && runLast + 1 < directory.stripCount && follows(runLast + 1)) {
            ++runLast;
            input.stripUnread += counts[runLast];
        }
    };
    const auto startRun = [&](int32_t strip) {
        if (strip <= runLast) {
            input.stripUnread = static_cast<int64_t>(offsets[runLast]) + counts[runLast] - offsets[strip];
        } else {
            runLast = strip;
            input.stripUnread = counts[strip];
        }
        extendRun();
    };
    startRun(0);
    uint8_t* row = rowBuffer.get();
    const auto nextStripWhenDone = [&](bool endedHere) {
        if (stripBytesLeft <= 0 && nextStrip < directory.stripCount) {
            if (endedHere && stripBytesLeft == 0 && !input.ended && follows(nextStrip)) {
                if (nextStrip > runLast) {
                    runLast = nextStrip;
                    input.stripUnread += counts[nextStrip];
                }
                extendRun();
            } else {
                dropPackBitsInput(&input);
                seekStrip(page.handle, offsets[nextStrip]);
                startRun(nextStrip);
            }
            stripBytesLeft = counts[nextStrip];
            ++nextStrip;
        }
    };
    return handOverEveryRow(
        &handover,
        [&](int32_t, int32_t, int32_t) {
            stripBytesLeft -= unpackBitsRow(row, page.handle, page.rowBytes, &input);
            nextStripWhenDone(true);
            if (page.reduce12) reduce12BitRow(row, directory.tileWidth);
            if (page.cmyk) cmykRowToRgb(row, directory.tileWidth);
            convertRow(directory.rowForm, directory.byteOrder, row, directory.tileWidth);
            return row;
        },
        [&] {
            stripBytesLeft = 0;
            nextStripWhenDone(false);
        });
}

}  // namespace pxtif
