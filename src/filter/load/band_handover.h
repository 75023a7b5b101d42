// The band hand-over: how every reader gives its decoded rows to the host's rowCallback.
//
// stripLayout (the bitmap is as wide as the page's strips or tiles, HostBitmap width == tileWidth):
// each row goes to rowCallback on its own (rowCount 1), in file order, until the bitmap's height is
// reached; rows past it are decoded and dropped.
//
// tileLayout (a tiled page, or a bitmap of another width than the page): the rows of one band of
// tiles are assembled in bandBuffer, bytesPerLine apart, tile column c starting at byte
// c x tileRowBytes of each band row and cut at bytesPerLine; the band goes to rowCallback once its
// last tile column is in, with only the rows the bitmap still has.
//
// A reader consumes the strips or tiles in the order of the strip table, which is the order of
// these loops:
//
//     BandHandover handover;
//     int32_t result = beginBandHandover(&handover, bitmap, rowCallback, userData, *directory, tileRowBytes);
//     for (int32_t band = 0; result == 1 && band < handover.bandCount; ++band) {
//         for (int32_t column = 0; result == 1 && column < handover.tilesAcross; ++column)
//             for (int32_t row = 0; result == 1 && row < handover.bandRows; ++row)
//                 result = handOverRow(&handover, column, row, nextDecodedRow());
//         if (result == 1) result = handOverBand(&handover, band);
//     }
//
// A result other than 1 ends the reader with that result (a host's stop included). The record owns
// bandBuffer and releases it when it goes out of scope.
#pragma once

#include <cstdint>

#include "kernel_guards.h"
#include "tiff/tiff_directory.h"
#include "pxtif/filter.h"

namespace pxtif {

struct BandHandover {
    HostBitmap* bitmap = nullptr;
    RowCallback rowCallback = nullptr;
    uintptr_t userData = 0;
    bool stripLayout = true;
    int32_t bandRows = 0;      // rows of one band
    int32_t tilesAcross = 1;   // tile columns of one band
    int32_t bandCount = 0;     // bands that cover the bitmap's height
    int32_t tileRowBytes = 0;  // bytes one tile row takes in a band row
    int32_t bytesPerLine = 0;  // the bitmap's, as found at the start
    int32_t bufferRows = 0;    // rows bandBuffer holds: bandRows, but never more than the bitmap has
    int32_t rowsDelivered = 0; // stripLayout: rows given to rowCallback so far
    pxcommon::KrnBlock bandBuffer;       // tileLayout only; zeroed when obtained
};

// Chooses the layout from the bitmap and the directory (rowsPerStrip, tileWidth) and, in the
// tileLayout, allocates bandBuffer. pxOk on success; pxNoMemory when bandBuffer cannot be had; pxBadHeader for a
// tileLayout whose tiles have no width or no rows (rowsPerStrip or tileWidth not above 0), which
// could not be placed.
int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback,
                          uintptr_t userData, const TiffDirectory& directory, int32_t tileRowBytes);

// Gives one decoded row, row rowInBand of tile column column: stripLayout passes it to rowCallback
// while the bitmap still wants rows; tileLayout copies at most tileRowBytes bytes of it into the band
// (nothing of what lies at or past bytesPerLine, nothing for band rows the bitmap does not have).
int32_t handOverRow(BandHandover* handover, int32_t column, int32_t rowInBand, uint8_t* row);

// Ends band band: tileLayout gives the assembled band to rowCallback; stripLayout does nothing.
int32_t handOverBand(BandHandover* handover, int32_t band);

// Rows of band band that the bitmap shows (0 when the band lies past its height).
int32_t bandRowsShown(const BandHandover& handover, int32_t band);

// The loops above for a reader that decodes one row per slot: produceRow(band, column, rowInBand)
// decodes the slot's row and returns it. In the tileLayout the rows of a tile below the bitmap's
// last row are not decoded (a tile length can be far larger than the page); skipRestOfTile() is
// called instead, so that a reader that takes the tiles as one stream starts the next tile where
// it begins. 1, or the first result other than 1.
template <typename ProduceRow, typename SkipRestOfTile>
int32_t handOverEveryRow(BandHandover* handover, ProduceRow&& produceRow, SkipRestOfTile&& skipRestOfTile) {
    int32_t result = pxOk;
    for (int32_t band = 0; result == pxOk && band < handover->bandCount; ++band) {
        const int32_t rows = handover->stripLayout ? handover->bandRows : bandRowsShown(*handover, band);
        for (int32_t column = 0; result == pxOk && column < handover->tilesAcross; ++column) {
            for (int32_t r = 0; result == pxOk && r < rows; ++r) {
                result = handOverRow(handover, column, r, produceRow(band, column, r));
            }
            if (result == pxOk && rows < handover->bandRows) skipRestOfTile();
        }
        if (result == pxOk) result = handOverBand(handover, band);
    }
    return result;
}

}  // namespace pxtif
