// How far a stream decoder (Deflate, Zstandard, LZMA) has come with a strip's coded bytes. A decode
// call writes fewer bytes than asked only once the state has left `decoding`; what the rows past that
// point become is the reader's rule, not the codec's.
#pragma once

#include <cstdint>

namespace pxtif {

enum class CodedStreamState : uint8_t {
    decoding,    // more bytes may come
    ended,       // the stream's own end was met
    inputEnded,  // the strip's bytes ran out before the stream's end
    damaged,     // the bytes are not a valid stream from here on
    noMemory,    // the codec could not get its working memory
};

}  // namespace pxtif
