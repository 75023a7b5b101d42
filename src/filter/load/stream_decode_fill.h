// What the stream readers make of a decoder's short answer: the bytes past the strip's data are
// zeros, as they are in the LZW reader, and only memory running short fails the load.
#pragma once

#include <cstdint>
#include <cstring>

#include "load/coded_stream_state.h"
#include "pxtif/filter.h"

namespace pxtif {

inline int32_t zeroFillPastData(CodedStreamState state, uint8_t* output, int32_t written, int32_t count) {
    if (written < count) std::memset(output + written, 0, static_cast<size_t>(count - written));
    return state == CodedStreamState::noMemory ? pxNoMemory : pxOk;
}

inline bool dataEnded(CodedStreamState state) { return state != CodedStreamState::decoding; }

}  // namespace pxtif
