#include "load/packbits_reader.h"

#include <cstring>
#include <utility>

#include "load/packbits_planes_reader.h"
#include "load/packbits_row.h"
#include "load/row_reader.h"
#include "load/stored_row_conversion.h"
#include "load/strip_source.h"

namespace pxtif {

namespace {

// The largest row decoded into two buffers in turn.
constexpr int32_t alternatedRowsLimit = 8192;

int32_t refillFromStrips(void* source, uint8_t** bytes) { return readCodes(static_cast<StripSource*>(source), bytes); }

// The page's rows for the band hand-over, decoded from the one stream of codes its strips make.
struct PackBitsRows {
    const PageLoad& page;
    StripSource& source;
    PackBitsInput& input;
    uint8_t* row;
    uint8_t* previous;  // the other buffer, or null for rows decoded into one
    bool tileLayout;
    bool rowGiven = false;

    // True once no code is left to come: the input has ended and no strip follows to start anew.
    bool codesExhausted() const { return input.ended && source.nextCodeStrip >= page.directory->stripCount; }

    // Past the last code every row is the last one given (see produce), so the hand-over repeats it
    // across the band rather than starting the tile columns one by one.
    bool slotsLeft() const { return !(rowGiven && codesExhausted()); }

    int32_t startSlot(int32_t, int32_t) { return pxOk; }

    ProducedRows produce(int32_t, int32_t, int32_t, int32_t rowsLeft) {
        // In the tile layout the slot's rows past the last code are the last row given, given at
        // once: a tile can claim millions of rows, and each would copy the row before.
        if (tileLayout && rowGiven && codesExhausted()) return ProducedRows{row, rowsLeft, 0, pxOk};
        if (previous != nullptr) std::swap(row, previous);
        const int32_t consumed = unpackBitsRow(row, previous, page.rowBytes, &input);
        if (!codeRowDone(&source, consumed, input.ended)) dropPackBitsInput(&input);
        // A row no code reaches holds the last row as it was given: converting it once more would
        // turn a FillOrder-2 row around again, or reduce a reduced row, row after row. Only a
        // page's first row is converted from the cleared buffer. The codes turned the stored bits
        // around already.
        if (consumed > 0 || !rowGiven) convertStoredRow(page, row, false);
        rowGiven = true;
        return ProducedRows{row, 1, 0, pxOk};
    }

    void skipRestOfSlot() {
        if (!skipCodeStrip(&source)) dropPackBitsInput(&input);
    }
};

}  // namespace

int32_t readPackBitsPage(const PageLoad& page) {
    if (page.planar) return readPackBitsPlanes(page);
    BandHandover handover;
    pxcommon::KrnBlock rowBuffer;
    int32_t rowSize = 0;
    const int32_t started = beginRowReader(page, &handover, &rowBuffer, &rowSize);
    if (started != pxOk) return started;
    // Rows that fit the first-level cache twice over are decoded into two buffers in turn, each
    // over the row before it, which lets short codes be written without reading the row (see
    // unpackBitsRow); wider rows keep to one buffer, since two would push out of that cache the
    // rows and codes the decoder works on.
    pxcommon::KrnBlock otherRow;
    if (rowSize <= alternatedRowsLimit) {
        otherRow.reset(krnAlloc(rowSize));
        if (!otherRow) return pxNoMemory;
        std::memset(otherRow.get(), 0, static_cast<size_t>(rowSize));
    }
    StripSource source;
    if (beginStripSource(&source, page, packBitsStrips, true) != pxOk) return pxNoMemory;

    startCodeStream(&source);
    PackBitsInput input;
    // FillOrder 2 turns the stored bytes around, the PackBits codes with them.
    input.reverseBits = page.reversedBits;
    input.refill = refillFromStrips;
    input.source = &source;
    PackBitsRows producer{page, source, input, rowBuffer.get(), otherRow.get(), !handover.stripLayout};
    return handOverRows(&handover, SlotRows::wholeBand, producer);
}

}  // namespace pxtif
