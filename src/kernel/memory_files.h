// Files the kernel serves from memory for tests and fuzz targets (see krnTestMemoryFile). The file
// services hand an operation over with one call at their top: a memory file's name to memoryOpen,
// a memory handle to the other operations.
#pragma once

#include <cstdint>

namespace pxkrn {

// Memory handles lie above every descriptor the system hands out.
constexpr int32_t firstMemoryHandle = 0x40000000;

inline bool isMemoryHandle(int32_t handle) { return handle >= firstMemoryHandle; }

// True when fileName names a memory file; *handle is then krnOpen's answer.
bool memoryOpen(const char* fileName, int32_t flags, int32_t* handle);
int32_t memoryClose(int32_t handle);
int32_t memoryRead(int32_t handle, void* buffer, int32_t count);
int32_t memoryWrite(int32_t handle, const void* buffer, int32_t count);
int32_t memorySeek(int32_t handle, int32_t offset, int32_t origin);

}  // namespace pxkrn
