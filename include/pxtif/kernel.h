/* The imaging kernel's services (PXKRN60N): file access, memory and bitmap set-up. Every file
 * access and every memory block of the filter and the fax library goes through these ten
 * operations. Handles, offsets and sizes are signed 32-bit; a value that does not fit is a
 * failure, never a wrap-around. Every operation may be called from any thread at once.
 *
 * On Windows the library is PXKRN60N.dll and exports, by ordinal only: krnInitBitmap 146,
 * krnUpdatePalette 183, krnAlloc 203, krnAllocEx 204, krnFree 208, krnClose 217, krnOpen 218,
 * krnRead 219, krnSeek 220, krnWrite 221 (the test facilities of testing/kernel_testing.h from 300
 * on). All are PXTIF_CALL. */
#ifndef PXTIF_KERNEL_H
#define PXTIF_KERNEL_H

#include "pxtif/host_bitmap.h"
#include "pxtif/platform.h"

#if defined(PXTIF_BUILDING_KERNEL)
#define PXTIF_KERNEL_API PXTIF_EXPORTED
#else
#define PXTIF_KERNEL_API PXTIF_EXTERN_C
#endif

PXTIF_BEGIN_C

/* krnOpen flag bits; none of read-write, append, create and truncate means read-only. */
static const int32_t krnBinary = 0x8000;
static const int32_t krnReadWrite = 0x0002;
static const int32_t krnAppend = 0x0008; /* writes still land at the current position */
static const int32_t krnCreate = 0x0100;
static const int32_t krnTruncate = 0x0200;
/* krnOpen permission bits of a created file. */
static const int32_t krnModeRead = 0x100;
static const int32_t krnModeWrite = 0x80;

/* The three ways the filter opens files. */
static const int32_t krnOpenForReading = 0x8000;   /* krnBinary */
static const int32_t krnOpenForAppending = 0x800A; /* krnBinary | krnAppend | krnReadWrite */
static const int32_t krnOpenForCreating = 0x8302;  /* krnBinary | krnTruncate | krnCreate | krnReadWrite */

/* krnSeek origins. */
static const int32_t krnSeekSet = 0;
static const int32_t krnSeekCurrent = 1;
static const int32_t krnSeekEnd = 2;

/* krnOpen's answer for a file that exists but lies beyond what signed 32-bit offsets can name; it
 * is left as it was, even when truncation was asked for. */
static const int32_t krnFileTooLarge = -2;

/* Opens fileName (zero-terminated; the caller keeps it). Handle >= 0, or negative on failure (-1,
 * or krnFileTooLarge). Files are always binary. The handle is closed with krnClose. */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnOpen(const char* fileName, int32_t flags, int32_t mode);
/* 0, or -1 for a handle that is not open. */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnClose(int32_t handle);
/* Bytes delivered into the caller's buffer: the count, fewer at the end of the file, 0 or negative
 * when nothing was read. */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnRead(int32_t handle, void* buffer, int32_t count);
/* Bytes written at the current position (also on a handle opened with krnAppend). */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnWrite(int32_t handle, const void* buffer, int32_t count);
/* New position from the start, or -1 (the position is then unchanged). */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin);
/* A block of size bytes that the caller owns and releases with krnFree, or null. */
PXTIF_KERNEL_API void* PXTIF_CALL krnAlloc(int32_t size);
/* The same for a per-thread record (flags 1); counted apart in the test account. */
PXTIF_KERNEL_API void* PXTIF_CALL krnAllocEx(int32_t size, int32_t flags);
/* Releases a block from either allocator; null is accepted. */
PXTIF_KERNEL_API void PXTIF_CALL krnFree(void* block);
/* Sets the bitmap's width, height, bitsPerPixel and bytesPerLine (rows padded to 4 bytes). */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnInitBitmap(HostBitmap* bitmap, int32_t width, int32_t height,
                                                  int32_t bitsPerPixel);
/* Tells the kernel that the bitmap's palette changed. */
PXTIF_KERNEL_API int32_t PXTIF_CALL krnUpdatePalette(HostBitmap* bitmap);

PXTIF_END_C

#endif
