// The TIFF filter's public interface: the request records the host fills, the host callbacks, and the
// four filter exports. Every record is a plain struct whose byte layout on a 32-bit target is the
// layout the host expects; the static_asserts at the end prove it on every 32-bit build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxtif/platform.h"

#if defined(PXTIF_BUILDING_FILTER)
#define PXTIF_FILTER_API extern "C" __attribute__((visibility("default")))
#else
#define PXTIF_FILTER_API extern "C"
#endif

// Results shared by all exports (1 is success; fltComment returns a length instead).
enum PxResult : int32_t {
    pxOk = 1,
    pxNotFound = 0,
    pxNoMemory = -1,
    pxSeekFailed = -4,
    pxShortWrite = -5,
    pxShortRead = -7,
    pxNoFileName = -8,
    pxBadHeader = -9,
    pxCannotOpen = -10,
    pxBadCommentKind = -13,
    pxCannotCreate = -14,
    pxUnsupportedCompression = -15,
    pxUnsupportedDepth = -27,
    pxBadDimensions = -28,  // fltSave: a width or height of 0, negative, or too large to store
    pxUnsupportedSampleFormat = -29,  // fltLoad: the samples are signed integers or floating point
    pxUnsupportedSamples = -30,       // fltLoad: the samples of a pixel (grey with alpha, ...) have no host form
    pxUnsupportedColourSpace = -31,   // fltLoad: a PhotometricInterpretation the filter does not convert
    pxLzwStringTooLong = -77,
};

constexpr int32_t tiffFormatCode = 3;

// ---------------------------------------------------------------------------------------------------
// HostBitmap: the host's bitmap description. The host owns it and keeps its own fields in the gaps.

constexpr uint32_t keepGeometry = 0x1;    // the bitmap is already set up: krnInitBitmap is not called
constexpr uint32_t greyRamp = 0x100;      // the load made up a grey or black-and-white palette
constexpr uint32_t paletteValid = 0x800;  // the load filled the palette

struct HostBitmap {
    uint8_t hostHead[40];
    int32_t formatCode;
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t bytesPerLine;
    uint32_t hostAfterBytesPerLine[2];
    uint32_t clearedWordA;
    uint32_t clearedWordB;
    uint32_t flags;
    int32_t colorCount;
    BITMAPINFOHEADER bitmapInfo;
    RGBQUAD palette[256];
    uint8_t hostAfterPalette[24];
    uint32_t viewPerspective;
    uint32_t lowDepth;
    uint8_t hostAfterLowDepth[76];
    uint32_t xResolution;
    uint32_t yResolution;
    uint32_t grayResponseUnit;
};

// ---------------------------------------------------------------------------------------------------
// Loading

// Receives decoded rows: one row (rowCount 1) or a band of rows bytesPerLine apart. 1 goes on; any
// other value stops the load and becomes its result.
using RowCallback = int32_t (*)(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData);

struct LoadBlock {
    const char* fileName;
    HostBitmap* bitmap;
    RowCallback rowCallback;
    uintptr_t userData;
    uint32_t hostFields[4];
    int32_t pageNumber;
};

// ---------------------------------------------------------------------------------------------------
// Information query

struct ImageInfo {
    int32_t formatCode;
    uint32_t hostAfterFormatCode[4];
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    uint32_t hostAfterBitsPerPixel;
    uint32_t imageSize;
    char compressionName[20];
    uint32_t viewPerspective;
    uint32_t lowDepth;
    int32_t describedPage;
    uint32_t xResolution;
    uint32_t yResolution;
    uint32_t grayResponseUnit;
};

struct InfoBlock {
    uint32_t hostField;
    int32_t fileHandle;
    ImageInfo* info;
    uint32_t hostFields[4];
    int32_t pageNumber;
};

// ---------------------------------------------------------------------------------------------------
// Comment query

// Asked first for the file's format: 1 with formatCode set (3 for TIFF), anything else is the host's error.
using FormatQuery = int32_t (*)(const char* fileName, int32_t* formatCode);

struct CommentBlock {
    const char* fileName;
    int32_t kind;
    void* textBuffer;
    uint32_t textBufferSize;
    uint32_t hostFields[4];
    int32_t pageNumber;
    uint32_t hostTail[121];
    FormatQuery formatQuery;
};

constexpr int32_t commentKindCount = 10;

// ---------------------------------------------------------------------------------------------------
// Saving

// formatCode values of a SaveBlock; any other value saves uncompressed.
constexpr int32_t saveFormatLzw = 17;
constexpr int32_t saveFormatModifiedHuffman = 25;
constexpr int32_t saveFormatGroup3OneD = 27;
constexpr int32_t saveFormatGroup3TwoD = 28;
constexpr int32_t saveFormatGroup4 = 29;

constexpr uint32_t saveFlagAppend = 0x4;
constexpr uint32_t saveFlagSixteenBits = 0x1000;
constexpr uint32_t saveFlagTwentyFourFromTwentyFour = 0x400;

constexpr uint32_t saveOptionFillOrderReversed = 0x1;
constexpr uint32_t saveOptionNoSubfileType = 0x2;

// Ten texts (kinds 0 to 9, as in the comment query), then their lengths. A null text is absent.
struct CommentTable {
    const char* text[10];
    uint32_t length[10];
};

using PrepareCallback = int32_t (*)(HostBitmap* source, HostBitmap** workBitmap, int32_t bitsPerPixel,
                                    uint32_t* flags, uint8_t** rowBuffer, int32_t one, uintptr_t userData,
                                    uintptr_t userData2, uintptr_t* releaseToken);
using GetRowCallback = int32_t (*)(HostBitmap* source, HostBitmap* workBitmap, uint8_t* rowBuffer,
                                   int32_t rowIndex, int32_t rowCount, uint32_t flags, uintptr_t userData,
                                   uintptr_t userData2);
using ReleaseCallback = int32_t (*)(HostBitmap* source, HostBitmap** workBitmap, uint32_t* flags,
                                    uint8_t** rowBuffer, uintptr_t* releaseToken);

struct SaveBlock {
    const char* fileName;
    HostBitmap* bitmap;
    int32_t bitsPerPixel;
    int32_t formatCode;
    uint32_t flags;
    uintptr_t userData;
    uintptr_t userData2;
    uint32_t hostFields[3];
    uint32_t saveOptions;
    uint32_t hostField;
    int32_t pageNumber;
    uint32_t hostTail[122];
    PrepareCallback prepareCallback;
    ReleaseCallback releaseCallback;
    GetRowCallback getRowCallback;
    uint32_t hostFieldBeforeComments;
    CommentTable* comments;
};

// ---------------------------------------------------------------------------------------------------
// Exports

constexpr uint32_t DLL_PROCESS_DETACH = 0;
constexpr uint32_t DLL_PROCESS_ATTACH = 1;
constexpr uint32_t DLL_THREAD_ATTACH = 2;
constexpr uint32_t DLL_THREAD_DETACH = 3;

PXTIF_FILTER_API int32_t DllMain(void* module, uint32_t reason, void* reserved);
PXTIF_FILTER_API int32_t fltInfo(InfoBlock* request);
PXTIF_FILTER_API int32_t fltLoad(LoadBlock* request);
PXTIF_FILTER_API int32_t fltSave(SaveBlock* request);
PXTIF_FILTER_API int32_t fltComment(CommentBlock* request);

// ---------------------------------------------------------------------------------------------------
// The host's byte layout, proven on 32-bit builds.

#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(offsetof(HostBitmap, formatCode) == 40);
static_assert(offsetof(HostBitmap, width) == 44);
static_assert(offsetof(HostBitmap, bytesPerLine) == 56);
static_assert(offsetof(HostBitmap, clearedWordA) == 68);
static_assert(offsetof(HostBitmap, flags) == 76);
static_assert(offsetof(HostBitmap, colorCount) == 80);
static_assert(offsetof(HostBitmap, bitmapInfo) == 84);
static_assert(offsetof(HostBitmap, palette) == 124);
static_assert(offsetof(HostBitmap, viewPerspective) == 1172);
static_assert(offsetof(HostBitmap, lowDepth) == 1176);
static_assert(offsetof(HostBitmap, xResolution) == 1256);
static_assert(offsetof(HostBitmap, grayResponseUnit) == 1264);
static_assert(sizeof(HostBitmap) == 1268);

static_assert(offsetof(LoadBlock, userData) == 12);
static_assert(offsetof(LoadBlock, pageNumber) == 32);
static_assert(sizeof(LoadBlock) == 36);

static_assert(offsetof(ImageInfo, width) == 20);
static_assert(offsetof(ImageInfo, imageSize) == 36);
static_assert(offsetof(ImageInfo, compressionName) == 40);
static_assert(offsetof(ImageInfo, viewPerspective) == 60);
static_assert(offsetof(ImageInfo, describedPage) == 68);
static_assert(offsetof(ImageInfo, grayResponseUnit) == 80);
static_assert(sizeof(ImageInfo) == 84);

static_assert(offsetof(InfoBlock, fileHandle) == 4);
static_assert(offsetof(InfoBlock, info) == 8);
static_assert(offsetof(InfoBlock, pageNumber) == 28);

static_assert(offsetof(CommentBlock, textBufferSize) == 12);
static_assert(offsetof(CommentBlock, pageNumber) == 32);
static_assert(offsetof(CommentBlock, formatQuery) == 520);
static_assert(sizeof(CommentBlock) == 524);

static_assert(offsetof(SaveBlock, flags) == 16);
static_assert(offsetof(SaveBlock, userData2) == 24);
static_assert(offsetof(SaveBlock, saveOptions) == 40);
static_assert(offsetof(SaveBlock, pageNumber) == 48);
static_assert(offsetof(SaveBlock, prepareCallback) == 540);
static_assert(offsetof(SaveBlock, getRowCallback) == 548);
static_assert(offsetof(SaveBlock, comments) == 556);
static_assert(sizeof(SaveBlock) == 560);

static_assert(offsetof(CommentTable, length) == 40);
static_assert(sizeof(CommentTable) == 80);
#endif
