// Heap services. Every block is counted in the account so that tests can prove that each one is
// released exactly once.
#include <malloc.h>

#include <cstdlib>

#include "kernel/fault_plan.h"

namespace {

void* allocate(int32_t size) {
    // A zero-byte request still gets a distinct block, so that null always means "no memory".
    void* block = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
    if (block != nullptr) pxkrn::noteBlockAllocated(static_cast<int64_t>(malloc_usable_size(block)));
    return block;
}

}  // namespace

void* krnAlloc(int32_t size) {
    if (pxkrn::callFails(KrnCall::alloc) || size < 0) return nullptr;
    return allocate(size);
}

// The flag word only tells the kernel that the block is a per-thread record. Its calls are counted
// apart from krnAlloc's, so that a plan for the filter's own requests never meets it.
void* krnAllocEx(int32_t size, int32_t /*flags*/) {
    if (pxkrn::callFails(KrnCall::allocEx) || size < 0) return nullptr;
    return allocate(size);
}

void krnFree(void* block) {
    if (block == nullptr) return;
    pxkrn::noteBlockFreed(static_cast<int64_t>(malloc_usable_size(block)));
    std::free(block);
}
