#include "load/band_handover.h"

#include <algorithm>
#include <cstring>

#include "load/load_limits.h"

namespace pxtif {

int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback,
                          uintptr_t userData, const TiffDirectory& directory, int32_t tileRowBytes) {
    handover->bitmap = bitmap;
    handover->rowCallback = rowCallback;
    handover->userData = userData;
    handover->tileRowBytes = std::max(tileRowBytes, 0);
    handover->bytesPerLine = bitmap->bytesPerLine;
    handover->rowsDelivered = 0;
    const int32_t height = bitmap->height;
    handover->stripLayout = bitmap->width == directory.tileWidth;
    if (handover->stripLayout) {
        // Compared unsigned: a page without RowsPerStrip (0) is one band of the bitmap's height.
        const uint32_t rows = std::min(static_cast<uint32_t>(height), static_cast<uint32_t>(directory.rowsPerStrip));
        handover->bandRows = rows == 0 ? height : static_cast<int32_t>(rows);
        handover->tilesAcross = 1;
    } else {
        if (directory.rowsPerStrip <= 0 || directory.tileWidth <= 0) return pxBadHeader;
        handover->bandRows = directory.rowsPerStrip;
        const int64_t across = (static_cast<int64_t>(std::max(bitmap->width, 0)) + directory.tileWidth - 1) /
                               directory.tileWidth;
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
        int32_t size = 0;
        if (!loadBlockSize(handover->bufferRows, std::max(handover->bytesPerLine, 0), 0, &size)) return pxNoMemory;
        handover->bandBuffer.reset(krnAlloc(size));
        if (!handover->bandBuffer) return pxNoMemory;
        // Line padding and columns no tile reaches are never written; the host sees zeros there.
        // When the tile columns reach across the whole line, every byte the host is shown is
        // written by a row before its band goes out, and zeroing a band of megabytes first would
        // cost a pass over it for nothing.
        const int64_t reached = static_cast<int64_t>(handover->tilesAcross) * handover->tileRowBytes;
        if (reached < handover->bytesPerLine) std::memset(handover->bandBuffer.get(), 0, static_cast<size_t>(size));
    }
    return pxOk;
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
    return handover->rowCallback(handover->bitmap, handover->bandBuffer.get(), bandRowsShown(*handover, band),
                                 handover->userData);
}

}  // namespace pxtif
