// Modified Huffman pages: each row coded on its own and stored as a strip of its own; the strip
// tables are rewritten with the coded sizes once every row is stored.
#include "checked_math.h"
#include "kernel_guards.h"
#include "save/block_writer.h"
#include "save/host_rows.h"
#include "save/mh_encoder.h"
#include "save/page_start.h"
#include "save/save_palette.h"
#include "save/save_ways.h"
#include "save/strip_layout.h"
#include "save/strip_table_patch.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// The codes of a row never take more than 6 bits a pixel and one initial white code, so 8 bytes
// for each row byte always hold them.
constexpr int32_t outputBytesPerRowByte = 8;

uint32_t largerLine(const HostBitmap& a, const HostBitmap& b, int32_t rowBytes) {
    uint32_t bytes = static_cast<uint32_t>(a.bytesPerLine);
    if (static_cast<uint32_t>(b.bytesPerLine) > bytes) bytes = static_cast<uint32_t>(b.bytesPerLine);
    // The encoder reads a whole row whatever the bitmaps claim.
    if (static_cast<uint32_t>(rowBytes) > bytes) bytes = static_cast<uint32_t>(rowBytes);
    return bytes;
}

}  // namespace

int32_t saveModifiedHuffmanPage(SaveBlock* request) {
    HostBitmap* source = request->bitmap;
    HostRows host(request);
    const int32_t prepared = prepareHostRows(&host, 1);
    if (prepared < 1) return prepared;
    // This way codes from a row buffer of its own; the host's goes back to the kernel at once.
    krnFree(host.rowBuffer);
    host.rowBuffer = nullptr;

    HostBitmap* work = host.workBitmap;
    if (work == nullptr) return pxBadDimensions;
    work->lowDepth = 0;
    if (work->height != source->height) return pxBadDimensions;
    StripLayout layout{};
    const int32_t laidOut = layoutRowPerStrip(work->width, work->height, &layout);
    if (laidOut != pxOk) return laidOut;
    int32_t outputBytes = 0;
    const uint32_t rowBufferBytes = largerLine(*source, *work, layout.rowBytes);
    if (!pxcommon::checkedMul(outputBytesPerRowByte, layout.rowBytes, &outputBytes) || rowBufferBytes > INT32_MAX)
        return pxBadDimensions;
    // Pixel value 0 is black when the host's first colour has no red: then 1 is coded as white.
    const int32_t polarity = work->palette[0].rgbRed == 0 ? 1 : 0;

    pxcommon::KrnBlock table(4 * layout.stripCount);
    pxcommon::KrnBlock output(outputBytes);
    pxcommon::KrnBlock row(static_cast<int32_t>(rowBufferBytes));
    if (!table || !output || !row) return pxNoMemory;
    // The rows' codes, a few dozen bytes a row, are collected and written a block at a time.
    BlockWriter strips(blockWriterBytes);
    uint32_t* byteCounts = table.get<uint32_t>();
    fillStripByteCounts(layout, byteCounts);
    RgbPalette palette;
    whiteFirstPalette(&palette);

    SaveTarget target{};
    const PageDescription page{work->width, work->height, 1, palette.bytes, layout.stripCount, byteCounts, 1,
                               compression::modifiedHuffman, work->xResolution, work->yResolution};
    const int32_t opened = beginPage(request, page, &target);
    if (opened < 0) return opened;
    pxcommon::KrnFile file(opened);
    const int32_t handle = file.handle();
    strips.attach(handle);

    MhEncoder encoder{};
    encoder.rowBuffer = row.get();
    encoder.outputBuffer = output.get();
    encoder.rowBytes = layout.rowBytes;
    encoder.outputCapacity = static_cast<uint32_t>(outputBytes);
    mhInit(&encoder, work->width, polarity);

    const bool bottomUp = mhSaveSourceBottomUp(*source);
    const int32_t height = source->height;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t fetched = fetchHostRow(&host, encoder.rowBuffer, sourceRowFor(i, height, bottomUp));
        // The strip tables stay as first written; the rows coded before reach the file.
        if (fetched != 1) return strips.flush() == pxOk ? fetched : pxShortWrite;
        encoder.outputCount = 0;
        mhEncodeRows(&encoder, encoder.rowBuffer, layout.rowBytes);
        byteCounts[i] = encoder.outputCount;
        const auto coded = static_cast<int32_t>(encoder.outputCount);
        if (strips.put(encoder.outputBuffer, coded) != pxOk) return pxShortWrite;
    }
    mhFinish(&encoder);
    // The tables are rewritten behind the data, which must be in the file first.
    if (strips.flush() != pxOk) return pxShortWrite;
    return patchStripTables(handle, byteCounts, layout.stripCount, target.directoryPosition);
}

}  // namespace pxtif
