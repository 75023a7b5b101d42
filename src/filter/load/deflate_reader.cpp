/*
 * Decodes Deflate strips through the calls of a StreamCodec, along one of two paths that open
 * chooses for each strip. A short strip whose coded bytes are all at hand is inflated at once into
 * a buffer that decode then copies from; other strips run through the zlib decoder as decode asks
 * for bytes. fromWhole records the choice, and decode and ended follow it, so open must come
 * before them.
 */
#include "load/deflate_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "deflate/deflate_decoder.h"
#include "deflate/whole_strip_inflate.h"
#include "load/stream_decode_fill.h"

namespace pxtif {

namespace {

struct DeflateStream {
    DeflateDecoder decoder;  // the strip streamed through zlib
    WholeStripInflater whole;
    pxcommon::KrnBlock decoded;  // a strip read whole, inflated at once: its stored bytes
    int32_t decodedCapacity = 0;
    int32_t decodedSize = 0;
    int32_t taken = 0;
    bool fromWhole = false;
    CodedStreamState state = CodedStreamState::ended;
};

DeflateStream* streamOf(void* state) { return static_cast<DeflateStream*>(state); }

void construct(void* state) { new (state) DeflateStream; }

int32_t begin(void*, const PageLoad&, int32_t) { return pxOk; }

void close(void* state) {
    DeflateStream* stream = streamOf(state);
    deflateDecodeEnd(&stream->decoder);
    // open sets this flag only for a strip inflated whole and relies on close to clear it; left
    // set, a streamed strip would be served from an earlier strip's buffer.
    stream->fromWhole = false;
    stream->state = CodedStreamState::ended;
}

// libdeflate only for a strip whose bytes are all in hand and whose rows fit the bound; the buffer is
// obtained at the first such strip (the page's strips are alike) and kept for the load.
bool takesWhole(DeflateStream* stream, const CodedInput& input, int64_t decodedBytes) {
    if (input.stripBytesLeft > 0 || decodedBytes <= 0 || decodedBytes > deflateWholeStripBytes) return false;
    if (decodedBytes > stream->decodedCapacity) {
        stream->decoded.reset(krnAlloc(static_cast<int32_t>(decodedBytes)));
        // A failed allocation is no error here: the capacity falls to 0, the strip streams through
        // zlib, and the next strip that fits the bound tries again.
        stream->decodedCapacity = stream->decoded ? static_cast<int32_t>(decodedBytes) : 0;
    }
    return static_cast<bool>(stream->decoded);
}

void destroy(void* state) {
    close(state);
    streamOf(state)->~DeflateStream();
}

int32_t open(void* state, const CodedInput& input, int64_t decodedBytes) {
    DeflateStream* stream = streamOf(state);
    close(state);
    if (takesWhole(stream, input, decodedBytes)) {
        stream->fromWhole = true;
        stream->taken = 0;
        stream->decodedSize = stream->whole.inflate(input.next, input.available, stream->decoded.get(),
                                                    static_cast<int32_t>(decodedBytes), &stream->state);
        // Only a lack of memory is returned as an error; after any other outcome decode hands out
        // decodedSize bytes and fills up the rest.
        return stream->state == CodedStreamState::noMemory ? pxNoMemory : pxOk;
    }
    const int32_t ready = deflateDecodeInit(&stream->decoder, input);
    stream->state = stream->decoder.state;
    return ready;
}

int32_t decode(void* state, uint8_t* output, int32_t count) {
    DeflateStream* stream = streamOf(state);
    if (count <= 0) return pxOk;
    if (stream->fromWhole) {
        // With 1000 bytes inflated and 900 taken, a call for 300 copies 100 and leaves 200 to the
        // zero fill.
        const int32_t given = std::min(count, stream->decodedSize - stream->taken);
        std::memcpy(output, stream->decoded.get() + stream->taken, static_cast<size_t>(given));
        stream->taken += given;
        return zeroFillPastData(CodedStreamState::ended, output, given, count);
    }
    const int32_t written = deflateDecode(&stream->decoder, output, count);
    stream->state = stream->decoder.state;
    return zeroFillPastData(stream->state, output, written, count);
}

bool ended(const void* state) {
    const auto* stream = static_cast<const DeflateStream*>(state);
    if (stream->fromWhole) return stream->taken >= stream->decodedSize;
    return dataEnded(stream->state);
}

}  // namespace

const StreamCodec deflateStreamCodec{&codedStrips, static_cast<int32_t>(sizeof(DeflateStream)), construct, begin, open, decode, ended, close,
                                       destroy};

}  // namespace pxtif
