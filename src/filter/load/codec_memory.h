// The working memory of the codec libraries comes from the kernel, as every block of the filter does:
// it is counted in the kernel's account and fails where the kernel's fault plan says.
#pragma once

#include <cstddef>

namespace pxtif {

// A kernel block of bytes (null when it is larger than a kernel block can be, or the heap is short).
void* codecAlloc(size_t bytes);
// count x size bytes, null when the product overflows.
void* codecAllocArray(size_t count, size_t size);
void codecFree(void* block);

}  // namespace pxtif
