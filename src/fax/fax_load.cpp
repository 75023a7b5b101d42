// faxLoad: decodes a Group 3 or Group 4 page strip by strip and hands its rows to the host through
// the band hand-over (band_delivery.h): one row at a time when the strips are as wide as the
// bitmap, else in bands assembled from tiles. The strips are taken by the strip walk
// (strip_walk.h), by the rules of a table the host passes as it is.
#include "band_delivery.h"
#include "fax_strip_decoder.h"
#include "kernel_guards.h"
#include "strip_walk.h"
#include "pxtif/fax.h"
#include "pxtif/kernel.h"

namespace {

using pxfax::FaxStripDecoder;

// The input buffer never grows past this, however large a strip is.
constexpr int32_t inputBufferLimit = 65536;

// The walk of the host's table: it ends at a 0 entry in either list, a strip is cut to the file (one
// that lies outside it is white), every strip is sought, a seek that fails ends the page with
// pxSeekFailed, and a read that comes short ends its strip.
pxcommon::StripTableCursor hostStripTable(const FaxStripInfo& strips, int32_t fileSize) {
    pxcommon::StripTableCursor cursor;
    cursor.offsetCursor = strips.stripOffsets;
    cursor.countCursor = strips.stripByteCounts;
    cursor.rules = {fileSize, true, true, true, true};
    return cursor;
}

// Each strip or tile is a slot of the hand-over; its rows are decoded one at a time.
struct FaxRowProducer {
    int32_t fileHandle;
    pxcommon::StripTableCursor* strips;
    FaxStripDecoder* decoder;
    uint8_t* row;
    bool repeatsBlankRows;  // the tile layout: a row goes into the band, never to the host itself

    // Positions the decoder at the next strip of the table. Once the table has ended, or for a
    // strip that lies outside the file, the rows come out blank.
    int32_t startSlot(int32_t, int32_t) {
        switch (pxcommon::startNextStrip(fileHandle, strips)) {
            case pxcommon::StripStart::started:
                pxfax::faxBeginStrip(decoder);
                return pxOk;
            case pxcommon::StripStart::seekFailed:
                return pxSeekFailed;
            default:
                pxfax::faxBeginEmptyStrip(decoder);
                return pxOk;
        }
    }
    // Once a strip's data has ended, every row left in it is the same blank row. In the tile layout
    // it is drawn once for all of them; in the strip layout each row reaches the host on its own,
    // which may write into it, so each is drawn anew.
    pxcommon::ProducedRows produce(int32_t, int32_t, int32_t, int32_t rowsLeft) {
        const bool blankFromHere = repeatsBlankRows && decoder->ended;
        pxfax::faxDecodeRow(decoder, row);
        return pxcommon::ProducedRows{row, blankFromHere ? rowsLeft : 1, 0, pxOk};
    }
    // The next strip is sought where it begins.
    void skipRestOfSlot() {}
    // Once the table has ended, every slot from then on is blank: its rows are all the same.
    bool slotsLeft() const { return !strips->tableEnded; }
};

bool validMode(int32_t faxMode) {
    return faxMode == faxModeGroup3OneD || faxMode == faxModeGroup3TwoD || faxMode == faxModeGroup4;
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

    pxcommon::StripTableCursor stripTable = hostStripTable(*strips, fileSize);
    FaxStripDecoder decoder{};
    decoder.reader.input.buffer = input.get();
    decoder.reader.input.capacity = inputBytes;
    decoder.reader.input.fileHandle = fileHandle;
    decoder.reader.input.strips = &stripTable;
    decoder.reader.reversed = (page->faxOptions & faxReversedBits) != 0;
    decoder.reference = {changesA.get<int32_t>(), 0, changeCapacity, 0};
    decoder.current = {changesB.get<int32_t>(), 0, changeCapacity, 0};
    decoder.width = width;
    decoder.faxMode = page->faxMode;
    decoder.blankIsBlack = (page->faxOptions & faxNotWhiteIsZero) != 0;

    // The strip layout takes only the rows the bitmap shows: the rows of the last strip past its
    // height are not decoded. The tile band is cleared to the host's white before each band, and
    // tiles that lie right of the bitmap's line are started but not decoded.
    pxcommon::BandLayout layout;
    layout.rowsPerStrip = strips->rowsPerStrip > 0 ? strips->rowsPerStrip : height;
    layout.tileWidth = width;
    layout.tileRowBytes = (width + 7) / 8;
    layout.largestBand = pxcommon::largestTileBandBytes;
    layout.bandFill = decoder.blankIsBlack ? 0xFF : 0x00;
    layout.skipsColumnsPastLine = true;
    if (bitmap->width != width && (bitmap->width <= 0 || bitmap->bytesPerLine <= 0)) return pxUnsupportedCompression;
    pxcommon::BandHandover handover;
    const int32_t begun = pxcommon::beginBandHandover(&handover, bitmap, rowCallback, userData, layout);
    if (begun != pxOk) return begun;
    FaxRowProducer producer{fileHandle, &stripTable, &decoder, row.get(), !handover.stripLayout};
    return pxcommon::handOverRows(&handover, pxcommon::SlotRows::shownRows, producer);
}
