// The bytes an LZW decoder reads its codes from, or an encoder packs its codes into: the codec's
// only view of the page, so that neither needs the directory.
#pragma once

#include <cstdint>

namespace pxtif {

struct LzwCodeBuffer {
    uint32_t codeBytes = 0;         // decoding: bytes loaded; encoding: whole bytes packed so far
    uint8_t* codeBuffer = nullptr;
    uint32_t codeBufferLength = 0;  // the buffer's size
};

}  // namespace pxtif
