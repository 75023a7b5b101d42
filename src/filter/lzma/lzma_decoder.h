// The LZMA decoder of compression 34925: decodes the .xz stream of one strip or tile in pieces of
// any size, reading the strip's next span from its feed when one is used up.
#pragma once

#include <lzma.h>

#include <cstdint>

#include "load/coded_input.h"
#include "load/coded_stream_state.h"

namespace pxtif {

// The most memory a strip's stream may ask for: 80 MiB serves every preset up to 9 (its 64 MiB
// dictionary; libtiff's default, preset 6, needs 9 MiB); a stream that asks for more is refused
// instead of reserving what its header names.
constexpr uint64_t lzmaMemoryLimit = uint64_t{80} << 20;

struct LzmaDecoder {
    lzma_stream stream = LZMA_STREAM_INIT;
    CodedInput input;
    CodedStreamState state = CodedStreamState::decoding;
    bool open = false;  // the library's state is held and is released by lzmaDecodeEnd
};

// Sets the decoder up on a strip's coded input; its working memory comes from the kernel. pxOk, or
// pxNoMemory.
int32_t lzmaDecodeInit(LzmaDecoder* decoder, const CodedInput& input);

// Writes up to count decoded bytes to output and returns how many: count while the state stays
// `decoding`, fewer once the stream has ended, its bytes run out, or it is damaged; a stream that
// needs more than lzmaMemoryLimit is noMemory.
int32_t lzmaDecode(LzmaDecoder* decoder, uint8_t* output, int32_t count);

// Releases the library's state; a decoder never set up, or already ended, is left as it is.
void lzmaDecodeEnd(LzmaDecoder* decoder);

}  // namespace pxtif
