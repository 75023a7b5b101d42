// Uncompressed and LZW pages: rows fetched from the host one at a time and written as they come or
// through the LZW encoder.
#include "kernel_guards.h"
#include "frame/stream_context.h"
#include "lzw/lzw_encoder.h"
#include "save/block_writer.h"
#include "save/host_rows.h"
#include "save/page_start.h"
#include "save/save_palette.h"
#include "save/save_ways.h"
#include "save/strip_layout.h"
#include "save/strip_table_patch.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

constexpr int32_t smallestLzwBuffer = 1024;  // the buffer halves while it stays above this

// The encoder's output buffer, halved while memory is short, and the encoder itself.
struct LzwOutput {
    pxcommon::KrnBlock buffer;
    pxcommon::KrnBlock encoderBlock;
    LzwEncoder* encoder = nullptr;
    LzwCodeBuffer coder;
};

int32_t setUpLzw(LzwOutput* output) {
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr) return pxNoMemory;
    // Halved while the half is still above the smallest buffer.
    output->buffer.reset(pxcommon::allocateHalving(lzwEncodeBufferSize, smallestLzwBuffer + 1, &context->bufferSize));
    if (!output->buffer) return pxNoMemory;

    output->coder.codeBuffer = output->buffer.get();
    output->coder.codeBufferLength = static_cast<uint32_t>(context->bufferSize);
    output->coder.codeBytes = 0;
    const int32_t ready = lzwEncodeInit(&output->coder, &output->encoder);
    output->encoderBlock.reset(output->encoder);
    return ready;
}

}  // namespace

int32_t saveRowPage(SaveBlock* request) {
    const bool lzw = request->formatCode == saveFormatLzw;
    const int32_t bits = request->bitsPerPixel;
    HostBitmap* source = request->bitmap;

    if (bits == 16) request->flags |= saveFlagSixteenBits;
    HostRows host(request);
    const int32_t prepared = prepareHostRows(&host, bits);
    if (source->bitsPerPixel == 24 && bits == 24) request->flags |= saveFlagTwentyFourFromTwentyFour;
    if (prepared < 1) return prepared;

    // Everything is checked and obtained before the file is touched, so that a refused page leaves
    // an existing file as it was.
    const HostBitmap* work = host.workBitmap;
    if (work == nullptr || work->height != source->height) return pxBadDimensions;
    StripLayout layout{};
    const int32_t laidOut = layoutRowStrips(bits, work->width, work->height, lzw, &layout);
    if (laidOut != pxOk) return laidOut;
    if (host.rowBuffer == nullptr) return pxNoMemory;

    pxcommon::KrnBlock table(4 * layout.stripCount);
    if (!table) return pxNoMemory;
    uint32_t* byteCounts = table.get<uint32_t>();
    fillStripByteCounts(layout, byteCounts);
    RgbPalette palette;
    paletteFromBitmap(*work, &palette);

    // The LZW encoder collects its codes in a buffer of its own; uncompressed rows are collected here.
    BlockWriter rows(lzw ? 0 : blockWriterBytes);
    LzwOutput output;
    if (lzw) {
        const int32_t ready = setUpLzw(&output);
        if (ready != pxOk) return ready;
    }

    SaveTarget target{};
    const PageDescription page{work->width, work->height, bits, palette.bytes, layout.stripCount, byteCounts,
                               layout.rowsPerStrip, lzw ? compression::lzw : compression::none, work->xResolution,
                               work->yResolution};
    const int32_t opened = beginPage(request, page, &target);
    if (opened < 0) return opened;
    pxcommon::KrnFile file(opened);
    const int32_t handle = file.handle();
    rows.attach(handle);
    const int32_t dataStart = krnSeek(handle, 0, krnSeekCurrent);
    if (dataStart < 0) return pxSeekFailed;
    if (lzw) {
        ThreadStreamContext* context = currentStreamContext();
        if (context == nullptr) return pxNoMemory;
        context->fileHandle = handle;
    }

    const bool bottomUp = rowSaveSourceBottomUp(*source);
    const int32_t height = source->height;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t fetched = fetchHostRow(&host, host.rowBuffer, sourceRowFor(i, height, bottomUp));
        // The rows taken before a refusal reach the file, as they would unbuffered.
        if (fetched != 1) return rows.flush() == pxOk ? fetched : pxShortWrite;
        if (lzw) {
            if (lzwEncode(&output.coder, host.rowBuffer, layout.rowBytes, output.encoder) < 0) return pxShortWrite;
        } else if (rows.put(host.rowBuffer, layout.rowBytes) != pxOk) {
            return pxShortWrite;
        }
    }
    if (!lzw) return rows.flush();

    const int32_t finished = lzwEncodeFinish(&output.coder, output.encoder);
    if (finished != pxOk) return finished;
    // The coded size is known only now: it goes into the StripByteCounts entry.
    const int32_t dataEnd = krnSeek(handle, 0, krnSeekCurrent);
    if (dataEnd < 0) return pxSeekFailed;
    const auto codedBytes = static_cast<uint32_t>(dataEnd - dataStart);
    return patchStripTables(handle, &codedBytes, 1, target.directoryPosition);
}

}  // namespace pxtif
