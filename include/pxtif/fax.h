// The fax codec library: CCITT Group 3 (ITU-T T.4, one- and two-dimensional) and Group 4 (ITU-T T.6)
// decoding of a page's strips into host rows, and coding of host rows into one strip.
//
// Pixel values. In the coded data a run is white or black; in the rows handed over and taken, a 1
// bit is a pixel of a coded black run, a 0 bit one of a coded white run, the first pixel in the
// most significant bit. This is how TIFF readers generally take CCITT data, so the palette of the
// page's PhotometricInterpretation shows it as they do: with 0 (WhiteIsZero) entry 1 is black, with
// 1 (BlackIsZero) entry 1 is white. Where the data gives no pixels (rows past the end of a strip's
// data, the rest of a damaged row, strips missing from the table) the rows are the host's white:
// 0 bits, or 1 bits when faxNotWhiteIsZero is set.
//
// Loading. Rows go to rowCallback in file order (the bitmap's viewPerspective tells the host which
// end that is; faxTopDownRows does not reorder them, which would need the whole page in memory).
// FillOrder 2 data (faxReversedBits) is read with the bits of each byte reversed. Group 3 rows may
// carry EOLs (with or without fill bits before them) or none at all; in two-dimensional data each
// EOL's tag bit says how the row is coded. A Group 3 row that cannot be decoded is kept as far as it
// went and decoding takes up again after the next EOL; in Group 4 data an error ends the strip. A
// zero-length run and a last change coded a few pixels past the right edge, which some writers
// produce, are accepted (the row ends at the edge). A strip gives at most rowsPerStrip rows; two
// EOLs in a row (RTC) or EOFB end it early, extra EOLs before its first row are skipped. Each strip
// is coded on its own; strip data is cut to the file, and a strip outside the file is white. The result is 1 when every row of the bitmap was handed over (damaged data is
// not an error), the callback's result when it was not 1, -1 when memory is short, -4 when a seek
// fails, -15 for a mode other than 66 to 68 or a row width outside 1 to 65535.
//
// Saving. faxSave calls prepareCallback once at 1 bit per pixel, getRowCallback for each row in the
// order that stores the top row first (last row first when the source viewPerspective is 2), and
// releaseCallback once on every way out after prepareCallback was called. Pixel values come from the
// workBitmap's palette: when entry 0 is darker than entry 1, value 0 is black and the rows are
// inverted, so that the page is always coded for PhotometricInterpretation 0 (white is zero).
// Mode 66: every row starts with an EOL (not byte-aligned; T4Options 0). Mode 67: the same with a
// tag bit after each EOL, K = 4 (a one-dimensional row, then three two-dimensional ones). No RTC
// follows the last row: the strip's row count ends the page, as TIFF readers expect. Mode 68: rows
// without EOLs, then EOFB. The last byte is filled with 0 bits. A nonzero fillOrderReversed writes
// FillOrder 2 data. The result is 1, the result of a callback that failed (prepareCallback below 1,
// getRowCallback not 1), -1 when memory is short, -5 when a write comes short, -27 when the work
// bitmap is not a 1-bit image as wide as the source, or the width is outside 1 to 65535, -15 for a
// mode other than 66 to 68 or missing callbacks (nothing is prepared then).
//
// On Windows the library is PXFAX60N.dll and exports, by ordinal only: faxLoad 202 and faxSave 203.
// Both are PXTIF_CALL.
#ifndef PXTIF_FAX_H
#define PXTIF_FAX_H

#include "pxtif/filter.h"
#include "pxtif/platform.h"

#if defined(PXTIF_BUILDING_FAX)
#define PXTIF_FAX_API PXTIF_EXPORTED
#else
#define PXTIF_FAX_API PXTIF_EXTERN_C
#endif

PXTIF_BEGIN_C

// faxMode values, shared by faxLoad and faxSave.
static const int32_t faxModeGroup3OneD = 66;  // T.4 one-dimensional (Modified Huffman with EOLs)
static const int32_t faxModeGroup3TwoD = 67;  // T.4 two-dimensional (Modified READ, EOL + tag bit)
static const int32_t faxModeGroup4 = 68;      // T.6 (Modified Modified READ)

// faxOptions bits of FaxPageInfo.
static const uint32_t faxTopDownRows = 0x1;
static const uint32_t faxNotWhiteIsZero = 0x4;
static const uint32_t faxReversedBits = 0x8;

// Rows of 1 to this many pixels are coded and decoded.
static const int32_t faxLargestWidth = 65535;

typedef struct FaxPageInfo {
    int32_t faxMode;
    int32_t width;
    int32_t height;
    int32_t one;
    uint32_t horizontalResolution;
    uint32_t verticalResolution;
    int32_t zero;
    uint32_t faxOptions;
} FaxPageInfo;

typedef struct FaxStripInfo {
    int32_t rowWidth;                 // pixels per row of a strip or tile
    int32_t rowsPerStrip;             // rows per strip (tile length); 0 or less: the bitmap's height
    const uint32_t* stripOffsets;     // ended by a 0 entry
    const uint32_t* stripByteCounts;  // ended by a 0 entry
} FaxStripInfo;

// Decodes the page's strips from the open file and hands its rows to rowCallback. The file handle
// is left open; its position afterwards is undefined.
PXTIF_FAX_API int32_t PXTIF_CALL faxLoad(LoadBlock* request, int32_t fileHandle, const FaxPageInfo* page,
                              const FaxStripInfo* strips, HostBitmap* bitmap, RowCallback rowCallback,
                              int32_t one, uintptr_t userData);

// Codes the source bitmap's rows (obtained through the SaveBlock's callbacks) as one strip at the
// current file position and stores the number of bytes written in *byteCount.
PXTIF_FAX_API int32_t PXTIF_CALL faxSave(SaveBlock* request, int32_t fileHandle, HostBitmap* source, int32_t one,
                              int32_t faxMode, uint32_t flags, uintptr_t userData, uintptr_t userData2,
                              uint32_t* byteCount, uint32_t fillOrderReversed, int32_t zeroA, int32_t zeroB);

#if UINTPTR_MAX == 0xFFFFFFFF
PXTIF_LAYOUT_CHECK(sizeof(FaxPageInfo) == 32, fax_page_info_size);
PXTIF_LAYOUT_CHECK(sizeof(FaxStripInfo) == 16, fax_strip_info_size);
#endif

PXTIF_END_C

#endif
