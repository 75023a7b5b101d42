// Module entry: one thread-local slot for the whole module, one stream context per thread. A thread
// that ran before the module was loaded (or, on POSIX, any thread: there is no thread attach) gets
// its context on first use; the thread-detach path releases it.
#include "filter/frame/stream_context.h"
#include "filter/frame/thread_local_storage.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

// The module's only module-wide variable: written at process attach, only read afterwards.
uint32_t contextSlot = pxtif::noThreadSlot;

void releaseAtThreadExit(void* context) { krnFree(context); }

int32_t giveThreadContext() {
    void* context = krnAllocEx(static_cast<int32_t>(sizeof(ThreadStreamContext)), 1);
    if (context == nullptr) return 0;
    pxtif::setThreadSlot(contextSlot, context);
    return 1;
}

}  // namespace

int32_t attachThreadContext(int32_t processToo) {
    if (processToo == 1) {
        contextSlot = pxtif::reserveThreadSlot(releaseAtThreadExit);
        if (contextSlot == pxtif::noThreadSlot) return 0;
    }
    return giveThreadContext();
}

void detachThreadContext(int32_t processToo) {
    if (contextSlot == pxtif::noThreadSlot) return;
    krnFree(pxtif::threadSlotValue(contextSlot));
    pxtif::setThreadSlot(contextSlot, nullptr);
    if (processToo == 1) {
        pxtif::releaseThreadSlot(contextSlot);
        contextSlot = pxtif::noThreadSlot;
    }
}

ThreadStreamContext* currentStreamContext() {
    if (contextSlot == pxtif::noThreadSlot) return nullptr;
    auto* context = static_cast<ThreadStreamContext*>(pxtif::threadSlotValue(contextSlot));
    if (context == nullptr && giveThreadContext() == 1) {
        context = static_cast<ThreadStreamContext*>(pxtif::threadSlotValue(contextSlot));
    }
    return context;
}

int32_t PXTIF_CALL DllMain(void* /*module*/, uint32_t reason, void* /*reserved*/) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: return attachThreadContext(1);
        case DLL_THREAD_ATTACH: return attachThreadContext(0);
        case DLL_THREAD_DETACH: detachThreadContext(0); return 1;
        case DLL_PROCESS_DETACH: detachThreadContext(1); return 1;
        default: return 1;
    }
}
