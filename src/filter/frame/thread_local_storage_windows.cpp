// The thread-local slot over the system's thread-local storage. Threads are given and relieved of
// their values by the loader's DllMain notifications, so no release function is needed here.
#include <windows.h>

#include "filter/frame/thread_local_storage.h"

static_assert(TLS_OUT_OF_INDEXES == pxtif::noThreadSlot);

namespace pxtif {

uint32_t reserveThreadSlot(SlotRelease /*releaseAtThreadExit*/) { return TlsAlloc(); }

void setThreadSlot(uint32_t slot, void* value) { TlsSetValue(slot, value); }

void* threadSlotValue(uint32_t slot) { return TlsGetValue(slot); }

void releaseThreadSlot(uint32_t slot) { TlsFree(slot); }

}  // namespace pxtif
