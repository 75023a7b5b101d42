#include "band_delivery.h"

#include <algorithm>
#include <cstring>

#include "checked_math.h"

namespace pxcommon {

int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback, uintptr_t userData,
                          const BandLayout& layout) {
    handover->bitmap = bitmap;
    handover->rowCallback = rowCallback;
    handover->userData = userData;
    handover->tileRowBytes = std::max(layout.tileRowBytes, 0);
    handover->bytesPerLine = bitmap->bytesPerLine;
    handover->rowsDelivered = 0;
    handover->bandFill = layout.bandFill;
    handover->skipsColumnsPastLine = layout.skipsColumnsPastLine;
    const int32_t height = bitmap->height;
    handover->stripLayout = bitmap->width == layout.tileWidth;
    if (handover->stripLayout) {
        // Compared unsigned: a page without RowsPerStrip (0) is one band of the bitmap's height.
        const uint32_t rows = std::min(static_cast<uint32_t>(height), static_cast<uint32_t>(layout.rowsPerStrip));
        handover->bandRows = rows == 0 ? height : static_cast<int32_t>(rows);
        handover->tilesAcross = 1;
    } else {
        if (layout.rowsPerStrip <= 0 || layout.tileWidth <= 0) return pxBadHeader;
        handover->bandRows = layout.rowsPerStrip;
        const int64_t across = (static_cast<int64_t>(std::max(bitmap->width, 0)) + layout.tileWidth - 1) /
                               layout.tileWidth;
        handover->tilesAcross = static_cast<int32_t>(across);
    }
    handover->bandCount = 0;
    if (height > 0 && handover->bandRows > 0) {
        handover->bandCount =
            static_cast<int32_t>((static_cast<int64_t>(height) + handover->bandRows - 1) / handover->bandRows);
    }
    handover->bufferRows = 0;
    if (!handover->stripLayout) {
        // Band rows at or past the bitmap's height are never shown, so the buffer needs none of them.
        handover->bufferRows = std::max(std::min(handover->bandRows, height), 0);
        int64_t size = 0;
        if (!checkedMul<int64_t>(handover->bufferRows, std::max(handover->bytesPerLine, 0), &size) ||
            size > layout.largestBand) {
            return pxNoMemory;
        }
        handover->bandAsked = true;
        handover->bandBuffer = static_cast<uint8_t*>(krnAlloc(static_cast<int32_t>(size)));
        if (handover->bandBuffer == nullptr) return pxNoMemory;
        // Line padding and columns no tile reaches are never written; the host sees zeros there.
        // When the tile columns reach across the whole line, every byte the host is shown is
        // written by a row before its band goes out, and zeroing a band of megabytes first would
        // cost a pass over it for nothing.
        const int64_t reached = static_cast<int64_t>(handover->tilesAcross) * handover->tileRowBytes;
        if (handover->bandFill < 0 && reached < handover->bytesPerLine) {
            std::memset(handover->bandBuffer, 0, static_cast<size_t>(size));
        }
    }
    return pxOk;
}

void writeDueLines(BandHandover* handover, int64_t through) {
    if (!handover->linesDue) return;
    const int64_t last = std::min<int64_t>(through, handover->bufferRows - 1);
    if (last <= handover->sameLinesFrom) return;
    copyLineDown(handover, handover->sameLinesFrom, static_cast<int32_t>(last + 1));
    handover->sameLinesFrom = static_cast<int32_t>(last);
    if (last >= handover->bufferRows - 1) handover->linesDue = false;
}

void leaveLinesDue(BandHandover* handover, int32_t rows) {
    if (handover->sameLinesFrom + 1 < std::min(rows, handover->bufferRows)) handover->linesDue = true;
}

int32_t handOverRepeatedRow(BandHandover* handover, int32_t column, int32_t rowInBand, int32_t count, uint8_t* row) {
    if (handover->stripLayout) {
        int32_t result = pxOk;
        for (int32_t k = 0; result == pxOk && k < count; ++k) result = handOverRow(handover, column, rowInBand + k, row);
        return result;
    }
    const int64_t first = std::max(rowInBand, 0);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(rowInBand) + count, handover->bufferRows);
    const int64_t columnOffset = static_cast<int64_t>(column) * handover->tileRowBytes;
    if (first >= end || column < 0 || columnOffset >= handover->bytesPerLine) return pxOk;
    const int64_t line = handover->bytesPerLine;
    const size_t bytes = static_cast<size_t>(std::min<int64_t>(handover->tileRowBytes, line - columnOffset));
    uint8_t* const band = handover->bandBuffer;
    // Due lines above the run are written first, so that the run starts at or above sameLinesFrom.
    writeDueLines(handover, first);
    // Rows above sameLinesFrom differ in the columns left of this one: the row goes into each. From
    // there on the lines are alike: the row goes into the first, and the rest are due as its copies.
    const int64_t alike = std::clamp<int64_t>(handover->sameLinesFrom, first, end);
    for (int64_t r = first; r < alike; ++r) std::memcpy(band + r * line + columnOffset, row, bytes);
    if (alike < end) {
        std::memcpy(band + alike * line + columnOffset, row, bytes);
        handover->sameLinesFrom = static_cast<int32_t>(alike);
        leaveLinesDue(handover, static_cast<int32_t>(end));
    }
    return pxOk;
}

void repeatAcrossBand(BandHandover* handover, int32_t column, int32_t rows, const uint8_t* row) {
    const int64_t start = static_cast<int64_t>(column) * handover->tileRowBytes;
    // The columns end at the line, or before it where they do not reach across it.
    const int64_t end = std::min<int64_t>(handover->bytesPerLine,
                                          static_cast<int64_t>(handover->tilesAcross) * handover->tileRowBytes);
    if (start >= end || handover->tileRowBytes <= 0) return;
    // A band cleared to the fill byte already holds a row of nothing else.
    const int64_t rowBytes = std::min<int64_t>(handover->tileRowBytes, end - start);
    if (handover->bandFill >= 0 &&
        std::all_of(row, row + rowBytes, [&](uint8_t byte) { return byte == handover->bandFill; })) {
        return;
    }
    const int32_t shown = std::min(rows, handover->bufferRows);
    if (shown <= 0) return;
    // The first row: the first column's bytes, then what is written so far copied behind itself:
    // the columns repeat every tileRowBytes, and the last one is cut where the columns end.
    uint8_t* first = handover->bandBuffer + start;
    int64_t written = rowBytes;
    std::memcpy(first, row, static_cast<size_t>(written));
    while (start + written < end) {
        const int64_t more = std::min(written, end - start - written);
        std::memcpy(first + written, first, static_cast<size_t>(more));
        written += more;
    }
    // Every other row holds the same columns: one copy a row, however narrow the tiles.
    for (int32_t r = 1; r < shown; ++r) {
        std::memcpy(first + static_cast<int64_t>(r) * handover->bytesPerLine, first, static_cast<size_t>(end - start));
    }
}

void copyLineDown(BandHandover* handover, int32_t line, int32_t rows) {
    const int64_t end = std::min(rows, handover->bufferRows);
    if (line < 0 || line + 1 >= end) return;
    const int64_t lineBytes = handover->bytesPerLine;
    uint8_t* first = handover->bandBuffer + static_cast<int64_t>(line) * lineBytes;
    // The lines written so far are copied behind themselves, each a copy of the first.
    for (int64_t have = 1; line + have < end;) {
        const int64_t more = std::min(have, end - line - have);
        std::memcpy(first + have * lineBytes, first, static_cast<size_t>(more * lineBytes));
        have += more;
    }
}

void startBand(BandHandover* handover, int32_t band) {
    handover->sameLinesFrom = 0;
    handover->linesDue = false;
    if (handover->stripLayout || handover->bandFill < 0) return;
    const int64_t bytes = static_cast<int64_t>(bandRowsShown(*handover, band)) * handover->bytesPerLine;
    std::memset(handover->bandBuffer, handover->bandFill, static_cast<size_t>(bytes));
}

int32_t bandRowsShown(const BandHandover& handover, int32_t band) {
    const int64_t rowsBefore = static_cast<int64_t>(band) * handover.bandRows;
    const int64_t left = static_cast<int64_t>(handover.bitmap->height) - rowsBefore;
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(left, handover.bandRows)));
}

int32_t slotRowCount(const BandHandover& handover, SlotRows rows, int32_t band) {
    if (handover.stripLayout) return rows == SlotRows::wholeBand ? handover.bandRows : bandRowsShown(handover, band);
    return rows == SlotRows::bufferRows ? handover.bufferRows : bandRowsShown(handover, band);
}

int32_t handOverBand(BandHandover* handover, int32_t band) {
    if (handover->stripLayout) return pxOk;
    writeDueLines(handover, bandRowsShown(*handover, band) - 1);
    return handover->rowCallback(handover->bitmap, handover->bandBuffer, bandRowsShown(*handover, band),
                                 handover->userData);
}

}  // namespace pxcommon
