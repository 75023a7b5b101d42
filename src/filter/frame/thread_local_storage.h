// A small thread-local-storage shim in the shape the module entry expects: one slot index per
// module, one pointer per thread. Over pthread keys; a slot's value is released when its thread
// ends, by the release function given at allocation.
#pragma once

#include <cstdint>

constexpr uint32_t TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;

using TlsRelease = void (*)(void* value);

// A slot index, or TLS_OUT_OF_INDEXES when the system has none free.
uint32_t TlsAlloc(TlsRelease releaseAtThreadExit = nullptr);
int32_t TlsSetValue(uint32_t slot, void* value);
void* TlsGetValue(uint32_t slot);
int32_t TlsFree(uint32_t slot);
