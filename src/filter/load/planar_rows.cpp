/*
 * Turns a page whose samples lie in separate planes into rows of whole pixels. planPlanarRows
 * first checks the page and fills the PlanarRows that the other steps rely on, so it has to return
 * pxOk before they run. For each slot of the hand-over, placeOf finds the strip or tile and the
 * row in it; planeRowsHeld and readPlanarRow both use it, so they agree on the place.
 * readPlanarRow then gathers one row per plane in planeBuffer and interleaves them into row.
 */
#include "load/planar_rows.h"

#include <algorithm>

#include "pxtif/filter.h"

namespace pxtif {

int32_t planPlanarRows(const PageLoad& page, PlanarRows* planar) {
    const TiffDirectory& directory = *page.directory;
    planar->planes = directory.samplesPerPixel;
    if (directory.sampleBits != 8 && directory.sampleBits != 16) return pxUnsupportedCompression;
    planar->sampleBytes = static_cast<int32_t>(directory.sampleBits / 8);
    // Every sample of the pixel as deep as the first: the stored row is the planes' rows together.
    const int64_t planeRowBytes = int64_t{directory.tileWidth} * planar->sampleBytes;
    // For example, 100 pixels of three 16-bit samples give 200 bytes a plane row, and the page's
    // row must then be 600 bytes.
    if (planeRowBytes * directory.samplesPerPixel != page.rowBytes) return pxUnsupportedCompression;
    planar->pixels = directory.tileWidth;
    planar->planeRowBytes = static_cast<int32_t>(planeRowBytes);
    // Whole division: 7 strips over 3 planes count as 2 a plane, and the seventh is never
    // addressed.
    planar->stripsPerPlane = directory.stripCount / directory.samplesPerPixel;
    if (planar->stripsPerPlane == 0) return pxBadHeader;
    // Without RowsPerStrip a plane is one strip of the whole page.
    planar->rowsPerChunk = directory.rowsPerStrip > 0 ? directory.rowsPerStrip : std::max(directory.height, 1);
    return pxOk;
}

void interleavePlanes(const uint8_t* planeBuffer, int32_t planeRowBytes, int32_t planes, int32_t pixelCount,
                      uint8_t* row, int32_t sampleBytes) {
    for (int32_t k = 0; k < planes; ++k) {
        const uint8_t* plane = planeBuffer + static_cast<int64_t>(k) * planeRowBytes;
        if (sampleBytes == 1) {
            for (int32_t i = 0; i < pixelCount; ++i) row[static_cast<int64_t>(i) * planes + k] = plane[i];
            continue;
        }
        for (int32_t i = 0; i < pixelCount; ++i) {
            // Pixel 1 of plane 2, with 3 planes of 2-byte samples, lands at (1 x 3 + 2) x 2 = byte
            // 10. The bytes of a sample keep their stored order.
            const int64_t at = (static_cast<int64_t>(i) * planes + k) * sampleBytes;
            for (int32_t b = 0; b < sampleBytes; ++b) row[at + b] = plane[static_cast<int64_t>(i) * sampleBytes + b];
        }
    }
}

namespace {

// Which strip (or tile) of a plane holds slot (band, column, rowInBand), and which of its rows.
struct PlaneRowPlace {
    int64_t chunk = 0;
    int64_t rowInChunk = 0;
};

PlaneRowPlace placeOf(const PlanarRows& planar, const BandHandover& handover, int32_t band, int32_t column,
                      int32_t rowInBand) {
    PlaneRowPlace place;
    if (handover.stripLayout) {
        const int64_t pageRow = static_cast<int64_t>(band) * handover.bandRows + rowInBand;
        // A plane of one strip takes the page row as it is, even where rowsPerChunk is smaller
        // than the page.
        if (planar.stripsPerPlane == 1) {
            place.rowInChunk = pageRow;
        } else {
            // With bands of 16 rows and strips of 10, row 5 of band 2 is page row 37: row 7 of
            // strip 3. planPlanarRows keeps the divisor at 1 or more.
            place.chunk = pageRow / planar.rowsPerChunk;
            place.rowInChunk = pageRow % planar.rowsPerChunk;
        }
    } else {
        place.chunk = static_cast<int64_t>(band) * handover.tilesAcross + column;
        place.rowInChunk = rowInBand;
    }
    return place;
}

}  // namespace

bool planeRowsHeld(const StripSource& source, const PlanarRows& planar, const BandHandover& handover, int32_t band,
                   int32_t column, int32_t rowInBand) {
    const PlaneRowPlace place = placeOf(planar, handover, band, column, rowInBand);
    // A chunk past the plane's last would index the strips of the next plane, or run past the
    // table.
    if (place.chunk >= planar.stripsPerPlane) return false;
    const int64_t rowStart = place.rowInChunk * planar.planeRowBytes;
    for (int32_t k = 0; k < planar.planes; ++k) {
        const int64_t strip = static_cast<int64_t>(k) * planar.stripsPerPlane + place.chunk;
        // A strip that ends exactly at rowStart holds nothing of this row. One plane that reaches
        // further is enough.
        if (static_cast<int64_t>(source.directory->stripByteCounts[strip]) > rowStart) return true;
    }
    return false;
}

void readPlanarRow(const StripSource& source, const PlanarRows& planar, const BandHandover& handover, int32_t band,
                   int32_t column, int32_t rowInBand, uint8_t* planeBuffer, uint8_t* row) {
    const PlaneRowPlace place = placeOf(planar, handover, band, column, rowInBand);
    const int64_t chunk = place.chunk;
    const int64_t rowInChunk = place.rowInChunk;
    const int64_t rowStart = rowInChunk * planar.planeRowBytes;
    for (int32_t k = 0; k < planar.planes; ++k) {
        if (chunk >= planar.stripsPerPlane) break;
        const int64_t strip = static_cast<int64_t>(k) * planar.stripsPerPlane + chunk;
        readPlaneRow(source, strip, rowStart, planeBuffer + static_cast<int64_t>(k) * planar.planeRowBytes,
                     planar.planeRowBytes);
    }
    // A tile column shows at most the line's bytes from its start: the rest of a tile far wider than
    // the bitmap is not interleaved (each conversion runs left to right, so the bytes shown are the
    // same).
    int32_t pixels = planar.pixels;
    if (!handover.stripLayout && planar.planes > 0) {
        const int64_t shownBytes =
            std::max<int64_t>(0, handover.bytesPerLine - static_cast<int64_t>(column) * handover.tileRowBytes);
        const int64_t storedBytes = storedBytesReaching(std::min<int64_t>(shownBytes, handover.tileRowBytes));
        const int64_t pixelBytes = int64_t{planar.planes} * planar.sampleBytes;
        // Rounded up so that a pixel cut by the line's end is still written whole: 232 stored
        // bytes at 3 bytes a pixel make 78 pixels.
        pixels = static_cast<int32_t>(std::min<int64_t>(pixels, (storedBytes + pixelBytes - 1) / pixelBytes));
    }
    interleavePlanes(planeBuffer, planar.planeRowBytes, planar.planes, pixels, row, planar.sampleBytes);
}

}  // namespace pxtif
