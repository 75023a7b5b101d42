// The Deflate decoder of compressions 8 and 32946: inflates the zlib stream of one strip or tile in
// pieces of any size, reading the strip's next span from its feed when one is used up, so that a
// strip of any length is decoded in the memory of zlib's window and one span.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "load/coded_input.h"
#include "load/coded_stream_state.h"

namespace pxtif {

// zlib keeps a pointer back to the z_stream in its state, so the record stays where it was set up
// until deflateDecodeEnd.
struct DeflateDecoder {
    z_stream stream;
    CodedInput input;
    CodedStreamState state = CodedStreamState::decoding;
    bool open = false;  // zlib's state is held and is released by deflateDecodeEnd
};

// Sets the decoder up on a strip's coded input; its working memory comes from the kernel. pxOk, or
// pxNoMemory.
int32_t deflateDecodeInit(DeflateDecoder* decoder, const CodedInput& input);

// Writes up to count decoded bytes to output and returns how many: count while the state stays
// `decoding`, fewer once the stream has ended, its bytes run out, or it is damaged.
int32_t deflateDecode(DeflateDecoder* decoder, uint8_t* output, int32_t count);

// Releases zlib's state; a decoder never set up, or already ended, is left as it is.
void deflateDecodeEnd(DeflateDecoder* decoder);

}  // namespace pxtif
