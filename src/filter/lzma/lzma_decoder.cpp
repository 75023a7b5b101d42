/*
 * Drives liblzma over the spans of a strip, with the library's allocations routed to the codec
 * memory functions. lzmaDecodeInit opens the stream, and each lzmaDecode call resumes from the
 * input position kept in the decoder until the state leaves decoding.
 */
#include "lzma/lzma_decoder.h"

#include "load/codec_memory.h"
#include "pxtif/filter.h"

namespace pxtif {

namespace {

void* lzmaAlloc(void*, size_t count, size_t size) { return codecAllocArray(count, size); }
void lzmaFree(void*, void* block) { codecFree(block); }

const lzma_allocator kernelAllocator{lzmaAlloc, lzmaFree, nullptr};

}  // namespace

int32_t lzmaDecodeInit(LzmaDecoder* decoder, const CodedInput& input) {
    // Must come before the stream is reset below, which would lose the handle to memory still
    // held.
    lzmaDecodeEnd(decoder);
    decoder->stream = LZMA_STREAM_INIT;
    decoder->stream.allocator = &kernelAllocator;
    decoder->input = input;
    decoder->state = CodedStreamState::decoding;
    if (lzma_stream_decoder(&decoder->stream, lzmaMemoryLimit, 0) != LZMA_OK) {
        lzma_end(&decoder->stream);
        // Every setup failure is reported as noMemory; open stays false, since lzma_end has
        // already run.
        decoder->state = CodedStreamState::noMemory;
        return pxNoMemory;
    }
    decoder->open = true;
    return pxOk;
}

int32_t lzmaDecode(LzmaDecoder* decoder, uint8_t* output, int32_t count) {
    if (count <= 0 || decoder->state != CodedStreamState::decoding) return 0;
    lzma_stream& stream = decoder->stream;
    CodedInput& input = decoder->input;
    stream.next_out = output;
    stream.avail_out = static_cast<size_t>(count);
    while (stream.avail_out > 0) {
        if (input.available == 0 && !refillCodedInput(&input)) {
            decoder->state = CodedStreamState::inputEnded;
            break;
        }
        stream.next_in = input.next;
        stream.avail_in = input.available;
        // LZMA_RUN suffices to the end, because without the concatenation flag the decoder reports
        // LZMA_STREAM_END after one stream.
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        // Stored before the result is examined, so the next call continues behind the bytes
        // consumed.
        input.next = stream.next_in;
        input.available = static_cast<uint32_t>(stream.avail_in);
        if (result == LZMA_STREAM_END) {
            decoder->state = CodedStreamState::ended;
            break;
        }
        if (result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR) {
            decoder->state = CodedStreamState::noMemory;
            break;
        }
        // LZMA_BUF_ERROR only says that no progress was possible: the span is used up and is
        // refilled above.
        if (result != LZMA_OK && result != LZMA_BUF_ERROR) {
            decoder->state = CodedStreamState::damaged;
            break;
        }
    }
    stream.next_in = nullptr;
    stream.avail_in = 0;
    // Bytes written before an end or error still count: 1000 asked for with 300 unfilled gives
    // 700.
    return count - static_cast<int32_t>(stream.avail_out);
}

void lzmaDecodeEnd(LzmaDecoder* decoder) {
    if (!decoder->open) return;
    lzma_end(&decoder->stream);
    decoder->open = false;
}

}  // namespace pxtif
