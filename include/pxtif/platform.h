/* What every public header of the three libraries shares: the calling convention of every export,
 * kernel and fax operation and host callback, C linkage, and the two GDI records that the host
 * bitmap embeds.
 *
 * Calling convention. On 32-bit Windows every function of the interface, and every callback a host
 * hands in, is __stdcall (the convention of the system's own interfaces, WINAPI and CALLBACK): the
 * callee removes its arguments, and the exports are decorated as name@bytes. A host built with
 * another convention fails to compile against these headers instead of crashing at the first call.
 * Elsewhere PXTIF_CALL is empty and the platform's C convention holds.
 *
 * The headers are C99 and C++; they never include <windows.h> and may be included before or after
 * it. */
#ifndef PXTIF_PLATFORM_H
#define PXTIF_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define PXTIF_CALL __stdcall
#else
#define PXTIF_CALL
#endif

#ifdef __cplusplus
#define PXTIF_EXTERN_C extern "C"
#define PXTIF_BEGIN_C extern "C" {
#define PXTIF_END_C }
#else
#define PXTIF_EXTERN_C extern
#define PXTIF_BEGIN_C
#define PXTIF_END_C
#endif

/* An operation a library exports. On Windows the module-definition file names the exports (by
 * ordinal only), so nothing is marked in the code; on ELF targets only these symbols are visible. */
#if defined(_WIN32)
#define PXTIF_EXPORTED PXTIF_EXTERN_C
#else
#define PXTIF_EXPORTED PXTIF_EXTERN_C __attribute__((visibility("default")))
#endif

/* A compile-time check of the host's byte layout, in C99 as in C++. */
#ifdef __cplusplus
#define PXTIF_LAYOUT_CHECK(condition, name) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PXTIF_LAYOUT_CHECK(condition, name) _Static_assert(condition, #name)
#else
#define PXTIF_LAYOUT_CHECK(condition, name) typedef char pxtif_layout_check_##name[(condition) ? 1 : -1]
#endif

/* The layouts of the GDI's BITMAPINFOHEADER and RGBQUAD, under names of their own so that they
 * never clash with <windows.h>; a host on Windows may cast between them and the system's records. */
typedef struct PxBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} PxBitmapInfoHeader;
PXTIF_LAYOUT_CHECK(sizeof(PxBitmapInfoHeader) == 40, bitmap_info_header_size);

typedef struct PxRgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
} PxRgbQuad;
PXTIF_LAYOUT_CHECK(sizeof(PxRgbQuad) == 4, rgb_quad_size);

#endif
