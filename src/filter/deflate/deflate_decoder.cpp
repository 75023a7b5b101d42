#include "deflate/deflate_decoder.h"

#include "load/codec_memory.h"
#include "pxtif/filter.h"

namespace pxtif {

namespace {

voidpf zlibAlloc(voidpf, uInt items, uInt size) { return codecAllocArray(items, size); }
void zlibFree(voidpf, voidpf block) { codecFree(block); }

}  // namespace

int32_t deflateDecodeInit(DeflateDecoder* decoder, const CodedInput& input) {
    deflateDecodeEnd(decoder);
    decoder->stream = z_stream{};
    decoder->stream.zalloc = zlibAlloc;
    decoder->stream.zfree = zlibFree;
    decoder->input = input;
    decoder->state = CodedStreamState::decoding;
    // Only the zlib wrapper: TIFF's Deflate strips always carry it, and its checksum is checked.
    if (inflateInit(&decoder->stream) != Z_OK) {
        decoder->state = CodedStreamState::noMemory;
        return pxNoMemory;
    }
    decoder->open = true;
    return pxOk;
}

int32_t deflateDecode(DeflateDecoder* decoder, uint8_t* output, int32_t count) {
    if (count <= 0 || decoder->state != CodedStreamState::decoding) return 0;
    z_stream& stream = decoder->stream;
    CodedInput& input = decoder->input;
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(count);
    while (stream.avail_out > 0) {
        if (input.available == 0 && !refillCodedInput(&input)) {
            decoder->state = CodedStreamState::inputEnded;
            break;
        }
        stream.next_in = const_cast<Bytef*>(input.next);
        stream.avail_in = input.available;
        const int result = inflate(&stream, Z_NO_FLUSH);
        input.next += input.available - stream.avail_in;
        input.available = stream.avail_in;
        if (result == Z_STREAM_END) {
            decoder->state = CodedStreamState::ended;
            break;
        }
        if (result == Z_MEM_ERROR) {
            decoder->state = CodedStreamState::noMemory;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible: the span is used up and is refilled
        // above. A preset dictionary is no part of a TIFF strip, so Z_NEED_DICT is damage too.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            decoder->state = CodedStreamState::damaged;
            break;
        }
    }
    stream.next_in = nullptr;
    stream.avail_in = 0;
    return count - static_cast<int32_t>(stream.avail_out);
}

void deflateDecodeEnd(DeflateDecoder* decoder) {
    if (!decoder->open) return;
    inflateEnd(&decoder->stream);
    decoder->open = false;
}

}  // namespace pxtif
