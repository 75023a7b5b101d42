// Guards for kernel resources: a block from krnAlloc is freed, a handle from krnOpen closed, exactly
// once on every way out. release() hands ownership back to the caller.
#pragma once

#include <cstdint>

#include "pxtif/kernel.h"

namespace pxcommon {

class KrnBlock {
public:
    KrnBlock() = default;
    explicit KrnBlock(int32_t size) : block_(krnAlloc(size)) {}
    ~KrnBlock() { krnFree(block_); }
    KrnBlock(const KrnBlock&) = delete;
    KrnBlock& operator=(const KrnBlock&) = delete;

    template <typename T = uint8_t>
    T* get() const { return static_cast<T*>(block_); }
    explicit operator bool() const { return block_ != nullptr; }
    void* release() {
        void* block = block_;
        block_ = nullptr;
        return block;
    }
    void reset(void* block = nullptr) {
        krnFree(block_);
        block_ = block;
    }

private:
    void* block_ = nullptr;
};

// A block of largest bytes, or, when the heap cannot give it, of half as many and so on while the
// size stays at least smallest; a working buffer that streams its data needs no particular size.
// *size is the size of the block, or the last size tried when none could be had (null then).
inline void* allocateHalving(int32_t largest, int32_t smallest, int32_t* size) {
    for (int32_t tried = largest; tried >= smallest; tried /= 2) {
        *size = tried;
        if (void* block = krnAlloc(tried)) return block;
    }
    return nullptr;
}

class KrnFile {
public:
    KrnFile() = default;
    KrnFile(const char* fileName, int32_t flags, int32_t mode) : handle_(krnOpen(fileName, flags, mode)) {}
    explicit KrnFile(int32_t handle) : handle_(handle) {}  // takes over a handle opened elsewhere
    ~KrnFile() { close(); }
    KrnFile(const KrnFile&) = delete;
    KrnFile& operator=(const KrnFile&) = delete;

    int32_t handle() const { return handle_; }
    bool isOpen() const { return handle_ >= 0; }
    void close() {
        if (handle_ >= 0) krnClose(handle_);
        handle_ = -1;
    }
    int32_t release() {
        const int32_t handle = handle_;
        handle_ = -1;
        return handle;
    }

private:
    int32_t handle_ = -1;
};

}  // namespace pxcommon
