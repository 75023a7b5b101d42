// The few file primitives the kernel's file services need from the platform, each a thin wrapper
// of one system call: POSIX descriptors in platform_files_posix.cpp, the Windows C library's in
// platform_files_windows.cpp (always binary: text mode would turn CR LF pairs of TIFF data into
// LF). Positions are 64-bit; the services above keep them inside the signed 32-bit range.
#pragma once

#include <cstdint>

namespace pxkrn {

enum class SeekFrom { start, current, end };

// A descriptor, or -1. Opens for reading and writing when writes is set, else read only; creates
// the file (with the kernel's permission bits mode) when create is set. Never truncates.
int platformOpen(const char* fileName, bool writes, bool create, int32_t mode);
// The file's size, or -1 when it is a directory or cannot be told.
int64_t platformFileSize(int descriptor);
bool platformTruncate(int descriptor);
bool platformClose(int descriptor);
// Bytes moved by one transfer of at most count bytes: 0 at the end of the file, -1 on an error
// (a transfer the system interrupted is retried inside).
int64_t platformRead(int descriptor, void* buffer, int32_t count);
int64_t platformWrite(int descriptor, const void* buffer, int32_t count);
// The new position, or -1 (the position is then unchanged).
int64_t platformSeek(int descriptor, int64_t offset, SeekFrom origin);

}  // namespace pxkrn
