// The imaging kernel's services: file access, memory and bitmap set-up. Every file access and every
// memory block of the filter and the fax library goes through these ten operations. Handles, offsets
// and sizes are signed 32-bit; a value that does not fit is a failure, never a wrap-around.
#pragma once

#include <cstdint>

struct HostBitmap;

#if defined(PXTIF_BUILDING_KERNEL)
#define PXTIF_KERNEL_API extern "C" __attribute__((visibility("default")))
#else
#define PXTIF_KERNEL_API extern "C"
#endif

// krnOpen flag bits; none of read-write, append, create and truncate means read-only.
constexpr int32_t krnBinary = 0x8000;
constexpr int32_t krnReadWrite = 0x0002;
constexpr int32_t krnAppend = 0x0008;  // writes still land at the current position
constexpr int32_t krnCreate = 0x0100;
constexpr int32_t krnTruncate = 0x0200;
// krnOpen permission bits of a created file.
constexpr int32_t krnModeRead = 0x100;
constexpr int32_t krnModeWrite = 0x80;

constexpr int32_t krnOpenForReading = krnBinary;                                        // 0x8000
constexpr int32_t krnOpenForAppending = krnBinary | krnAppend | krnReadWrite;           // 0x800A
constexpr int32_t krnOpenForCreating = krnBinary | krnTruncate | krnCreate | krnReadWrite;  // 0x8302

constexpr int32_t krnSeekSet = 0;
constexpr int32_t krnSeekCurrent = 1;
constexpr int32_t krnSeekEnd = 2;

// krnOpen's answer for a file that exists but lies beyond what signed 32-bit offsets can name; it is
// left as it was, even when truncation was asked for.
constexpr int32_t krnFileTooLarge = -2;

// Handle >= 0, or negative on failure (-1, or krnFileTooLarge).
PXTIF_KERNEL_API int32_t krnOpen(const char* fileName, int32_t flags, int32_t mode);
PXTIF_KERNEL_API int32_t krnClose(int32_t handle);
// Bytes delivered: the count, fewer at the end of the file, 0 or negative when nothing was read.
PXTIF_KERNEL_API int32_t krnRead(int32_t handle, void* buffer, int32_t count);
// Bytes written at the current position.
PXTIF_KERNEL_API int32_t krnWrite(int32_t handle, const void* buffer, int32_t count);
// New position from the start, or -1.
PXTIF_KERNEL_API int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin);
PXTIF_KERNEL_API void* krnAlloc(int32_t size);
PXTIF_KERNEL_API void* krnAllocEx(int32_t size, int32_t flags);
PXTIF_KERNEL_API void krnFree(void* block);
// Sets width, height, bitsPerPixel and bytesPerLine (rows padded to 4 bytes).
PXTIF_KERNEL_API int32_t krnInitBitmap(HostBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel);
PXTIF_KERNEL_API int32_t krnUpdatePalette(HostBitmap* bitmap);
