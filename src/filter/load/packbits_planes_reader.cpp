#include "load/packbits_planes_reader.h"

#include <cstring>

#include "kernel_guards.h"
#include "load/packbits_row.h"
#include "load/planar_rows.h"
#include "load/row_reader.h"
#include "load/stored_row_conversion.h"
#include "load/strip_source.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

constexpr int32_t maxPlanes = 4;

int32_t refillFromStrips(void* source, uint8_t** bytes) { return readCodes(static_cast<StripSource*>(source), bytes); }

// One plane's stream: its part of the strip table, seen as a page of its own, and its codes.
struct PlaneStream {
    TiffDirectory directory{};
    PageLoad page;
    StripSource source;
    PackBitsInput input;
};

bool codesExhausted(const PlaneStream& plane) {
    return plane.input.ended && plane.source.nextCodeStrip >= plane.directory.stripCount;
}

struct PackBitsPlaneRows {
    const PageLoad& page;
    const PlanarRows& planar;
    PlaneStream* planes;
    uint8_t* planeRows;       // one row of each plane, planeStride apart
    int32_t planeStride;
    uint8_t* row;
    bool tileLayout;
    bool rowGiven = false;

    bool allExhausted() const {
        for (int32_t k = 0; k < planar.planes; ++k) {
            if (!codesExhausted(planes[k])) return false;
        }
        return true;
    }

    // Past the last code of every plane each row is the last one given.
    bool slotsLeft() const { return !(rowGiven && allExhausted()); }

    int32_t startSlot(int32_t, int32_t) { return pxOk; }

    ProducedRows produce(int32_t, int32_t, int32_t, int32_t rowsLeft) {
        if (tileLayout && rowGiven && allExhausted()) return ProducedRows{row, rowsLeft, 0, pxOk};
        bool decoded = false;
        for (int32_t k = 0; k < planar.planes; ++k) {
            PlaneStream& plane = planes[k];
            // A plane whose codes have ended keeps its last row, as a chunky row does.
            const int32_t consumed = unpackBitsRow(planeRows + static_cast<int64_t>(k) * planeStride, nullptr,
                                                   planar.planeRowBytes, &plane.input);
            if (!codeRowDone(&plane.source, consumed, plane.input.ended)) dropPackBitsInput(&plane.input);
            decoded = decoded || consumed > 0;
        }
        // A row no code of any plane reaches is the last row as it was given: converting it once
        // more would convert a converted row. Only a page's first row comes from the cleared buffers.
        if (decoded || !rowGiven) {
            interleavePlanes(planeRows, planeStride, planar.planes, planar.pixels, row, planar.sampleBytes);
            convertStoredRow(page, row, false);
        }
        rowGiven = true;
        return ProducedRows{row, 1, 0, pxOk};
    }

    void skipRestOfSlot() {
        for (int32_t k = 0; k < planar.planes; ++k) {
            if (!skipCodeStrip(&planes[k].source)) dropPackBitsInput(&planes[k].input);
        }
    }
};

}  // namespace

int32_t readPackBitsPlanes(const PageLoad& page) {
    PlanarRows planar;
    const int32_t planned = planPlanarRows(page, &planar);
    if (planned != pxOk) return planned;
    if (planar.planes > maxPlanes) return pxUnsupportedCompression;
    BandHandover handover;
    pxcommon::KrnBlock rowBuffer;
    int32_t rowSize = 0;
    const int32_t started = beginRowReader(page, &handover, &rowBuffer, &rowSize);
    if (started != pxOk) return started;
    // Each plane row with room for the overshoot of its last code.
    const int32_t planeStride = planar.planeRowBytes + packBitsOvershoot + 1;
    int32_t planeBytes = 0;
    if (!loadBlockSize(planar.planes, planeStride, 0, &planeBytes)) return pxNoMemory;
    pxcommon::KrnBlock planeRows(planeBytes);
    if (!planeRows) return pxNoMemory;
    std::memset(planeRows.get(), 0, static_cast<size_t>(planeBytes));

    PlaneStream planes[maxPlanes];
    for (int32_t k = 0; k < planar.planes; ++k) {
        PlaneStream& plane = planes[k];
        // The plane's strips as the whole table of a page: its stream ends with its last strip.
        plane.directory = *page.directory;
        plane.directory.stripOffsets += static_cast<int64_t>(k) * planar.stripsPerPlane;
        plane.directory.stripByteCounts += static_cast<int64_t>(k) * planar.stripsPerPlane;
        plane.directory.stripCount = planar.stripsPerPlane;
        plane.page = page;
        plane.page.directory = &plane.directory;
        plane.page.rowBytes = planar.planeRowBytes;
        if (beginStripSource(&plane.source, plane.page, packBitsStrips, true) != pxOk) return pxNoMemory;
        plane.source.seeksEachRead = true;
        startCodeStream(&plane.source);
        plane.input.reverseBits = page.reversedBits;
        plane.input.refill = refillFromStrips;
        plane.input.source = &plane.source;
    }
    PackBitsPlaneRows producer{page,  planar, planes, planeRows.get(), planeStride, rowBuffer.get(),
                               !handover.stripLayout};
    return handOverRows(&handover, SlotRows::wholeBand, producer);
}

}  // namespace pxtif
