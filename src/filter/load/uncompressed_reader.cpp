#include "load/uncompressed_reader.h"

#include <cstring>

#include "kernel_guards.h"
#include "load/cmyk_row.h"
#include "load/planar_rows.h"
#include "load/row_form.h"
#include "load/row_reader.h"
#include "load/strip_source.h"
#include "load/twelve_bit_row.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t readUncompressedPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    PlanarRows planar;
    const bool planes = page.planar;
    if (planes) {
        const int32_t planned = planPlanarRows(directory, &planar);
        if (planned != pxOk) return planned;
    }
    BandHandover handover;
    pxcommon::KrnBlock rowBuffer;
    int32_t rowSize = 0;
    const int32_t started = beginRowReader(page, &handover, &rowBuffer, &rowSize);
    if (started != pxOk) return started;
    pxcommon::KrnBlock planeBuffer;
    if (planes) {
        planeBuffer.reset(krnAlloc(rowSize));
        if (!planeBuffer) return pxNoMemory;
        std::memset(planeBuffer.get(), 0, static_cast<size_t>(rowSize));
    } else if (directory.stripCount == 1) {
        seekStrip(page.handle, directory.stripOffsets[0]);
    }
    StripSource source;
    if (planes) {
        openStripTable(&source, page);
    } else if (beginStripSource(&source, page, uncompressedStrips, true) != pxOk) {
        return pxNoMemory;
    }
    // A row that lies whole in the read block is handed over from there, when the host reads no
    // byte past it (a wider bitmap line is padded with the row buffer's zeros) and its conversion
    // does not make it longer than it is stored. The row buffer
    // keeps what the last row held, as a short row shows it, so the row taken last from the block
    // goes into it before the next row is filled there.
    const bool rowsFromBlock =
        !planes && page.bitmap->bytesPerLine <= page.rowBytes && page.tileRowBytes <= page.rowBytes;
    const uint8_t* lastFromBlock = nullptr;
    return handOverEveryRow(
        &handover,
        [&](int32_t band, int32_t column, int32_t r) {
            uint8_t* row = rowBuffer.get();
            if (planes) {
                readPlanarRow(source, planar, handover, band, column, r, planeBuffer.get(), row);
            } else if (uint8_t* inBlock = rowsFromBlock ? takeRow(&source, page.rowBytes) : nullptr) {
                row = inBlock;
                lastFromBlock = inBlock;
            } else {
                if (lastFromBlock != nullptr) std::memcpy(row, lastFromBlock, static_cast<size_t>(page.rowBytes));
                lastFromBlock = nullptr;
                fillRow(&source, row, page.rowBytes);
            }
            if (page.reversedBits) reverseStoredBits(row, page.rowBytes);
            if (page.reduce12) reduce12BitRow(row, directory.tileWidth);
            if (page.cmyk) cmykRowToRgb(row, directory.tileWidth);
            convertRow(directory.rowForm, directory.byteOrder, row, directory.tileWidth);
            return row;
        },
        [&] {
            if (!planes) skipStripRest(&source);
        });
}

}  // namespace pxtif
