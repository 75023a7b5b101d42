// faxLoad: decodes a Group 3 or Group 4 page strip by strip and hands its rows to the host, one row
// at a time when the strips are as wide as the bitmap, else in bands assembled from tiles.
#include <cstring>

#include "fax_strip_decoder.h"
#include "checked_math.h"
#include "kernel_guards.h"
#include "pxtif/fax.h"
#include "pxtif/kernel.h"

namespace {

using pxfax::FaxStripDecoder;

// The input buffer never grows past this, however large a strip is.
constexpr int32_t inputBufferLimit = 65536;
// A band of tiles spans the page's width for a tile's rows, both from the file: a larger one is
// refused as no memory, as the filter refuses its working blocks, and never asked of the heap.
constexpr int32_t largestTileBand = 256 * 1024 * 1024;

struct StripCursor {
    const uint32_t* offsets;
    const uint32_t* byteCounts;
    int64_t next;
    bool tableEnded;
    int32_t fileHandle;
    int32_t fileSize;
};

// Positions the decoder at the next strip of the table. Once the table has ended (a 0 entry in
// either list), or for a strip that lies outside the file, the rows come out blank.
int32_t beginNextStrip(StripCursor* cursor, FaxStripDecoder* decoder) {
    uint32_t offset = 0;
    uint32_t byteCount = 0;
    if (!cursor->tableEnded) {
        offset = cursor->offsets[cursor->next];
        byteCount = cursor->byteCounts[cursor->next];
        if (offset == 0 || byteCount == 0) cursor->tableEnded = true;
        ++cursor->next;
    }
    if (cursor->tableEnded || offset >= static_cast<uint32_t>(cursor->fileSize)) {
        pxfax::faxBeginEmptyStrip(decoder);
        return pxOk;
    }
    const uint32_t available = static_cast<uint32_t>(cursor->fileSize) - offset;
    const int32_t length = static_cast<int32_t>(byteCount < available ? byteCount : available);
    const int32_t start = static_cast<int32_t>(offset);  // below fileSize, so it fits
    if (krnSeek(cursor->fileHandle, start, krnSeekSet) != start) return pxSeekFailed;
    pxfax::faxBeginStrip(decoder, cursor->fileHandle, length);
    return pxOk;
}

bool validMode(int32_t faxMode) {
    return faxMode == faxModeGroup3OneD || faxMode == faxModeGroup3TwoD || faxMode == faxModeGroup4;
}

int32_t deliverStrips(StripCursor* cursor, FaxStripDecoder* decoder, uint8_t* row, HostBitmap* bitmap,
                      RowCallback rowCallback, uintptr_t userData, int32_t rowsPerStrip) {
    const int32_t height = bitmap->height;
    for (int32_t rowsDone = 0; rowsDone < height;) {
        const int32_t result = beginNextStrip(cursor, decoder);
        if (result != pxOk) return result;
        const int32_t rows = rowsPerStrip < height - rowsDone ? rowsPerStrip : height - rowsDone;
        for (int32_t i = 0; i < rows; ++i) {
            pxfax::faxDecodeRow(decoder, row);
            const int32_t answer = rowCallback(bitmap, row, 1, userData);
            if (answer != 1) return answer;
        }
        rowsDone += rows;
    }
    return pxOk;
}

int32_t deliverTiles(StripCursor* cursor, FaxStripDecoder* decoder, uint8_t* row, HostBitmap* bitmap,
                     RowCallback rowCallback, uintptr_t userData, int32_t tileRows) {
    const int32_t height = bitmap->height;
    const int32_t bytesPerLine = bitmap->bytesPerLine;
    if (bitmap->width <= 0 || bytesPerLine <= 0) return pxUnsupportedCompression;
    const int32_t tileWidth = decoder->width;
    const int32_t tileRowBytes = (tileWidth + 7) / 8;
    const int32_t tilesAcross = static_cast<int32_t>((int64_t{bitmap->width} + tileWidth - 1) / tileWidth);
    const int32_t bufferRows = tileRows < height ? tileRows : height;
    int32_t bandBytes = 0;
    if (!pxcommon::checkedMul(bytesPerLine, bufferRows, &bandBytes) || bandBytes > largestTileBand) return pxNoMemory;
    pxcommon::KrnBlock band(bandBytes);
    if (!band) return pxNoMemory;
    const int32_t white = decoder->blankIsBlack ? 0xFF : 0x00;

    for (int64_t rowsBefore = 0; rowsBefore < height; rowsBefore += tileRows) {
        const int32_t rowsInBand = static_cast<int32_t>(height - rowsBefore < tileRows ? height - rowsBefore : tileRows);
        std::memset(band.get(), white, static_cast<size_t>(bytesPerLine) * static_cast<size_t>(rowsInBand));
        for (int32_t column = 0; column < tilesAcross; ++column) {
            const int32_t result = beginNextStrip(cursor, decoder);
            if (result != pxOk) return result;
            const int64_t columnOffset = int64_t{column} * tileRowBytes;
            if (columnOffset >= bytesPerLine) continue;  // the tile lies right of the bitmap
            const int64_t room = bytesPerLine - columnOffset;
            const size_t copyBytes = static_cast<size_t>(tileRowBytes < room ? tileRowBytes : room);
            uint8_t* target = band.get() + columnOffset;
            for (int32_t r = 0; r < rowsInBand; ++r) {
                pxfax::faxDecodeRow(decoder, row);
                std::memcpy(target + static_cast<size_t>(r) * static_cast<size_t>(bytesPerLine), row, copyBytes);
            }
        }
        const int32_t answer = rowCallback(bitmap, band.get(), rowsInBand, userData);
        if (answer != 1) return answer;
    }
    return pxOk;
}

}  // namespace

int32_t PXTIF_CALL faxLoad(LoadBlock* /*request*/, int32_t fileHandle, const FaxPageInfo* page, const FaxStripInfo* strips,
                HostBitmap* bitmap, RowCallback rowCallback, int32_t /*one*/, uintptr_t userData) {
    if (page == nullptr || strips == nullptr || bitmap == nullptr || rowCallback == nullptr) {
        return pxUnsupportedCompression;
    }
    if (!validMode(page->faxMode)) return pxUnsupportedCompression;
    const int32_t width = strips->rowWidth;
    if (width < 1 || width > faxLargestWidth) return pxUnsupportedCompression;
    if (strips->stripOffsets == nullptr || strips->stripByteCounts == nullptr) return pxUnsupportedCompression;
    const int32_t height = bitmap->height;
    if (height <= 0) return pxOk;

    const int32_t fileSize = krnSeek(fileHandle, 0, krnSeekEnd);
    if (fileSize < 0) return pxSeekFailed;

    // Every buffer is sized here, once, from the row width (at most 65535) and the file.
    const int32_t changeCapacity = width + 2;
    const int32_t changeBytes = pxfax::faxChangeEntries(width) * static_cast<int32_t>(sizeof(int32_t));
    const int32_t inputBytes = fileSize < inputBufferLimit ? (fileSize > 16 ? fileSize : 16) : inputBufferLimit;
    pxcommon::KrnBlock changesA(changeBytes);
    pxcommon::KrnBlock changesB(changeBytes);
    pxcommon::KrnBlock row((width + 7) / 8 + 8);
    pxcommon::KrnBlock input(inputBytes);
    if (!changesA || !changesB || !row || !input) return pxNoMemory;

    FaxStripDecoder decoder{};
    decoder.reader.input.buffer = input.get();
    decoder.reader.input.capacity = inputBytes;
    decoder.reader.reversed = (page->faxOptions & faxReversedBits) != 0;
    decoder.reference = {changesA.get<int32_t>(), 0, changeCapacity, 0};
    decoder.current = {changesB.get<int32_t>(), 0, changeCapacity, 0};
    decoder.width = width;
    decoder.faxMode = page->faxMode;
    decoder.blankIsBlack = (page->faxOptions & faxNotWhiteIsZero) != 0;

    StripCursor cursor{strips->stripOffsets, strips->stripByteCounts, 0, false, fileHandle, fileSize};
    const int32_t rowsPerStrip = strips->rowsPerStrip > 0 ? strips->rowsPerStrip : height;
    if (bitmap->width == width) {
        return deliverStrips(&cursor, &decoder, row.get(), bitmap, rowCallback, userData, rowsPerStrip);
    }
    return deliverTiles(&cursor, &decoder, row.get(), bitmap, rowCallback, userData, rowsPerStrip);
}
