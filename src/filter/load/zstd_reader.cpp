#include "load/zstd_reader.h"

#include <new>

#include "zstd/zstd_decoder.h"
#include "load/stream_decode_fill.h"

namespace pxtif {

namespace {

ZstdDecoder* decoderOf(void* state) { return static_cast<ZstdDecoder*>(state); }

void construct(void* state) { new (state) ZstdDecoder; }

void close(void* state) {
    zstdDecodeEnd(decoderOf(state));
    decoderOf(state)->state = CodedStreamState::ended;
}

void destroy(void* state) {
    close(state);
    decoderOf(state)->~ZstdDecoder();
}

int32_t open(void* state, const CodedInput& input, int64_t) { return zstdDecodeInit(decoderOf(state), input); }

int32_t decode(void* state, uint8_t* output, int32_t count) {
    if (count <= 0) return pxOk;
    ZstdDecoder* decoder = decoderOf(state);
    const int32_t written = zstdDecode(decoder, output, count);
    return zeroFillPastData(decoder->state, output, written, count);
}

bool ended(const void* state) { return dataEnded(static_cast<const ZstdDecoder*>(state)->state); }

}  // namespace

const StreamCodec zstdStreamCodec{static_cast<int32_t>(sizeof(ZstdDecoder)), construct, open, decode, ended, close, destroy};

}  // namespace pxtif
