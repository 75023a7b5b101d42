// Each thread's stream context: the open file and I/O buffer that a codec shares with the driver that
// set it up, the Modified Huffman decoder's drawing position, and the T4Options value of a fax save.
#pragma once

#include <cstdint>

namespace pxtif {

struct ThreadStreamContext {
    int32_t fileHandle;
    uint8_t* buffer;
    int32_t bufferSize;
    int32_t bytesLeft;
    int32_t stripMode;  // 1: refill buffer from fileHandle when it runs dry; else strips lie whole in memory
    int32_t runLength;
    int32_t outBitOffset;
    uint8_t* outBytePointer;
    uint32_t pendingT4Options;
};

#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(ThreadStreamContext) == 36, "nine 32-bit words");
#endif

// The calling thread's context. A thread that was running before the module attached gets its
// context here on first use; null only when no memory is left for it.
ThreadStreamContext* currentStreamContext();

// Module entry steps, also called by the load and unload hooks.
int32_t attachThreadContext(int32_t processToo);
void detachThreadContext(int32_t processToo);

}  // namespace pxtif
