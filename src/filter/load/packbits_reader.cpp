#include "load/packbits_reader.h"

#include "load/packbits_row.h"
#include "load/row_reader.h"
#include "load/stored_row_conversion.h"
#include "load/strip_source.h"

namespace pxtif {

namespace {

int32_t refillFromStrips(void* source, uint8_t** bytes) { return readCodes(static_cast<StripSource*>(source), bytes); }

}  // namespace

int32_t readPackBitsPage(const PageLoad& page) {
    if (page.planar) return pxUnsupportedCompression;
    BandHandover handover;
    pxcommon::KrnBlock rowBuffer;
    int32_t rowSize = 0;
    const int32_t started = beginRowReader(page, &handover, &rowBuffer, &rowSize);
    if (started != pxOk) return started;
    StripSource source;
    if (beginStripSource(&source, page, packBitsStrips, true) != pxOk) return pxNoMemory;

    startCodeStream(&source);
    PackBitsInput input;
    // FillOrder 2 turns the stored bytes around, the PackBits codes with them.
    input.reverseBits = page.reversedBits;
    input.refill = refillFromStrips;
    input.source = &source;
    uint8_t* row = rowBuffer.get();
    return handOverEveryRow(
        &handover,
        [&](int32_t, int32_t, int32_t) {
            const int32_t consumed = unpackBitsRow(row, page.rowBytes, &input);
            if (!codeRowDone(&source, consumed, input.ended)) dropPackBitsInput(&input);
            // The codes turned the stored bits around already.
            convertStoredRow(page, row, false);
            return row;
        },
        [&] {
            if (!skipCodeStrip(&source)) dropPackBitsInput(&input);
        });
}

}  // namespace pxtif
