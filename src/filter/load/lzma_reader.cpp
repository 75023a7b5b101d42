#include "load/lzma_reader.h"

#include <new>

#include "lzma/lzma_decoder.h"
#include "load/stream_decode_fill.h"

namespace pxtif {

namespace {

LzmaDecoder* decoderOf(void* state) { return static_cast<LzmaDecoder*>(state); }

void construct(void* state) { new (state) LzmaDecoder; }

void close(void* state) {
    lzmaDecodeEnd(decoderOf(state));
    decoderOf(state)->state = CodedStreamState::ended;
}

void destroy(void* state) {
    close(state);
    decoderOf(state)->~LzmaDecoder();
}

int32_t open(void* state, const CodedInput& input, int64_t) { return lzmaDecodeInit(decoderOf(state), input); }

int32_t decode(void* state, uint8_t* output, int32_t count) {
    if (count <= 0) return pxOk;
    LzmaDecoder* decoder = decoderOf(state);
    const int32_t written = lzmaDecode(decoder, output, count);
    return zeroFillPastData(decoder->state, output, written, count);
}

bool ended(const void* state) { return dataEnded(static_cast<const LzmaDecoder*>(state)->state); }

}  // namespace

const StreamCodec lzmaStreamCodec{static_cast<int32_t>(sizeof(LzmaDecoder)), construct, open, decode, ended, close, destroy};

}  // namespace pxtif
