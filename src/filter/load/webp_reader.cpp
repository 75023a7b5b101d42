/*
 * Decodes a strip or tile of WebP data in one go and then serves its rows piecemeal. The codec
 * table at the end exposes the functions, which share one WebpStream: begin records the page's
 * layout, open gathers the coded bytes and decodes them, and decode copies out from where the last
 * call stopped. A strip that cannot be decoded is no error: open leaves decodedSize at 0 and
 * returns pxOk, and only a lack of memory is reported.
 */
#include "load/webp_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "load/stream_decode_fill.h"
#include "webp/webp_decoder.h"

namespace pxtif {

namespace {

struct WebpStream {
    int32_t samples = 3;
    int32_t rowBytes = 0;
    pxcommon::KrnBlock coded;  // the strip's bytes, gathered whole
    // Size of the block, which may exceed what the current strip uses.
    int64_t codedCapacity = 0;
    pxcommon::KrnBlock decoded;  // its rows
    int64_t decodedCapacity = 0;
    int64_t decodedSize = 0;
    int64_t taken = 0;
};

WebpStream* streamOf(void* state) { return static_cast<WebpStream*>(state); }

// Builds the stream in memory the caller supplies; destroy runs the destructor but leaves that
// memory to the caller.
void construct(void* state) { new (state) WebpStream; }

int32_t begin(void* state, const PageLoad& page, int32_t planeRowBytes) {
    WebpStream* stream = streamOf(state);
    // WebP frames are RGB or RGBA; planes of one sample each are no WebP frames.
    stream->samples = page.planar ? 0 : page.directory->samplesPerPixel;
    stream->rowBytes = planeRowBytes;
    return pxOk;
}

void close(void* state) {
    WebpStream* stream = streamOf(state);
    // Both blocks stay allocated for the next strip; only the read position and size are
    // forgotten.
    stream->decodedSize = 0;
    stream->taken = 0;
}

void destroy(void* state) { streamOf(state)->~WebpStream(); }

// A block of at least bytes, kept from strip to strip. False when the heap cannot give it.
bool ensure(pxcommon::KrnBlock* block, int64_t* capacity, int64_t bytes) {
    if (bytes <= *capacity) return true;
    // Old contents are not carried over, so callers grow a block before filling it.
    block->reset(krnAlloc(static_cast<int32_t>(bytes)));
    *capacity = *block ? bytes : 0;
    return static_cast<bool>(*block);
}

// The strip's coded bytes, all of them, in stream->coded. The bytes gathered; -1 without memory.
int64_t gather(WebpStream* stream, CodedInput input) {
    const int64_t size = int64_t{input.available} + input.stripBytesLeft;
    if (size <= 0 || size > webpLargestCodedStrip) return 0;
    if (!ensure(&stream->coded, &stream->codedCapacity, size)) return -1;
    int64_t got = 0;
    do {
        // The cap at size - got keeps an oversized span from running past the block.
        const auto part = static_cast<int64_t>(std::min<int64_t>(input.available, size - got));
        if (part > 0) std::memcpy(stream->coded.get() + got, input.next, static_cast<size_t>(part));
        got += part;
        input.available = 0;
    } while (got < size && refillCodedInput(&input));
    return got;
}

int32_t open(void* state, const CodedInput& input, int64_t decodedBytes) {
    WebpStream* stream = streamOf(state);
    // Done before any early return, so that a failed strip cannot show the previous strip's rows.
    close(state);
    if (stream->samples != 3 && stream->samples != 4) return pxOk;
    const int64_t coded = gather(stream, input);
    if (coded < 0) return pxNoMemory;
    if (coded == 0 || stream->rowBytes <= 0 || decodedBytes <= 0 || decodedBytes > webpLargestFrameBytes) return pxOk;
    if (!ensure(&stream->decoded, &stream->decodedCapacity, decodedBytes)) return pxNoMemory;
    const WebpStrip strip =
        webpDecodeStrip(stream->coded.get(), static_cast<uint32_t>(coded), stream->samples, stream->rowBytes / stream->samples,
                        static_cast<int32_t>(decodedBytes / stream->rowBytes), stream->decoded.get(), stream->rowBytes);
    // Only the rows the decoder reports count: with 300-byte rows and 4 of 10 rows decoded,
    // decodedSize is 1200.
    stream->decodedSize = int64_t{strip.rows} * stream->rowBytes;
    return strip.state == CodedStreamState::noMemory ? pxNoMemory : pxOk;
}

int32_t decode(void* state, uint8_t* output, int32_t count) {
    WebpStream* stream = streamOf(state);
    // With 1200 bytes decoded, 1000 taken and 300 asked for, 200 are copied and the other 100 are
    // left to zeroFillPastData.
    const auto given = static_cast<int32_t>(std::clamp<int64_t>(stream->decodedSize - stream->taken, 0, count));
    if (given > 0) std::memcpy(output, stream->decoded.get() + stream->taken, static_cast<size_t>(given));
    stream->taken += given;
    return zeroFillPastData(CodedStreamState::ended, output, given, count);
}

bool ended(const void* state) {
    const auto* stream = static_cast<const WebpStream*>(state);
    return stream->taken >= stream->decodedSize;
}

}  // namespace

const StreamCodec webpStreamCodec{&codedStrips, static_cast<int32_t>(sizeof(WebpStream)), construct, begin, open, decode, ended, close,
                                  destroy};

}  // namespace pxtif
