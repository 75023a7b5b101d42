/*
 * Decodes a strip's Zstandard frames as a stream, on memory taken from codecAlloc. zstdDecodeInit
 * makes the context, repeated zstdDecode calls draw bytes through it, and zstdDecodeEnd frees it.
 * The input position, the state and frameDone live in the ZstdDecoder between calls, so output may
 * be asked for in pieces that match neither frames nor input spans.
 */
#include "zstd/zstd_decoder.h"

#define ZSTD_STATIC_LINKING_ONLY  // the allocator of ZSTD_createDCtx_advanced
#include <zstd.h>
#include <zstd_errors.h>

#include "load/codec_memory.h"
#include "pxtif/filter.h"

namespace pxtif {

namespace {

void* zstdAlloc(void*, size_t size) { return codecAlloc(size); }
void zstdFree(void*, void* block) { codecFree(block); }

}  // namespace

int32_t zstdDecodeInit(ZstdDecoder* decoder, const CodedInput& input) {
    // Frees the context of an earlier strip, so a decoder can be set up again; its context must
    // therefore be null or live on entry.
    zstdDecodeEnd(decoder);
    decoder->input = input;
    decoder->state = CodedStreamState::decoding;
    decoder->frameDone = false;
    decoder->context = ZSTD_createDCtx_advanced(ZSTD_customMem{zstdAlloc, zstdFree, nullptr});
    if (decoder->context == nullptr) {
        decoder->state = CodedStreamState::noMemory;
        return pxNoMemory;
    }
    ZSTD_DCtx_setParameter(decoder->context, ZSTD_d_windowLogMax, zstdLargestWindowLog);
    return pxOk;
}

int32_t zstdDecode(ZstdDecoder* decoder, uint8_t* output, int32_t count) {
    if (count <= 0 || decoder->state != CodedStreamState::decoding) return 0;
    CodedInput& input = decoder->input;
    ZSTD_outBuffer out{output, static_cast<size_t>(count), 0};
    while (out.pos < out.size) {
        if (input.available == 0 && !refillCodedInput(&input)) {
            // Running out of bytes is a proper end only between frames. A strip without a single
            // byte gives inputEnded, as frameDone starts false.
            decoder->state = decoder->frameDone ? CodedStreamState::ended : CodedStreamState::inputEnded;
            break;
        }
        ZSTD_inBuffer in{input.next, input.available, 0};
        const size_t result = ZSTD_decompressStream(decoder->context, &out, &in);
        input.next += in.pos;
        input.available -= static_cast<uint32_t>(in.pos);
        if (ZSTD_isError(result)) {
            // Memory can run out this late because the library allocates its window buffers once
            // it has read a frame's header.
            decoder->state = ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? CodedStreamState::noMemory
                                                                                        : CodedStreamState::damaged;
            break;
        }
        // 0: a frame is complete and wholly written out; another may follow in the strip's bytes.
        decoder->frameDone = result == 0;
    }
    // Bytes written before an end or an error still count; the next call then returns 0.
    return static_cast<int32_t>(out.pos);
}

void zstdDecodeEnd(ZstdDecoder* decoder) {
    if (decoder->context == nullptr) return;
    ZSTD_freeDCtx(decoder->context);
    decoder->context = nullptr;
}

}  // namespace pxtif
