// Module entry: one thread-local slot for the whole module, one stream context per thread. POSIX has
// no thread-attach notification, so a thread's context is made on first use and released by the
// slot's thread-exit hook, which runs the thread-detach path.
#include "filter/frame/stream_context.h"
#include "filter/frame/thread_local_storage.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

// The module's only module-wide variable: written at process attach, only read afterwards.
uint32_t contextSlot = TLS_OUT_OF_INDEXES;

void releaseAtThreadExit(void* context) { krnFree(context); }

int32_t giveThreadContext() {
    void* context = krnAllocEx(static_cast<int32_t>(sizeof(ThreadStreamContext)), 1);
    if (context == nullptr) return 0;
    TlsSetValue(contextSlot, context);
    return 1;
}

}  // namespace

int32_t attachThreadContext(int32_t processToo) {
    if (processToo == 1) {
        contextSlot = TlsAlloc(releaseAtThreadExit);
        if (contextSlot == TLS_OUT_OF_INDEXES) return 0;
    }
    return giveThreadContext();
}

void detachThreadContext(int32_t processToo) {
    krnFree(TlsGetValue(contextSlot));
    TlsSetValue(contextSlot, nullptr);
    if (processToo == 1) {
        TlsFree(contextSlot);
        contextSlot = TLS_OUT_OF_INDEXES;
    }
}

ThreadStreamContext* currentStreamContext() {
    if (contextSlot == TLS_OUT_OF_INDEXES) return nullptr;
    auto* context = static_cast<ThreadStreamContext*>(TlsGetValue(contextSlot));
    if (context == nullptr && giveThreadContext() == 1) {
        context = static_cast<ThreadStreamContext*>(TlsGetValue(contextSlot));
    }
    return context;
}

int32_t DllMain(void* /*module*/, uint32_t reason, void* /*reserved*/) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: return attachThreadContext(1);
        case DLL_THREAD_ATTACH: return attachThreadContext(0);
        case DLL_THREAD_DETACH: detachThreadContext(0); return 1;
        case DLL_PROCESS_DETACH: detachThreadContext(1); return 1;
        default: return 1;
    }
}

// The shared library's load and unload stand for process attach and detach.
__attribute__((constructor)) static void moduleLoaded() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) static void moduleUnloaded() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
