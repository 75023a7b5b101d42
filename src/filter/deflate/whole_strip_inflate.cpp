/*
 * Inflates a zlib stream held whole in memory, first with a libdeflate decompressor kept between
 * calls, then, if that gives no success, from its first byte again with the streaming decoder.
 */
#include "deflate/whole_strip_inflate.h"

#include <libdeflate.h>

#include "deflate/deflate_decoder.h"
#include "pxtif/filter.h"

namespace pxtif {

WholeStripInflater::~WholeStripInflater() {
    if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
}

int32_t WholeStripInflater::inflate(const uint8_t* bytes, uint32_t size, uint8_t* output, int32_t outputSize,
                                    CodedStreamState* state) {
    if (outputSize <= 0) {
        *state = CodedStreamState::decoding;
        return 0;
    }
    // If this allocation fails, the strip goes to zlib and the next call tries again.
    if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
    if (decompressor_ != nullptr) {
        size_t written = 0;
        // Passing &written lets a stream shorter than outputSize succeed; with null, libdeflate
        // would report a short output.
        const libdeflate_result result = libdeflate_zlib_decompress(decompressor_, bytes, size, output,
                                                                    static_cast<size_t>(outputSize), &written);
        if (result == LIBDEFLATE_SUCCESS) {
            *state = CodedStreamState::ended;
            return static_cast<int32_t>(written);
        }
    }
    // libdeflate leaves nothing defined behind a failure: zlib decodes what can be had.
    DeflateDecoder fallback;
    if (deflateDecodeInit(&fallback, codedSpan(bytes, size)) != pxOk) {
        *state = CodedStreamState::noMemory;
        return 0;
    }
    // A 100-byte stream with outputSize 60 fails above; here it fills 60 bytes and the state stays
    // `decoding`.
    const int32_t written = deflateDecode(&fallback, output, outputSize);
    *state = fallback.state;
    // DeflateDecoder has no destructor, so zlib's memory would leak without this.
    deflateDecodeEnd(&fallback);
    return written;
}

}  // namespace pxtif
