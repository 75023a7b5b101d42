// A test program that links the filter statically is not a DLL the loader attaches. On Windows it
// forwards the loader's notifications to the filter's entry itself, through a TLS callback of the
// program (called, as a DLL's entry is, at process and thread attach and detach), so that static
// test programs see exactly what a host of the DLL sees. Linked into such programs only.
#include <windows.h>

#include "pxtif/filter.h"

namespace {

void NTAPI forwardToModuleEntry(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    DllMain(nullptr, static_cast<uint32_t>(reason), nullptr);
}

}  // namespace

// The C run-time calls every callback placed between .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK pxtifStaticModuleEntry =
    forwardToModuleEntry;
