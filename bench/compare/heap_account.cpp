// The replacement allocator forwards to glibc's own entry points and counts each block by its
// usable size, the bytes it really takes from the heap.
#include "compare/heap_account.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Constant-initialised, so the counters are ready before constructors of other globals start to
// allocate.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> bytesAtReset{0};

void noteAllocated(void* block) {
    if (block == nullptr) return;
    // fetch_add returns the total before the addition, so the size is added again to get the total
    // that includes this block.
    const int64_t now = liveBytes.fetch_add(int64_t(malloc_usable_size(block)), std::memory_order_relaxed) +
                        int64_t(malloc_usable_size(block));
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Must run before the block is released, because the size is read from the block itself.
void noteFreed(void* block) {
    if (block != nullptr) liveBytes.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

#define COMPARE_EXPORT extern "C" __attribute__((visibility("default")))

COMPARE_EXPORT void* malloc(size_t size) noexcept {
    void* block = __libc_malloc(size);
    noteAllocated(block);
    return block;
}

COMPARE_EXPORT void* calloc(size_t count, size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    noteAllocated(block);
    return block;
}

COMPARE_EXPORT void* realloc(void* block, size_t size) noexcept {
    // The old size is taken off first, as the block may be gone afterwards. With size 0 glibc
    // frees the block and returns null, so nothing is added back.
    noteFreed(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block.
    noteAllocated(moved != nullptr || size == 0 ? moved : block);
    return moved;
}

COMPARE_EXPORT void free(void* block) noexcept {
    noteFreed(block);
    __libc_free(block);
}

COMPARE_EXPORT void* memalign(size_t alignment, size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    noteAllocated(block);
    return block;
}

COMPARE_EXPORT void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

COMPARE_EXPORT int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    void* block = memalign(alignment, size);
    // The error is the return value, and *result stays untouched on failure.
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

namespace compare {

// liveBytes is left alone, since blocks held now will still be subtracted when they are freed.
void resetHeapPeak() {
    const int64_t now = liveBytes.load(std::memory_order_relaxed);
    bytesAtReset.store(now, std::memory_order_relaxed);
    peakBytes.store(now, std::memory_order_relaxed);
}

int64_t heapPeakGrowth() {
    return peakBytes.load(std::memory_order_relaxed) - bytesAtReset.load(std::memory_order_relaxed);
}

}  // namespace compare
