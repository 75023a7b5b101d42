// The Zstandard decoder of compression 50000: decodes the frames of one strip or tile in pieces of
// any size, reading the strip's next span from its feed when one is used up.
#pragma once

#include <cstdint>

#include "load/coded_input.h"
#include "load/coded_stream_state.h"

struct ZSTD_DCtx_s;

namespace pxtif {

// The largest window a strip may ask for: 32 MiB serves every level up to 20 (libtiff's default,
// 9, uses 8 MiB at most); a frame that needs more is refused instead of reserving up to 2 GiB.
constexpr int zstdLargestWindowLog = 25;

struct ZstdDecoder {
    ZSTD_DCtx_s* context = nullptr;
    CodedInput input;
    CodedStreamState state = CodedStreamState::decoding;
    bool frameDone = false;  // the last frame decoded so far is complete: the strip may end here
};

// Sets the decoder up on a strip's coded input; its working memory comes from the kernel. pxOk, or
// pxNoMemory.
int32_t zstdDecodeInit(ZstdDecoder* decoder, const CodedInput& input);

// Writes up to count decoded bytes to output and returns how many: count while the state stays
// `decoding`, fewer once the strip's frames have ended, its bytes run out, or it is damaged. A frame
// whose window is larger than zstdLargestWindowLog allows is damaged.
int32_t zstdDecode(ZstdDecoder* decoder, uint8_t* output, int32_t count);

// Releases the library's state; a decoder never set up, or already ended, is left as it is.
void zstdDecodeEnd(ZstdDecoder* decoder);

}  // namespace pxtif
