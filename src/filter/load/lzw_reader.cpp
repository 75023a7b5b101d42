#include "load/lzw_reader.h"

#include <new>

#include "load/coded_strip_reader.h"
#include "load/stream_codec.h"
#include "lzw/lzw_decoder.h"

namespace pxtif {

namespace {

// The decoder's table lives in the record, so the whole record is the one block a stream obtains.
struct LzwStream {
    LzwCodeBuffer code;
    LzwDecoder decoder;
};

LzwStream* streamOf(void* state) { return static_cast<LzwStream*>(state); }

void construct(void* state) { lzwDecoderPrepare(&(new (state) LzwStream)->decoder); }

int32_t begin(void*, const PageLoad&, int32_t) { return pxOk; }

int32_t open(void* state, const CodedInput& input, int64_t) {
    LzwStream* stream = streamOf(state);
    // The codes are the strip source's bytes, read in place.
    stream->code.codeBuffer = const_cast<uint8_t*>(input.next);
    stream->code.codeBytes = stream->code.codeBufferLength = input.available;
    LzwDecoder* decoder = &stream->decoder;
    return lzwDecodeInit(&stream->code, &decoder, input.stripBytesLeft, input.resumeOffset, input.feed);
}

int32_t decode(void* state, uint8_t* output, int32_t count) {
    LzwStream* stream = streamOf(state);
    return lzwDecode(&stream->code, output, count, &stream->decoder);
}

bool ended(const void* state) { return lzwDataEnded(static_cast<const LzwStream*>(state)->decoder); }

void close(void*) {}

void destroy(void* state) { streamOf(state)->~LzwStream(); }

const StreamCodec lzwStreamCodec{&lzwStrips, static_cast<int32_t>(sizeof(LzwStream)), construct, begin, open, decode, ended,
                                 close, destroy};

}  // namespace

int32_t readLzwPage(const PageLoad& page) { return readCodedStripPage(page, lzwStreamCodec); }

}  // namespace pxtif
