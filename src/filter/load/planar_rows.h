// Planar pages (PlanarConfiguration 2): every sample of a pixel lies in a plane of its own, each
// plane a run of strips (or tiles) of its own. A row is read plane by plane and interleaved.
#pragma once

#include <cstdint>

#include "load/band_handover.h"
#include "load/page_load.h"
#include "load/strip_source.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

struct PlanarRows {
    int32_t planes = 0;          // samplesPerPixel
    int32_t sampleBytes = 1;     // bytes of one sample: 1, or 2 for 16-bit samples
    int32_t pixels = 0;          // pixels of a strip or tile row
    int32_t planeRowBytes = 0;   // sampleBytes per pixel of a strip or tile row
    int32_t stripsPerPlane = 0;
    int32_t rowsPerChunk = 0;    // rows of one strip (the page's height for a page of one strip a plane)
};

// Planes of 8- and 16-bit samples can be read; pxOk on success, pxUnsupportedCompression for
// samples of another size (which no reader interleaves), pxBadHeader for a page with fewer strips
// than planes.
int32_t planPlanarRows(const PageLoad& page, PlanarRows* planar);

// Reads the row that slot (band, column, rowInBand) of the hand-over stands for, one plane row after
// the other into planeBuffer (planeRowBytes each) from the source's strips, then interleaves them
// into row. A plane row that its strip does not hold (a short strip, a strip past the table, a
// short read) keeps what the buffer held.
void readPlanarRow(const StripSource& source, const PlanarRows& planar, const BandHandover& handover, int32_t band,
                   int32_t column, int32_t rowInBand, uint8_t* planeBuffer, uint8_t* row);

// Whether any plane's strip holds bytes of the row slot (band, column, rowInBand) stands for, or of
// rows below it in its strip: once none does, readPlanarRow leaves the plane buffer as it is for
// every later row of the strip.
bool planeRowsHeld(const StripSource& source, const PlanarRows& planar, const BandHandover& handover, int32_t band,
                   int32_t column, int32_t rowInBand);

// Sample i of plane k (sampleBytes bytes at sampleBytes x i) to sample planes x i + k of row, for
// pixelCount pixels.
void interleavePlanes(const uint8_t* planeBuffer, int32_t planeRowBytes, int32_t planes, int32_t pixelCount,
                      uint8_t* row, int32_t sampleBytes = 1);

}  // namespace pxtif
