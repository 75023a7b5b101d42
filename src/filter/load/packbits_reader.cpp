#include "load/packbits_reader.h"

#include <cstring>
#include <utility>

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
    // Rows are decoded into two buffers in turn, each over the row before it (see unpackBitsRow).
    pxcommon::KrnBlock otherRow(rowSize);
    if (!otherRow) return pxNoMemory;
    std::memset(otherRow.get(), 0, static_cast<size_t>(rowSize));
    StripSource source;
    if (beginStripSource(&source, page, packBitsStrips, true) != pxOk) return pxNoMemory;

    startCodeStream(&source);
    PackBitsInput input;
    // FillOrder 2 turns the stored bytes around, the PackBits codes with them.
    input.reverseBits = page.reversedBits;
    input.refill = refillFromStrips;
    input.source = &source;
    uint8_t* row = rowBuffer.get();
    uint8_t* previous = otherRow.get();
    return handOverEveryRow(
        &handover,
        [&](int32_t, int32_t, int32_t) {
            std::swap(row, previous);
            const int32_t consumed = unpackBitsRow(row, previous, page.rowBytes, &input);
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
