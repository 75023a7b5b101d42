/*
 * Fits size_t requests to the kernel's int32_t sizes; array requests go through codecAlloc too.
 */
#include "load/codec_memory.h"

#include <cstdint>

#include "pxtif/kernel.h"

namespace pxtif {

void* codecAlloc(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > static_cast<size_t>(INT32_MAX)) return nullptr;
    return krnAlloc(static_cast<int32_t>(bytes));
}

void* codecAllocArray(size_t count, size_t size) {
    // Division finds the overflow before the product can wrap; a zero size ends as one byte.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return codecAlloc(count * size);
}

void codecFree(void* block) { krnFree(block); }

}  // namespace pxtif
