#include "load/packbits_reader.h"

#include "load/cmyk_row.h"
#include "load/packbits_row.h"
#include "load/row_form.h"
#include "load/row_reader.h"
#include "load/strip_source.h"
#include "load/twelve_bit_row.h"

namespace pxtif {

namespace {

int32_t refillFromStrips(void* source, uint8_t** bytes) { return readCodes(static_cast<StripSource*>(source), bytes); }

}  // namespace

int32_t readPackBitsPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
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
            if (page.reduce12) reduce12BitRow(row, directory.tileWidth);
            if (page.cmyk) cmykRowToRgb(row, directory.tileWidth);
            convertRow(directory.rowForm, directory.byteOrder, row, directory.tileWidth);
            return row;
        },
        [&] {
            if (!skipCodeStrip(&source)) dropPackBitsInput(&input);
        });
}

}  // namespace pxtif
