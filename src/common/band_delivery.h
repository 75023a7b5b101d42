// The band hand-over: how a decoder gives its decoded rows to the host's rowCallback.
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
// A decoder consumes the strips or tiles in the order of the strip table, which is the order of
// these loops:
//
//     BandHandover handover;
//     int32_t result = beginBandHandover(&handover, bitmap, rowCallback, userData, layout);
//     for (int32_t band = 0; result == 1 && band < handover.bandCount; ++band) {
//         for (int32_t column = 0; result == 1 && column < handover.tilesAcross; ++column)
//             for (int32_t row = 0; result == 1 && row < handover.bandRows; ++row)
//                 result = handOverRow(&handover, column, row, nextDecodedRow());
//         if (result == 1) result = handOverBand(&handover, band);
//     }
//
// handOverRows runs them with a row producer. A result other than 1 ends the decoder with that
// result (a host's stop included). The record owns bandBuffer and releases it when it goes out of
// scope.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxcommon {

// A band of tiles spans the page's width for a tile's rows, both from the file: one of more bytes is
// refused as no memory and never asked of the heap. The filter bounds every working block of a load
// by it too.
constexpr int64_t largestTileBandBytes = int64_t{256} * 1024 * 1024;

// The page's geometry as the hand-over needs it, and the ways its users differ.
struct BandLayout {
    int32_t rowsPerStrip = 0;  // rows of a strip, or the tile length; in the stripLayout 0 or less
                               // (or more than the bitmap has) is one band of the bitmap's height
    int32_t tileWidth = 0;     // pixels of a strip or tile row
    int32_t tileRowBytes = 0;  // bytes one strip or tile row takes in a band row
    int64_t largestBand = 0;   // a tile band of more bytes is refused as no memory, never asked of
                               // the heap
    // How the tile band is cleared: -1, zeroed once when obtained, and only when the tile columns
    // leave bytes of a line unreached (the filter's readers); 0 to 255, every band cleared to this
    // byte before its tiles come in (the fax library clears to the host's white, which is 0xFF on
    // pages that show a coded black as white).
    int32_t bandFill = -1;
    // Tile columns that start at or past the bitmap's line are started (startSlot) but none of
    // their rows is decoded. The fax library does so; the filter's readers decode them, as a
    // reader that streams its tiles must to reach the next one.
    bool skipsColumnsPastLine = false;
};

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
    int32_t bandFill = -1;     // the layout's
    bool skipsColumnsPastLine = false;  // the layout's
    // tileLayout: band rows from this one on hold the same bytes in every tile column written so
    // far in this band (columns are written left to right, each from its top row down), so that a
    // repeated row there is written once, into this line, for all of them.
    int32_t sameLinesFrom = 0;
    // tileLayout: the lines after sameLinesFrom (to the band's end) are not written yet: each is
    // due as a copy of line sameLinesFrom, and is written when a row goes into it or the band goes
    // to the host. So a band whose columns each end in a repeated row (a tile whose data ran out)
    // is copied down once, not once for every column.
    bool linesDue = false;
    bool bandAsked = false;    // krnAlloc was asked for bandBuffer
    uint8_t* bandBuffer = nullptr;  // tileLayout only

    BandHandover() = default;
    BandHandover(const BandHandover&) = delete;
    BandHandover& operator=(const BandHandover&) = delete;
    // Frees the band the record asked for (once, also when krnAlloc refused it); a record that
    // asked for none makes no kernel call.
    ~BandHandover() {
        if (bandAsked) krnFree(bandBuffer);
    }
};

// Chooses the layout from the bitmap and the page (rowsPerStrip, tileWidth) and, in the
// tileLayout, allocates bandBuffer. pxOk on success; pxNoMemory when bandBuffer is larger than the
// layout's bound or cannot be had; pxBadHeader for a tileLayout whose tiles have no width or no
// rows (rowsPerStrip or tileWidth not above 0), which could not be placed.
int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback, uintptr_t userData,
                          const BandLayout& layout);

// tileLayout: writes the due lines up to line through (at most the band's last) as copies of line
// sameLinesFrom, which moves down to the last of them.
void writeDueLines(BandHandover* handover, int64_t through);

// Gives one decoded row, row rowInBand of tile column column: stripLayout passes it to rowCallback
// while the bitmap still wants rows; tileLayout copies at most tileRowBytes bytes of it into the band
// (nothing of what lies at or past bytesPerLine, nothing for band rows the bitmap does not have).
// Inline: the tile layout calls it for every tile row, and a call costs more than a short row's copy.
inline int32_t handOverRow(BandHandover* handover, int32_t column, int32_t rowInBand, uint8_t* row) {
    if (handover->stripLayout) {
        if (handover->rowsDelivered >= handover->bitmap->height) return pxOk;
        ++handover->rowsDelivered;
        return handover->rowCallback(handover->bitmap, row, 1, handover->userData);
    }
    if (rowInBand < 0 || rowInBand >= handover->bufferRows || column < 0) return pxOk;
    const int64_t columnOffset = static_cast<int64_t>(column) * handover->tileRowBytes;
    if (columnOffset >= handover->bytesPerLine) return pxOk;
    // The row's line and the one below it (which then stands for the lines still due) are written
    // out first.
    if (handover->linesDue && rowInBand >= handover->sameLinesFrom) writeDueLines(handover, rowInBand + 1);
    const int64_t bytes = std::min<int64_t>(handover->tileRowBytes, handover->bytesPerLine - columnOffset);
    uint8_t* target = handover->bandBuffer + static_cast<int64_t>(rowInBand) * handover->bytesPerLine + columnOffset;
    std::memcpy(target, row, static_cast<size_t>(bytes));
    if (rowInBand >= handover->sameLinesFrom) handover->sameLinesFrom = rowInBand + 1;
    return pxOk;
}

// Gives row as rows rowInBand to rowInBand + count - 1 of tile column column, as handOverRow would one
// row at a time; in the tileLayout, from the row on where the band's lines are alike
// (sameLinesFrom), only into that line, the lines below it left due.
int32_t handOverRepeatedRow(BandHandover* handover, int32_t column, int32_t rowInBand, int32_t count, uint8_t* row);

// tileLayout: puts row into rows 0 to rows - 1 of every tile column from column on, as handOverRow
// would one column at a time, in time linear in the bytes written.
void repeatAcrossBand(BandHandover* handover, int32_t column, int32_t rows, const uint8_t* row);

// tileLayout: copies band line line whole onto the lines after it up to rows (never past the rows
// bandBuffer holds), in time linear in the bytes written and with a copy count that grows only as
// the logarithm of the lines.
void copyLineDown(BandHandover* handover, int32_t line, int32_t rows);

// tileLayout: the lines after sameLinesFrom up to rows are to be copies of it (rows from
// sameLinesFrom on were given one repeated row in every column so far).
void leaveLinesDue(BandHandover* handover, int32_t rows);

// Starts band band: tileLayout with a bandFill clears the band's rows; otherwise nothing.
void startBand(BandHandover* handover, int32_t band);

// Ends band band: tileLayout writes the band's due lines and gives the assembled band to
// rowCallback; stripLayout does nothing.
int32_t handOverBand(BandHandover* handover, int32_t band);

// Rows of band band that the bitmap shows (0 when the band lies past its height).
int32_t bandRowsShown(const BandHandover& handover, int32_t band);

// Which rows of a slot (one strip's band, or one tile) a decoder decodes.
enum class SlotRows {
    wholeBand,  // stripLayout: every row of the band (those past the bitmap's height are dropped);
                // tileLayout: the rows the bitmap shows, the rest of the tile skipped
    shownRows,  // only the rows the bitmap shows, in either layout
    bufferRows, // stripLayout: the rows the bitmap shows; tileLayout: the rows bandBuffer holds
};

// Rows a producer decoded: count rows from first on, stride bytes apart; a result other than
// pxOk ends the load with it. A stride of 0 gives the one row count times (a strip or tile whose
// data has ended, the rest of it fill), handed over at once.
struct ProducedRows {
    uint8_t* first = nullptr;
    int32_t count = 0;
    int32_t stride = 0;
    int32_t result = pxOk;
};

// Rows of band band that a decoder decodes in each slot.
int32_t slotRowCount(const BandHandover& handover, SlotRows rows, int32_t band);

// Rows of a slot of tile column column that are decoded: slotRows, or none for a column past the
// line when the layout skips those.
inline int32_t columnRowCount(const BandHandover& handover, int32_t column, int32_t slotRows) {
    if (!handover.skipsColumnsPastLine || handover.stripLayout) return slotRows;
    return static_cast<int64_t>(column) * handover.tileRowBytes >= handover.bytesPerLine ? 0 : slotRows;
}

// The one band hand-over loop: every decoder is a row producer plugged into it, and the loops above
// run here. A Producer has
//     int32_t startSlot(int32_t band, int32_t column);   // before a slot's rows; pxOk to go on
//     ProducedRows produce(int32_t band, int32_t column, int32_t rowInBand, int32_t rowsLeft);
//                                                        // 1 to rowsLeft rows from rowInBand on
//     void skipRestOfSlot();                             // a slot's rows past those decoded are
//                                                        // not wanted (a tile below the bitmap)
// and may have
//     bool slotsLeft() const;                            // false once the table has ended: the
//                                                        // slot just started and every later one
//                                                        // give the same blank row, row after row
// Once a producer has no slot left, the band's remaining tile columns are not started one by one:
// the blank row is decoded once and repeated across them (tileLayout), so that a page claiming
// millions of tiles across costs no loop over them. Where every column before them ended in a run
// of one repeated row (a tile whose data ran out), the band's lines from the latest run's start on
// are then alike, and the first of them is copied down whole, once, when the band goes out.
// 1, or the first result other than 1 (a host's stop included).
template <typename Producer>
bool producerHasSlotsLeft(const Producer& producer) {
    if constexpr (requires { producer.slotsLeft(); }) {
        return producer.slotsLeft();
    } else {
        return true;
    }
}

template <typename Producer>
int32_t handOverRows(BandHandover* handover, SlotRows which, Producer& producer) {
    int32_t result = pxOk;
    for (int32_t band = 0; result == pxOk && band < handover->bandCount; ++band) {
        const int32_t slotRows = slotRowCount(*handover, which, band);
        startBand(handover, band);
        for (int32_t column = 0; result == pxOk && column < handover->tilesAcross; ++column) {
            result = producer.startSlot(band, column);
            const int32_t rows = columnRowCount(*handover, column, slotRows);
            if (result == pxOk && !handover->stripLayout && !producerHasSlotsLeft(producer)) {
                if (rows > 0) {
                    const ProducedRows blank = producer.produce(band, column, 0, rows);
                    result = blank.result;
                    // The lines from sameLinesFrom on are alike: the blank row goes into the
                    // lines above it and into it, and the rest are due as its copies.
                    const int32_t eachRow = std::min(rows, handover->sameLinesFrom + 1);
                    if (result == pxOk) repeatAcrossBand(handover, column, eachRow, blank.first);
                    if (result == pxOk && eachRow < rows) leaveLinesDue(handover, rows);
                }
                break;
            }
            for (int32_t r = 0; result == pxOk && r < rows;) {
                const ProducedRows produced = producer.produce(band, column, r, rows - r);
                result = produced.result;
                if (produced.stride == 0 && produced.count > 1) {
                    if (result == pxOk) result = handOverRepeatedRow(handover, column, r, produced.count, produced.first);
                } else {
                    for (int32_t k = 0; result == pxOk && k < produced.count; ++k) {
                        result = handOverRow(handover, column, r + k,
                                             produced.first + static_cast<int64_t>(k) * produced.stride);
                    }
                }
                r += produced.count > 0 ? produced.count : 1;
            }
            if (result == pxOk && rows < handover->bandRows) producer.skipRestOfSlot();
        }
        if (result == pxOk) result = handOverBand(handover, band);
    }
    return result;
}

}  // namespace pxcommon
