// faxSave: codes the host's rows as one Group 3 or Group 4 strip at the current file position.
#include <cstring>

#include "fax/fax_bit_order.h"
#include "fax/fax_row_encoder.h"
#include "fax/fax_row_scan.h"
#include "filter/common/kernel_guards.h"
#include "pxtif/fax.h"
#include "pxtif/kernel.h"

namespace {

using pxfax::FaxBitWriter;
using pxfax::FaxChanges;
using pxtif::KrnBlock;

// Coded bytes gathered before they go to the file.
constexpr int32_t outputChunk = 32768;
// Rows between two one-dimensional rows of two-dimensional Group 3 data.
constexpr int32_t group3TwoDK = 4;

// Calls releaseCallback once, however faxSave leaves after prepareCallback.
struct PreparedRows {
    SaveBlock* request;
    HostBitmap* source;
    HostBitmap* work = nullptr;
    uint8_t* rowBuffer = nullptr;
    uintptr_t releaseToken = 0;
    uint32_t flags;
    // The callback gets the addresses of the members, so it sees whatever prepareCallback stored
    // in them.
    ~PreparedRows() { request->releaseCallback(source, &work, &flags, &rowBuffer, &releaseToken); }
};

// The state drain carries from one call to the next; written becomes the caller's byteCount only
// when the whole save succeeds.
struct FaxOutput {
    FaxBitWriter writer;
    int32_t fileHandle;
    bool reversed;
    uint32_t written;
};

// Writes the bytes between begin and next to the file, then rewinds next so the buffer fills again
// from its start. With nothing gathered it succeeds without a write. Bit reversal is done in
// place, so a byte must pass through here only once.
int32_t drain(FaxOutput* output) {
    FaxBitWriter& writer = output->writer;
    const int32_t count = static_cast<int32_t>(writer.next - writer.begin);
    if (count == 0) return pxOk;
    if (output->reversed) pxfax::reverseBitOrder(writer.begin, count);
    if (krnWrite(output->fileHandle, writer.begin, count) != count) return pxShortWrite;
    // Tested by subtraction, because the sum itself could wrap past 32 bits.
    if (output->written > UINT32_MAX - static_cast<uint32_t>(count)) return pxShortWrite;
    output->written += static_cast<uint32_t>(count);
    writer.next = writer.begin;
    return pxOk;
}

// The plain sum of the channels, used only to compare two palette entries; equal sums leave the
// row uninverted.
int32_t brightness(const PxRgbQuad& colour) { return colour.rgbRed + colour.rgbGreen + colour.rgbBlue; }

bool validMode(int32_t faxMode) {
    return faxMode == faxModeGroup3OneD || faxMode == faxModeGroup3TwoD || faxMode == faxModeGroup4;
}

}  // namespace

int32_t PXTIF_CALL faxSave(SaveBlock* request, int32_t fileHandle, HostBitmap* source, int32_t /*one*/, int32_t faxMode,
                uint32_t flags, uintptr_t userData, uintptr_t userData2, uint32_t* byteCount,
                uint32_t fillOrderReversed, int32_t /*zeroA*/, int32_t /*zeroB*/) {
    // These checks come before PreparedRows exists, because its destructor calls releaseCallback
    // and reads request unconditionally.
    if (request == nullptr || source == nullptr || byteCount == nullptr || !validMode(faxMode) ||
        request->prepareCallback == nullptr || request->getRowCallback == nullptr ||
        request->releaseCallback == nullptr) {
        return pxUnsupportedCompression;
    }
    *byteCount = 0;
    // Built before prepareCallback is called, so the release also runs when that call answers
    // below 1.
    PreparedRows prepared{request, source, nullptr, nullptr, 0, flags};
    const int32_t ready = request->prepareCallback(source, &prepared.work, 1, &prepared.flags, &prepared.rowBuffer, 1,
                                                   userData, userData2, &prepared.releaseToken);
    if (ready < 1) return ready;

    const HostBitmap* work = prepared.work;
    const int32_t width = source->width;
    const int32_t height = source->height;
    // Rows are scanned as 1-bit pixels over the source's width, so the prepared bitmap must have
    // that depth and width.
    if (work == nullptr || prepared.rowBuffer == nullptr || work->bitsPerPixel != 1 || work->width != width ||
        width < 1 || width > faxLargestWidth || height < 0) {
        return pxUnsupportedDepth;
    }
    // The page is stored white-is-zero: a 1 bit is black. Hosts whose value 0 is black are inverted.
    const bool invert = brightness(work->palette[0]) < brightness(work->palette[1]);

    const int32_t changeBytes = pxfax::faxChangeEntries(width) * static_cast<int32_t>(sizeof(int32_t));
    // The extra row bound lets a row start with up to outputChunk bytes already gathered. For
    // width 1728 the bound is 2 * 1728 + 64 = 3520, making 36288 bytes in all.
    const int32_t outputBytes = outputChunk + pxfax::faxRowBound(width);
    KrnBlock scan(pxfax::faxScanBytes(width));
    KrnBlock changesA(changeBytes);
    KrnBlock changesB(changeBytes);
    KrnBlock outputBlock(outputBytes);
    if (!scan || !changesA || !changesB || !outputBlock) return pxNoMemory;

    FaxChanges current{changesA.get<int32_t>(), 0, width + 2, 0};
    FaxChanges reference{changesB.get<int32_t>(), 0, width + 2, 0};
    pxfax::faxCloseChanges(reference, width);  // the row above the first is white
    FaxOutput output{{0, 0, outputBlock.get(), outputBlock.get(), outputBlock.get() + outputBytes}, fileHandle,
                     fillOrderReversed != 0, 0};
    FaxBitWriter& writer = output.writer;
    const bool bottomUp = source->viewPerspective == 2;

    for (int32_t i = 0; i < height; ++i) {
        // Rows are coded from the top down; for a bottom-up source of height 100 the first row
        // asked for is 99.
        const int32_t rowIndex = bottomUp ? height - 1 - i : i;
        const int32_t answer = request->getRowCallback(source, prepared.work, prepared.rowBuffer, rowIndex, 1,
                                                       prepared.flags, userData, userData2);
        // Any answer but 1 ends the save and is passed on as it is. byteCount then stays 0, even
        // if earlier chunks have reached the file.
        if (answer != 1) return answer;
        pxfax::faxPrepareScanRow(prepared.rowBuffer, width, invert, scan.get());
        pxfax::faxScanChanges(scan.get(), width, current);

        // Room for a whole row is made before coding it, as the encoders are given no way to
        // drain. The test is true once more than outputChunk bytes are waiting.
        if (writer.limit - writer.next < pxfax::faxRowBound(width)) {
            const int32_t result = drain(&output);
            if (result != pxOk) return result;
        }
        if (faxMode == faxModeGroup4) {
            pxfax::faxEncodeTwoDRow(writer, current, reference, width);
        } else if (faxMode == faxModeGroup3TwoD) {
            // Rows 0, 4, 8 and so on are one-dimensional with tag bit 1; the three rows after each
            // carry tag bit 0 and are coded against the row above.
            const bool oneD = i % group3TwoDK == 0;
            pxfax::faxPutEol(writer);
            faxPutBits(writer, oneD ? 1u : 0u, 1);
            if (oneD) {
                pxfax::faxEncodeOneDRow(writer, current, width);
            } else {
                pxfax::faxEncodeTwoDRow(writer, current, reference, width);
            }
        } else {
            pxfax::faxPutEol(writer);
            pxfax::faxEncodeOneDRow(writer, current, width);
        }
        // Exchanges the two position buffers by their pointers, without copying positions. The row
        // just coded becomes the reference, and the next scan overwrites the older one. This is
        // done after one-dimensional rows too, since a two-dimensional row may follow.
        const FaxChanges done = current;
        current = reference;
        reference = done;
    }
    if (faxMode == faxModeGroup4) {
        // End of facsimile block: two EOLs.
        pxfax::faxPutEol(writer);
        pxfax::faxPutEol(writer);
    }
    // drain counts only bytes already stored before next, so bits still held in the writer must be
    // flushed before the last call.
    pxfax::faxFlushBits(writer);
    const int32_t result = drain(&output);
    if (result != pxOk) return result;
    *byteCount = output.written;
    return pxOk;
}
