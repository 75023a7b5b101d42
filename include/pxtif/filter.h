/* The TIFF filter's public interface: the request records a host fills, the host callbacks, and the
 * four exports. This header is the host's whole contract with PXTIF60N.
 *
 * Every export takes one request record, runs to completion on the calling thread and returns a
 * signed 32-bit result. Several threads may call exports at once, each on its own files; nothing
 * of a call outlives it but what it wrote into the host's records, handed to the host's callbacks,
 * or wrote to the file. The records belong to the host; the filter reads and writes the fields
 * named below in place and never keeps a pointer to them after the call.
 *
 * Every record is a plain struct whose byte layout on a 32-bit target is the layout the toolkit's
 * hosts use; the checks at the end prove it on every 32-bit build. Fields named host... are the
 * host's own and are neither read nor written. All functions and callbacks are PXTIF_CALL
 * (__stdcall on 32-bit Windows, see platform.h).
 *
 * On Windows the module is PXTIF60N.dll and exports, by ordinal only: DllMain 1, fltInfo 100,
 * fltLoad 101, fltSave 102, fltComment 103. */
#ifndef PXTIF_FILTER_H
#define PXTIF_FILTER_H

#include "pxtif/host_bitmap.h"
#include "pxtif/platform.h"

#if defined(PXTIF_BUILDING_FILTER)
#define PXTIF_FILTER_API PXTIF_EXPORTED
#else
#define PXTIF_FILTER_API PXTIF_EXTERN_C
#endif

PXTIF_BEGIN_C

/* Results shared by all exports. 1 is success (fltComment returns a text's length instead); a host
 * callback's result other than 1 (or, for prepareCallback, below 1) and a fax library result other
 * than 1 are passed back unchanged. */
enum PxResult {
    pxOk = 1,
    pxNotFound = 0,                /* fltInfo: header or first directory unreadable, or a compression without a name; fltComment: no such text */
    pxNoMemory = -1,               /* a kernel allocation failed */
    pxSeekFailed = -4,             /* a seek or position query failed */
    pxShortWrite = -5,             /* a write came short */
    pxShortRead = -7,              /* a read came short */
    pxNoFileName = -8,             /* the request names no file */
    pxBadHeader = -9,              /* the header or first directory cannot be read, or the page's strips cannot be */
    pxCannotOpen = -10,            /* the file cannot be opened for reading */
    pxBadCommentKind = -13,        /* the comment kind is not 0 to 9 */
    pxCannotCreate = -14,          /* the file cannot be created, or reopened for writing */
    pxUnsupportedCompression = -15,/* the page's compression (or its layout for it) is not one the filter reads */
    pxUnsupportedDepth = -27,      /* the bits per pixel are not supported, or do not suit the requested format */
    pxBadDimensions = -28,         /* fltSave: a width or height of 0, negative, or too large to store */
    pxUnsupportedSampleFormat = -29, /* fltLoad: the samples are signed integers or floating point */
    pxUnsupportedSamples = -30,    /* fltLoad: the samples of a pixel (grey with alpha, ...) have no host form */
    pxUnsupportedColourSpace = -31,/* fltLoad: a PhotometricInterpretation the filter does not convert */
    pxLzwStringTooLong = -77       /* kept for hosts that test for it; the decoder no longer gives it */
};
typedef enum PxResult PxResult;

/* HostBitmap.formatCode and the formatCode a FormatQuery reports for a TIFF file. */
static const int32_t tiffFormatCode = 3;

/* ------------------------------------------------------------------------------------------------
 * Loading */

/* Receives decoded rows: one row (rowCount 1, the row as decoded) or a band of rowCount rows
 * bytesPerLine apart. The rows belong to the filter and are valid only during the call. 1 goes on;
 * any other value stops the load at once and becomes fltLoad's result. */
typedef int32_t(PXTIF_CALL* RowCallback)(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData);

typedef struct LoadBlock {
    const char* fileName;     /* read: the TIFF file; must not be null */
    HostBitmap* bitmap;       /* read and written: see fltLoad */
    RowCallback rowCallback;  /* called with the decoded rows */
    uintptr_t userData;       /* handed back unchanged with every rowCallback call */
    uint32_t hostFields[4];
    int32_t pageNumber;       /* read: page counted from 1; 1 or less is the first, past the last is the last */
} LoadBlock;

/* ------------------------------------------------------------------------------------------------
 * Information query */

typedef struct ImageInfo {
    int32_t formatCode;       /* written: 3 */
    uint32_t hostAfterFormatCode[4];
    int32_t width;            /* written */
    int32_t height;           /* written */
    int32_t bitsPerPixel;     /* written: the page's bits per pixel (sum of its samples) */
    uint32_t hostAfterBitsPerPixel;
    uint32_t imageSize;       /* written: bytes of the decoded page, rows padded to 4 bytes */
    char compressionName[20]; /* written: zero-terminated name of the compression */
    uint32_t viewPerspective; /* written: 0 top row first, 2 stored bottom-up */
    uint32_t lowDepth;        /* written: 1 when bitsPerPixel is 16 or less */
    int32_t describedPage;    /* written: the page described, counted from 1 */
    uint32_t xResolution;     /* written: whole dots per inch */
    uint32_t yResolution;
    uint32_t grayResponseUnit;
} ImageInfo;

typedef struct InfoBlock {
    uint32_t hostField;
    int32_t fileHandle;       /* read: a kernel handle the host opened (krnOpen); left open */
    ImageInfo* info;          /* written: see ImageInfo */
    uint32_t hostFields[4];
    int32_t pageNumber;       /* read: as in LoadBlock */
} InfoBlock;

/* ------------------------------------------------------------------------------------------------
 * Comment query */

/* Asked first for the file's format: 1 with *formatCode set (3 for TIFF); anything else is the
 * host's error and is returned by fltComment. */
typedef int32_t(PXTIF_CALL* FormatQuery)(const char* fileName, int32_t* formatCode);

typedef struct CommentBlock {
    const char* fileName;     /* read */
    int32_t kind;             /* read: 0 Artist, 1 Copyright, 2 DateTime, 3 ImageDescription, 4 HostComputer,
                                 5 Make, 6 Model, 7 DocumentName, 8 PageName, 9 Software */
    void* textBuffer;         /* written: the text with its zero, cut to textBufferSize; may be null */
    uint32_t textBufferSize;  /* read */
    uint32_t hostFields[4];
    int32_t pageNumber;       /* read: as in LoadBlock */
    uint32_t hostTail[121];
    FormatQuery formatQuery;  /* called once, first */
} CommentBlock;

static const int32_t commentKindCount = 10;

/* ------------------------------------------------------------------------------------------------
 * Saving */

/* SaveBlock.formatCode values; any other value saves uncompressed. */
static const int32_t saveFormatLzw = 17;
static const int32_t saveFormatModifiedHuffman = 25;
static const int32_t saveFormatGroup3OneD = 27;
static const int32_t saveFormatGroup3TwoD = 28;
static const int32_t saveFormatGroup4 = 29;

/* SaveBlock.flags bits. */
static const uint32_t saveFlagAppend = 0x4;                    /* set by the host: add a page to the file */
static const uint32_t saveFlagSixteenBits = 0x1000;            /* set by fltSave for a 16-bit page */
static const uint32_t saveFlagTwentyFourFromTwentyFour = 0x400;/* set by fltSave: 24-bit page from a 24-bit source */

/* SaveBlock.saveOptions bits. */
static const uint32_t saveOptionFillOrderReversed = 0x1;  /* fax pages are stored with FillOrder 2 */
static const uint32_t saveOptionNoSubfileType = 0x2;      /* the directory gets no SubfileType entry */

/* Ten texts (kinds 0 to 9, as in the comment query), then their lengths. A null text is absent. */
typedef struct CommentTable {
    const char* text[10];
    uint32_t length[10];
} CommentTable;

/* Called once before any row (at 1 bit for Modified Huffman pages). On a result of 1 or more,
 * *workBitmap describes the page as it will be stored (width, height, bitsPerPixel, bytesPerLine,
 * palette, resolution) and *rowBuffer holds at least one stored row. The host owns both; but for a
 * Modified Huffman page fltSave releases *rowBuffer at once with krnFree and sets it to null, so a
 * host must then have obtained it from krnAlloc. A result below 1 ends the save with it. */
typedef int32_t(PXTIF_CALL* PrepareCallback)(HostBitmap* source, HostBitmap** workBitmap, int32_t bitsPerPixel,
                                             uint32_t* flags, uint8_t** rowBuffer, int32_t one,
                                             uintptr_t userData, uintptr_t userData2, uintptr_t* releaseToken);
/* Delivers source row rowIndex (rowCount is always 1), converted to the stored depth, into
 * rowBuffer. Any result other than 1 stops the save with it. */
typedef int32_t(PXTIF_CALL* GetRowCallback)(HostBitmap* source, HostBitmap* workBitmap, uint8_t* rowBuffer,
                                            int32_t rowIndex, int32_t rowCount, uint32_t flags,
                                            uintptr_t userData, uintptr_t userData2);
/* Called exactly once on every way out after the file was opened (also when prepareCallback
 * failed), on the uncompressed, LZW and Modified Huffman ways; releases what prepareCallback made.
 * Its result is ignored. */
typedef int32_t(PXTIF_CALL* ReleaseCallback)(HostBitmap* source, HostBitmap** workBitmap, uint32_t* flags,
                                             uint8_t** rowBuffer, uintptr_t* releaseToken);

typedef struct SaveBlock {
    const char* fileName;     /* read: the file to create or add a page to */
    HostBitmap* bitmap;       /* read: the source (height, bitsPerPixel, bytesPerLine, viewPerspective;
                                 width and resolution for fax pages) */
    int32_t bitsPerPixel;     /* read: 1, 4, 8, 16 or 24 */
    int32_t formatCode;       /* read: saveFormat... */
    uint32_t flags;           /* read and written: saveFlag... */
    uintptr_t userData;       /* handed to the callbacks and faxSave */
    uintptr_t userData2;
    uint32_t hostFields[3];
    uint32_t saveOptions;     /* read: saveOption... */
    uint32_t hostField;
    int32_t pageNumber;       /* read: above 1 asks to append, as saveFlagAppend does */
    uint32_t hostTail[122];
    PrepareCallback prepareCallback;
    ReleaseCallback releaseCallback;
    GetRowCallback getRowCallback;
    uint32_t hostFieldBeforeComments;
    CommentTable* comments;   /* read: may be null; the texts are copied into the file */
} SaveBlock;

/* ------------------------------------------------------------------------------------------------
 * Exports */

/* The loader's notifications (the values of <windows.h>, which may define them too). */
#ifndef DLL_PROCESS_ATTACH
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#endif

/* Module entry. Process attach reserves the module's thread-local slot and gives the attaching
 * thread its stream context (from krnAllocEx); thread attach gives a new thread its context;
 * thread and process detach release them (process detach also the slot). 0 refuses the attach
 * (no slot or no memory); every other case gives 1. A thread that ran before the module was loaded
 * gets its context on its first call. */
PXTIF_FILTER_API int32_t PXTIF_CALL DllMain(void* module, uint32_t reason, void* reserved);

/* Describes page pageNumber of the file open on fileHandle, reading only its header and
 * directories. Writes the ImageInfo fields marked written (only formatCode when the page's image
 * size does not fit 32 bits).
 * Results: pxOk; pxNotFound (header or first directory unreadable, a compression without a name,
 * or an image size past 32 bits). */
PXTIF_FILTER_API int32_t PXTIF_CALL fltInfo(InfoBlock* request);

/* Decodes page pageNumber into the host's bitmap, handing the rows to rowCallback in file order.
 * Reads bitmap->bitsPerPixel (the depth asked for: 1, 4, 8, 16, 24 or 32), flags (keepGeometry),
 * colorCount, and with keepGeometry width, height and bytesPerLine; unless keepGeometry is set it
 * calls krnInitBitmap with the page's geometry. Writes formatCode, clearedWordA, clearedWordB,
 * flags (greyRamp, paletteValid), colorCount, bitmapInfo, palette, viewPerspective, lowDepth,
 * xResolution, yResolution, grayResponseUnit; calls krnUpdatePalette when the bitmap has at most
 * 8 bits and a colorCount above 0 on entry. The file is opened and closed by the call.
 * Results: pxOk; pxUnsupportedDepth (a depth asked for or a page depth the filter cannot give);
 * pxUnsupportedSampleFormat, pxUnsupportedSamples, pxUnsupportedColourSpace (a page whose samples
 * have no host form; nothing is set up); pxNoFileName; pxCannotOpen; pxBadHeader; pxSeekFailed;
 * pxNoMemory; pxShortRead (colour map); pxUnsupportedCompression; rowCallback's result when it was
 * not 1; the fax library's result. */
PXTIF_FILTER_API int32_t PXTIF_CALL fltLoad(LoadBlock* request);

/* Writes the source image as a new file's first page, or (pageNumber above 1 or saveFlagAppend)
 * as a page linked behind the last page of an existing TIFF file; a file that does not open for
 * reading is created. Rows come through the three callbacks; fax pages are coded by the fax library
 * (faxSave), which calls them itself. Writes flags (saveFlagSixteenBits,
 * saveFlagTwentyFourFromTwentyFour).
 * Results: pxOk; pxUnsupportedDepth; pxBadDimensions; pxCannotCreate; pxNoMemory; pxSeekFailed;
 * pxShortWrite; pxShortRead (a coded page's directory, read back to enter the strip sizes, came
 * short); prepareCallback's result below 1; getRowCallback's result other than 1; faxSave's result
 * other than 1. A failure after the directory was written leaves the file as far as it got. */
PXTIF_FILTER_API int32_t PXTIF_CALL fltSave(SaveBlock* request);

/* Reads text kind of page pageNumber into textBuffer (with a null textBuffer, only the length).
 * Results: the text's length as the file gives it (above 0); pxNotFound (no such text, or the
 * header is unreadable); 1 when formatQuery says the file is not TIFF; formatQuery's own result
 * when it fails; pxBadCommentKind; pxNoFileName; pxCannotOpen; pxSeekFailed; pxShortRead. */
PXTIF_FILTER_API int32_t PXTIF_CALL fltComment(CommentBlock* request);

/* ------------------------------------------------------------------------------------------------
 * The host's byte layout, proven on 32-bit builds. */

#if UINTPTR_MAX == 0xFFFFFFFF
PXTIF_LAYOUT_CHECK(offsetof(LoadBlock, userData) == 12, load_block_user_data);
PXTIF_LAYOUT_CHECK(offsetof(LoadBlock, pageNumber) == 32, load_block_page_number);
PXTIF_LAYOUT_CHECK(sizeof(LoadBlock) == 36, load_block_size);

PXTIF_LAYOUT_CHECK(offsetof(ImageInfo, width) == 20, image_info_width);
PXTIF_LAYOUT_CHECK(offsetof(ImageInfo, imageSize) == 36, image_info_image_size);
PXTIF_LAYOUT_CHECK(offsetof(ImageInfo, compressionName) == 40, image_info_compression_name);
PXTIF_LAYOUT_CHECK(offsetof(ImageInfo, viewPerspective) == 60, image_info_view_perspective);
PXTIF_LAYOUT_CHECK(offsetof(ImageInfo, describedPage) == 68, image_info_described_page);
PXTIF_LAYOUT_CHECK(offsetof(ImageInfo, grayResponseUnit) == 80, image_info_gray_response_unit);
PXTIF_LAYOUT_CHECK(sizeof(ImageInfo) == 84, image_info_size);

PXTIF_LAYOUT_CHECK(offsetof(InfoBlock, fileHandle) == 4, info_block_file_handle);
PXTIF_LAYOUT_CHECK(offsetof(InfoBlock, info) == 8, info_block_info);
PXTIF_LAYOUT_CHECK(offsetof(InfoBlock, pageNumber) == 28, info_block_page_number);

PXTIF_LAYOUT_CHECK(offsetof(CommentBlock, textBufferSize) == 12, comment_block_text_buffer_size);
PXTIF_LAYOUT_CHECK(offsetof(CommentBlock, pageNumber) == 32, comment_block_page_number);
PXTIF_LAYOUT_CHECK(offsetof(CommentBlock, formatQuery) == 520, comment_block_format_query);
PXTIF_LAYOUT_CHECK(sizeof(CommentBlock) == 524, comment_block_size);

PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, flags) == 16, save_block_flags);
PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, userData2) == 24, save_block_user_data2);
PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, saveOptions) == 40, save_block_save_options);
PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, pageNumber) == 48, save_block_page_number);
PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, prepareCallback) == 540, save_block_prepare_callback);
PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, getRowCallback) == 548, save_block_get_row_callback);
PXTIF_LAYOUT_CHECK(offsetof(SaveBlock, comments) == 556, save_block_comments);
PXTIF_LAYOUT_CHECK(sizeof(SaveBlock) == 560, save_block_size);

PXTIF_LAYOUT_CHECK(offsetof(CommentTable, length) == 40, comment_table_length);
PXTIF_LAYOUT_CHECK(sizeof(CommentTable) == 80, comment_table_size);
#endif

PXTIF_END_C

#endif
