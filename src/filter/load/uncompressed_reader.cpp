#include "load/uncompressed_reader.h"

#include <algorithm>
#include <cstring>

#include "kernel_guards.h"
#include "load/planar_rows.h"
#include "load/row_reader.h"
#include "load/stored_row_conversion.h"
#include "load/strip_source.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// The page's stored rows for the band hand-over, converted in place.
struct UncompressedRows {
    const PageLoad& page;
    StripSource& source;
    const PlanarRows& planar;
    const BandHandover& handover;
    uint8_t* rowBuffer;
    uint8_t* planeBuffer;
    // False when rows reach the host as they are stored: the rows of a tiled page are a few hundred
    // bytes each, and a call per row that changes nothing would cost a part of their copy.
    bool rowsChange;
    // The row buffer keeps what the last row held, as a short row shows it, so the row taken last
    // from the block goes into it before the next row is filled there.
    const uint8_t* lastFromBlock = nullptr;

    // The plane strip (or tile) the slot just started reads from.
    int64_t planeChunk = 0;

    int32_t startSlot(int32_t band, int32_t column) {
        planeChunk = static_cast<int64_t>(band) * handover.tilesAcross + column;
        return pxOk;
    }
    void skipRestOfSlot() {
        if (!page.planar) skipStripRest(&source);
    }

    bool rowGiven = false;

    // Once the strips have run out, every row still to come is the last one given (see unreached),
    // and the hand-over repeats it across the band instead of starting the tile columns one by
    // one. A plane row is interleaved anew from the plane buffer, which keeps what it held, so its
    // conversion gives the same row each time.
    bool slotsLeft() const {
        if (page.planar) return planeChunk < planar.stripsPerPlane;
        return !rowGiven || !rowsExhausted(source);
    }

    // Copies the row taken last from the block into the row buffer, where the next row is filled
    // over it (or is given as it is, past the data).
    void keepLastFromBlock() {
        if (lastFromBlock != nullptr) std::memcpy(rowBuffer, lastFromBlock, static_cast<size_t>(page.rowBytes));
        lastFromBlock = nullptr;
    }

    void convert(uint8_t* row) const {
        if (rowsChange) convertStoredRow(page, row, page.reversedBits);
    }

    ProducedRows produce(int32_t band, int32_t column, int32_t r, int32_t rowsLeft) {
        if (page.planar) {
            // In the tile layout, once no plane's tile holds this row, the tile's remaining rows
            // are all this one (interleaved and converted anew from the same plane buffer each
            // time), given at once: a tile can claim millions of rows past its data.
            const bool noneHeld = !handover.stripLayout && !planeRowsHeld(source, planar, handover, band, column, r);
            readPlanarRow(source, planar, handover, band, column, r, planeBuffer, rowBuffer);
            convert(rowBuffer);
            return ProducedRows{rowBuffer, noneHeld ? rowsLeft : 1, 0, pxOk};
        }
        // In the tile layout the slot's rows past the last stored byte are the last row given,
        // given at once: a tile can claim millions of rows past its data, each as wide as a
        // strip of the page.
        if (!handover.stripLayout && rowGiven && rowsExhausted(source)) {
            keepLastFromBlock();
            return ProducedRows{rowBuffer, rowsLeft, 0, pxOk};
        }
        if (page.rowsInPlace && rowBlockUsedUp(source, page.rowBytes)) {
            // The used-up block is refilled here rather than by fillRow, so that the first rows of
            // the new block are handed over where they lie too, instead of being copied into the
            // row buffer; the row buffer is given the last row of the old block first, for a
            // refill that brings less than a row. The reads are the ones fillRow would make.
            keepLastFromBlock();
            if (!refillRows(&source)) return unreached();
        }
        // Rows that lie whole in the read block are handed over from there, as many at a time as
        // the slot still wants, when the page record says nobody reads past them: one copy (the
        // read) instead of two, and one call here for a run of rows.
        if (page.rowsInPlace) {
            const int64_t inBlock = (source.filled - source.position) / std::max(page.rowBytes, 1);
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(inBlock, rowsLeft));
            if (count > 0) {
                uint8_t* first = takeRow(&source, count * page.rowBytes);
                for (int32_t k = 0; k < count; ++k) convert(first + static_cast<int64_t>(k) * page.rowBytes);
                rowGiven = true;
                lastFromBlock = first + static_cast<int64_t>(count - 1) * page.rowBytes;
                return ProducedRows{first, count, page.rowBytes, pxOk};
            }
        }
        keepLastFromBlock();
        if (fillRow(&source, rowBuffer, page.rowBytes) == 0) return unreached();
        convert(rowBuffer);
        rowGiven = true;
        return ProducedRows{rowBuffer, 1, 0, pxOk};
    }

    // A row that no stored byte reaches (its strip is empty, or the strips have run out) is the
    // row buffer as the last row left it, given as it was given: converting it where it lies once
    // more would turn a FillOrder-2 row around again, or reduce a reduced row, row after row. Only
    // a page's first row is converted from the cleared buffer.
    ProducedRows unreached() {
        if (!rowGiven) convert(rowBuffer);
        rowGiven = true;
        return ProducedRows{rowBuffer, 1, 0, pxOk};
    }
};

}  // namespace

int32_t readUncompressedPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    PlanarRows planar;
    const bool planes = page.planar;
    if (planes) {
        const int32_t planned = planPlanarRows(page, &planar);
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
    const bool rowsChange = convertsStoredRows(page, page.reversedBits);
    UncompressedRows producer{page, source, planar, handover, rowBuffer.get(), planeBuffer.get(), rowsChange};
    return handOverRows(&handover, SlotRows::wholeBand, producer);
}

}  // namespace pxtif
