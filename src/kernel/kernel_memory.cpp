// Heap services. Every block carries a small header with its size and kind, so that the account
// can count bytes without asking the C library (which has no portable way to tell a block's size)
// and can keep the per-thread records apart from the filter's own blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fault_plan.h"

namespace {

enum class BlockKind : uint32_t { block = 0x4B424C4B, threadContext = 0x4B435458 };

// 16 bytes keep the caller's block aligned as malloc aligns.
struct alignas(16) BlockHeader {
    BlockKind kind;
    int64_t size;
};
static_assert(sizeof(BlockHeader) == 16);

void* allocate(int32_t size, BlockKind kind) {
    // A zero-byte request still gets a distinct block, so that null always means "no memory".
    const size_t bytes = sizeof(BlockHeader) + static_cast<size_t>(size > 0 ? size : 1);
    auto* header = static_cast<BlockHeader*>(std::malloc(bytes));
    if (header == nullptr) return nullptr;
    header->kind = kind;
    header->size = static_cast<int64_t>(bytes);
    if (kind == BlockKind::threadContext) {
        pxkrn::noteThreadContextAllocated();
    } else {
        pxkrn::noteBlockAllocated(header->size);
    }
    return header + 1;
}

}  // namespace

void* PXTIF_CALL krnAlloc(int32_t size) {
    if (pxkrn::callFails(KrnCall::alloc) || size < 0) return nullptr;
    return allocate(size, BlockKind::block);
}

// The flag word only tells the kernel that the block is a per-thread record. Its calls are counted
// apart from krnAlloc's, so that a plan for the filter's own requests never meets it.
void* PXTIF_CALL krnAllocEx(int32_t size, int32_t /*flags*/) {
    if (pxkrn::callFails(KrnCall::allocEx) || size < 0) return nullptr;
    return allocate(size, BlockKind::threadContext);
}

void PXTIF_CALL krnFree(void* block) {
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->kind == BlockKind::threadContext) {
        pxkrn::noteThreadContextFreed();
    } else {
        pxkrn::noteBlockFreed(header->size);
    }
    std::free(header);
}
