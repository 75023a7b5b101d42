// The POSIX stand-ins for the loader's notifications: the thread-local slot over a pthread key,
// whose destructor stands for thread detach, and the shared library's load and unload hooks, which
// stand for process attach and detach. They live together so that a program linking the filter
// statically gets the hooks too.
#include <pthread.h>

#include "compiler.h"
#include "frame/thread_local_storage.h"
#include "pxtif/filter.h"

static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a key must fit in a slot index");

namespace pxtif {

uint32_t reserveThreadSlot(SlotRelease releaseAtThreadExit) {
    pthread_key_t key;
    if (pthread_key_create(&key, releaseAtThreadExit) != 0) return noThreadSlot;
    return static_cast<uint32_t>(key);
}

void setThreadSlot(uint32_t slot, void* value) { pthread_setspecific(static_cast<pthread_key_t>(slot), value); }

void* threadSlotValue(uint32_t slot) { return pthread_getspecific(static_cast<pthread_key_t>(slot)); }

void releaseThreadSlot(uint32_t slot) { pthread_key_delete(static_cast<pthread_key_t>(slot)); }

}  // namespace pxtif

PXCOMMON_RUNS_AT_LOAD static void moduleLoaded() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
PXCOMMON_RUNS_AT_UNLOAD static void moduleUnloaded() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
