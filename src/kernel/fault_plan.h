// The kernel's fault plan and account, shared by its file and memory services.
#pragma once

#include <cstdint>

#include "pxtif/testing/kernel_testing.h"

namespace pxkrn {

// Counts the call and tells whether the plan makes it fail.
bool callFails(KrnCall kind);
// The largest transfer the plan allows for this read or write (count when it sets no limit).
// Call after callFails, which counted the call.
int32_t transferLimit(KrnCall kind, int32_t count);

void noteBlockAllocated(int64_t bytes);
void noteBlockFreed(int64_t bytes);
void noteThreadContextAllocated();
void noteThreadContextFreed();
void noteHandleOpened(int32_t handle);
// False when the handle was not open.
bool noteHandleClosed(int32_t handle);
void notePaletteUpdate();
void noteBitmapInit();

}  // namespace pxkrn
