// Test facilities of the imaging kernel: a fault plan that makes chosen calls fail or come short,
// and an account of live blocks and open handles. Only tests include this header; product code
// never does. On Windows these are exported by PXKRN60N.dll at ordinals 300 to 308 (see
// cmake/exports.cmake), by ordinal only.
#pragma once

#include <cstdint>

#include "pxtif/kernel.h"

// allocEx is the per-thread context's allocation: a plan meets it only when a test names it.
enum class KrnCall : int32_t { alloc = 0, read, write, seek, open, allocEx, count };

// The n-th call (counted from 1 after krnTestReset) of the kind fails; with fromThenOn every later
// call of the kind fails too. A failing alloc or allocEx gives null, open -1, seek -1, read and write -1.
PXTIF_KERNEL_API void PXTIF_CALL krnTestFailCall(KrnCall kind, int32_t nth, bool fromThenOn);
// The n-th read or write (and every later one with fromThenOn) moves at most maxBytes bytes.
PXTIF_KERNEL_API void PXTIF_CALL krnTestShortTransfer(KrnCall kind, int32_t nth, int32_t maxBytes, bool fromThenOn);
// Clears the fault plan and the call counters; the account of live blocks and handles stays.
PXTIF_KERNEL_API void PXTIF_CALL krnTestReset();
// Calls of the kind made since the last reset, on any thread.
PXTIF_KERNEL_API int32_t PXTIF_CALL krnTestCallCount(KrnCall kind);

struct KrnAccount {
    int64_t liveBlocks;       // blocks from krnAlloc not yet freed
    int64_t openHandles;      // handles from krnOpen not yet closed
    int64_t badCloses;        // krnClose of a handle that was not open (a double close included)
    int64_t paletteUpdates;   // krnUpdatePalette calls
    int64_t bitmapInits;      // krnInitBitmap calls
    int64_t liveBytes;        // bytes held by the live blocks (as the heap rounds them)
    int64_t peakBytes;        // the most liveBytes has been since the last krnTestResetPeak
    // Per-thread records from krnAllocEx not yet freed. Counted apart, because on Windows every
    // thread the process starts gets one at thread attach, the system's own threads included.
    int64_t liveThreadContexts;
};
// Copies the account into *account (a record is not returned by value, so that the call is the
// same on every platform's conventions).
PXTIF_KERNEL_API void PXTIF_CALL krnTestReadAccount(KrnAccount* account);
inline KrnAccount krnTestAccount() {
    KrnAccount account{};
    krnTestReadAccount(&account);
    return account;
}
// Starts a new peak: peakBytes becomes the bytes held now.
PXTIF_KERNEL_API void PXTIF_CALL krnTestResetPeak();

// Memory files: from this call on, krnOpen of exactly this name opens these bytes (a copy; an
// earlier memory file of the name is replaced) instead of a file on disk, and krnRead, krnWrite,
// krnSeek and krnClose serve the handle as they serve a file, under the same fault plan and account.
// Writes grow the file; a truncating open empties it.
PXTIF_KERNEL_API void PXTIF_CALL krnTestMemoryFile(const char* name, const void* bytes, int32_t size);
// The memory file's size, or -1 when there is none of that name; copies up to size bytes into buffer.
PXTIF_KERNEL_API int32_t PXTIF_CALL krnTestMemoryFileBytes(const char* name, void* buffer, int32_t size);
// Forgets the memory file; handles still open on it go on serving the bytes they opened.
PXTIF_KERNEL_API void PXTIF_CALL krnTestDropMemoryFile(const char* name);
