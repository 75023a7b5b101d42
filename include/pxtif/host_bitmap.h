/* HostBitmap: the host's description of a bitmap, shared by the filter (which fills it on a load
 * and reads it on a save) and the kernel (which sets up its geometry and palette). The host owns
 * the record; the fields the libraries neither read nor write are kept as the host's own bytes. */
#ifndef PXTIF_HOST_BITMAP_H
#define PXTIF_HOST_BITMAP_H

#include "pxtif/platform.h"

PXTIF_BEGIN_C

/* Bits of HostBitmap.flags. */
static const uint32_t keepGeometry = 0x1;    /* set by the host: the bitmap is already set up, krnInitBitmap is not called */
static const uint32_t greyRamp = 0x100;      /* set by a load: the palette is a made-up grey or black-and-white ramp */
static const uint32_t paletteValid = 0x800;  /* set by a load: the palette holds the page's colours */

typedef struct HostBitmap {
    uint8_t hostHead[40];
    int32_t formatCode;        /* written by fltLoad: 3 (TIFF) */
    int32_t width;             /* written by krnInitBitmap; read by fltLoad with keepGeometry and by fltSave */
    int32_t height;
    int32_t bitsPerPixel;      /* read by fltLoad: the depth asked for (0 for the page's own) */
    int32_t bytesPerLine;      /* written by krnInitBitmap: a row's bytes, padded to 4 */
    uint32_t hostAfterBytesPerLine[2];
    uint32_t clearedWordA;     /* written 0 by fltLoad */
    uint32_t clearedWordB;     /* written 0 by fltLoad */
    uint32_t flags;            /* keepGeometry (read), greyRamp and paletteValid (written) */
    int32_t colorCount;        /* palette entries in use */
    PxBitmapInfoHeader bitmapInfo;  /* written by fltLoad */
    PxRgbQuad palette[256];
    uint8_t hostAfterPalette[24];
    uint32_t viewPerspective;  /* 1: rows are handed over top row first; 2: bottom row first */
    uint32_t lowDepth;
    uint8_t hostAfterLowDepth[76];
    uint32_t xResolution;      /* pixels per inch */
    uint32_t yResolution;
    uint32_t grayResponseUnit;
} HostBitmap;

#if UINTPTR_MAX == 0xFFFFFFFF
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, formatCode) == 40, host_bitmap_format_code);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, width) == 44, host_bitmap_width);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, bytesPerLine) == 56, host_bitmap_bytes_per_line);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, clearedWordA) == 68, host_bitmap_cleared_word_a);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, flags) == 76, host_bitmap_flags);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, colorCount) == 80, host_bitmap_color_count);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, bitmapInfo) == 84, host_bitmap_bitmap_info);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, palette) == 124, host_bitmap_palette);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, viewPerspective) == 1172, host_bitmap_view_perspective);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, lowDepth) == 1176, host_bitmap_low_depth);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, xResolution) == 1256, host_bitmap_x_resolution);
PXTIF_LAYOUT_CHECK(offsetof(HostBitmap, grayResponseUnit) == 1264, host_bitmap_gray_response_unit);
PXTIF_LAYOUT_CHECK(sizeof(HostBitmap) == 1268, host_bitmap_size);
#endif

PXTIF_END_C

#endif
