// The module's one thread-local slot: one pointer per thread. On Windows this is the system's
// thread-local storage (TlsAlloc, TlsSetValue, TlsGetValue, TlsFree); elsewhere a stand-in over
// pthread keys. CMake picks the file.
#pragma once

#include <cstdint>

namespace pxtif {

// What TlsAlloc answers when the system has no free slot.
constexpr uint32_t noThreadSlot = 0xFFFFFFFFu;

using SlotRelease = void (*)(void* value);

// A slot index, or noThreadSlot. Where the system sends no thread-detach notification (POSIX),
// releaseAtThreadExit is run with a thread's non-null value when the thread ends; on Windows the
// loader's thread detach does that work and the function is not used.
uint32_t reserveThreadSlot(SlotRelease releaseAtThreadExit);
void setThreadSlot(uint32_t slot, void* value);
void* threadSlotValue(uint32_t slot);
void releaseThreadSlot(uint32_t slot);

}  // namespace pxtif
