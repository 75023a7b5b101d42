// The page data of a save, collected in one bounded block and written to the file a block at a
// time.
//
// The save ways produce their data a row at a time, often a few hundred bytes of it. Writing each
// row costs a krnWrite, and the kernel asks for the position on every write, so a bilevel page paid
// two system calls a row. Collected in a block, the same bytes reach the file in the same order in
// one write per block. The block is asked for before the file is touched; without it every put is
// written straight, as before.
#pragma once

#include <cstdint>

#include "kernel_guards.h"

namespace pxtif {

constexpr int32_t blockWriterBytes = 64 * 1024;

class BlockWriter {
public:
    // A block of blockBytes (0: none, every put written straight).
    explicit BlockWriter(int32_t blockBytes) {
        if (blockBytes > 0) block_.reset(krnAlloc(blockBytes));
        capacity_ = block_ ? blockBytes : 0;
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Where put and flush write: the file position, which nothing else may move between them.
    void attach(int32_t handle) { handle_ = handle; }

    // Appends count bytes, writing the block out whenever it fills. 1, or -5 once a write came
    // short (every later put and flush then gives -5 too and writes nothing).
    int32_t put(const void* bytes, int32_t count);

    // Writes what the block holds. 1 or -5. Call it before anything else writes to the file or
    // moves its position, and before the page is reported stored.
    int32_t flush();

private:
    pxcommon::KrnBlock block_;
    int32_t capacity_ = 0;
    int32_t handle_ = -1;
    int32_t held_ = 0;
    bool failed_ = false;
};

}  // namespace pxtif
