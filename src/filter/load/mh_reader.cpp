#include "load/mh_reader.h"

#include <algorithm>
#include <cstring>

#include "kernel_guards.h"
#include "frame/stream_context.h"
#include "load/band_handover.h"
#include "load/load_limits.h"
#include "load/mh_decoder.h"
#include "load/strip_source.h"
#include "tiff/tiff_numbers.h"

namespace pxtif {

namespace {

// The rows of a strip decoded at one go, and the bytes they may take (a row wider than that is
// decoded alone): enough to keep the decoder's loop going, and never more for a taller strip.
constexpr int64_t mhChunkRows = 32;
constexpr int64_t mhChunkBytes = 64 * 1024;

// Sets the pixels of a row that did not decode to 1 from where its drawing stopped (bit of byte).
void blankRestOfRow(uint8_t* row, int32_t rowBytes, const uint8_t* byte, int32_t bit) {
    const int64_t at = byte - row;
    if (at < 0 || at >= rowBytes || bit < 0 || bit > 7) return;
    row[at] = static_cast<uint8_t>(row[at] | 0xFF >> bit);
    std::memset(row + at + 1, 0xFF, static_cast<size_t>(rowBytes - at - 1));
}

}  // namespace

int32_t readMhPage(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    // A page that streams from a single strip is handed over in bands of one row.
    const bool streaming = directory.stripCount == 1;
    TiffDirectory layout = directory;
    if (streaming) layout.rowsPerStrip = 1;
    BandHandover handover;
    const int32_t result = beginBandHandover(&handover, page.bitmap, page.rowCallback, page.userData, layout,
                                       page.rowBytes);
    if (result != pxOk) return result;
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr) return pxNoMemory;

    // Rows decoded at one go: a chunk of a strip (rows past the bitmap's height are never needed),
    // or one row of a page that streams from a single strip. A tall strip's rows come in several
    // chunks, so that the block never depends on the page's height and the host sees rows, and may
    // stop, before a strip of millions of rows ends.
    const int32_t bitmapRows = std::max(page.bitmap->height, 1);
    int32_t chunkRows = directory.rowsPerStrip > 0 ? std::min(directory.rowsPerStrip, bitmapRows) : bitmapRows;
    chunkRows = static_cast<int32_t>(std::clamp<int64_t>(mhChunkBytes / std::max(page.rowBytes, 1), 1,
                                                         std::min<int64_t>(chunkRows, mhChunkRows)));
    StripSource source;
    if (beginStripSource(&source, page, mhStrips, streaming) != pxOk) return pxNoMemory;
    if (streaming) chunkRows = 1;
    context->stripMode = streaming ? 1 : directory.stripCount;
    uint8_t* inputBuffer = source.block.get();
    const int32_t bufferSize = source.blockSize;
    context->fileHandle = page.handle;
    context->buffer = inputBuffer;
    context->bufferSize = bufferSize;
    context->bytesLeft = 0;

    int32_t rowsSize = 0;
    if (!loadBlockSize(chunkRows, page.rowBytes, 8, &rowsSize)) return pxNoMemory;
    pxcommon::KrnBlock rows(rowsSize);
    if (!rows) return pxNoMemory;
    MhDecodeState state;
    state.rows = rows.get();
    state.rowBytes = page.rowBytes;
    state.width = directory.tileWidth;
    state.reversedBits = directory.fillOrder == fillOrderLowBitFirst;
    // A band of tiles takes a row's bytes only up to the bitmap's line.
    const int32_t usedBytes = handover.stripLayout ? page.rowBytes : std::min(page.rowBytes, std::max(page.bitmap->bytesPerLine, 0));
    state.usedBytes = usedBytes;

    restartMhInput(&state, inputBuffer);
    if (streaming) {
        // The decoder asks the source for the next span as the buffer runs dry.
        const StripSpan head = stripHead(&source, 0, false);
        state.feed = stripFeed(&source);
        context->bytesLeft = head.size;
        // A strip that cannot be reached has nothing to stream: no refill may read another place.
        if (head.size <= 0) state.inputEnded = true;
    }
    // Pixels the data does not give are white: 0 bits, or 1 bits where the page's white is not zero
    // (decoded pixels keep 1 for a coded black run, as TIFF readers take them; fax pages alike).
    const uint8_t blank = directory.photometric != photometric::whiteIsZero ? 0xFF : 0x00;
    // A chunk of rows at a time: the next strip read whole and decoded, or the next row of the
    // stream; once the stream has ended the rows left are white.
    struct MhRows {
        const PageLoad& page;
        StripSource& source;
        MhDecodeState& state;
        ThreadStreamContext* context;
        int32_t chunkRows;
        bool streaming;
        uint8_t blank;
        int32_t usedBytes;
        bool restWhite = false;   // streaming: the stream has ended, every row left is white
        bool stripWhite = false;  // the strip's codes have failed, its rows left are white

        // Makes count rows from first on white, as far as a row is read.
        void blankRows(uint8_t* first, int32_t count) const {
            const int64_t rowBytes = page.rowBytes;
            if (usedBytes == page.rowBytes) {
                std::memset(first, blank, static_cast<size_t>(count * rowBytes));
                return;
            }
            for (int32_t r = 0; r < count; ++r) std::memset(first + r * rowBytes, blank, static_cast<size_t>(usedBytes));
        }

        int32_t startSlot(int32_t, int32_t) { return pxOk; }
        void skipRestOfSlot() {}
        // Once the strip table has ended (on a page of one strip, once its stream has), every slot
        // decodes nothing and gives white rows: the hand-over repeats them across the band instead
        // of starting each of the tile columns a page may claim by millions.
        bool slotsLeft() const { return streaming ? !restWhite : !source.cursor.tableEnded; }
        ProducedRows produce(int32_t, int32_t, int32_t rowInBand, int32_t rowsLeft) {
            // A slot's first rows start its strip; later calls go on in it.
            if (!streaming && rowInBand == 0) {
                const StripSpan strip = nextWholeStrip(&source);
                restartMhInput(&state, strip.bytes);
                context->bytesLeft = strip.size;
                stripWhite = false;
            }
            if (restWhite || stripWhite) {
                // One white row, given for every row left at once.
                blankRows(state.rows, 1);
                return ProducedRows{state.rows, rowsLeft, 0, pxOk};
            }
            const int32_t n = std::min(chunkRows, rowsLeft);
            const int64_t rowBytes = page.rowBytes;
            if (decodeMhRows(&state, n) != 1) {
                // The failing row keeps what was drawn of it; the rest of it and the rows after it
                // are white.
                const int32_t kept = state.rowsDone + 1;
                if (blank != 0) {
                    blankRestOfRow(state.rows + state.rowsDone * rowBytes, usedBytes, context->outBytePointer,
                                   context->outBitOffset);
                }
                if (kept < n) blankRows(state.rows + kept * rowBytes, n - kept);
                if (streaming && state.inputEnded) restWhite = true;
                if (!streaming) stripWhite = true;
            }
            return ProducedRows{state.rows, n, page.rowBytes, pxOk};
        }
    } producer{page, source, state, context, chunkRows, streaming, blank, usedBytes};
    return handOverRows(&handover, SlotRows::shownRows, producer);
}

}  // namespace pxtif
