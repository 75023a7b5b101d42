// The fax codec library: CCITT Group 3 (ITU-T T.4, one- and two-dimensional) and Group 4 (ITU-T T.6)
// decoding of a page's strips into host rows, and coding of host rows into one strip.
#pragma once

#include <cstdint>

#include "pxtif/filter.h"

#if defined(PXTIF_BUILDING_FAX)
#define PXTIF_FAX_API extern "C" __attribute__((visibility("default")))
#else
#define PXTIF_FAX_API extern "C"
#endif

// faxMode values, shared by faxLoad and faxSave.
constexpr int32_t faxModeGroup3OneD = 66;  // T.4 one-dimensional (Modified Huffman with EOLs)
constexpr int32_t faxModeGroup3TwoD = 67;  // T.4 two-dimensional (Modified READ, EOL + tag bit)
constexpr int32_t faxModeGroup4 = 68;      // T.6 (Modified Modified READ)

// faxOptions bits of FaxPageInfo.
constexpr uint32_t faxTopDownRows = 0x1;
constexpr uint32_t faxNotWhiteIsZero = 0x4;
constexpr uint32_t faxReversedBits = 0x8;

struct FaxPageInfo {
    int32_t faxMode;
    int32_t width;
    int32_t height;
    int32_t one;
    uint32_t horizontalResolution;
    uint32_t verticalResolution;
    int32_t zero;
    uint32_t faxOptions;
};

struct FaxStripInfo {
    int32_t rowWidth;
    int32_t rowsPerStrip;
    const uint32_t* stripOffsets;     // ended by a 0 entry
    const uint32_t* stripByteCounts;  // ended by a 0 entry
};

// Decodes the page's strips from the open file and hands its rows to rowCallback.
PXTIF_FAX_API int32_t faxLoad(LoadBlock* request, int32_t fileHandle, const FaxPageInfo* page,
                              const FaxStripInfo* strips, HostBitmap* bitmap, RowCallback rowCallback,
                              int32_t one, uintptr_t userData);

// Codes the source bitmap's rows (obtained through the SaveBlock's callbacks) as one strip at the
// current file position and stores the number of bytes written in *byteCount.
PXTIF_FAX_API int32_t faxSave(SaveBlock* request, int32_t fileHandle, HostBitmap* source, int32_t one,
                              int32_t faxMode, uint32_t flags, uintptr_t userData, uintptr_t userData2,
                              uint32_t* byteCount, uint32_t fillOrderReversed, int32_t zeroA, int32_t zeroB);

#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(FaxPageInfo) == 32);
static_assert(sizeof(FaxStripInfo) == 16);
#endif
