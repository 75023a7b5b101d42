/* A program that embeds the filter, built against the installed tree: it loads page 1 of the TIFF
 * file it is given through fltLoad, keeps nothing but a count of the rows, and prints the page's
 * geometry. Exit status 0 when the page was delivered whole. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <pxtif/filter.h>
#include <pxtif/kernel.h>

static int32_t PXTIF_CALL countRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    (void)bitmap;
    (void)rows;
    *(int32_t*)userData += rowCount;
    return 1;
}

int main(int argc, char** argv) {
    HostBitmap bitmap;
    LoadBlock request;
    int32_t rowsSeen = 0;
    int32_t result;
    if (argc != 2) {
        fputs("usage: load_page FILE.tif\n", stderr);
        return 2;
    }
    memset(&bitmap, 0, sizeof bitmap);
    memset(&request, 0, sizeof request);
    bitmap.bitsPerPixel = 8;
    request.fileName = argv[1];
    request.bitmap = &bitmap;
    request.rowCallback = countRows;
    request.userData = (uintptr_t)&rowsSeen;
    request.pageNumber = 1;
    result = fltLoad(&request);
    if (result != 1) {
        fprintf(stderr, "load_page: %s: result %d\n", argv[1], (int)result);
        return 1;
    }
    printf("%d x %d pixels, %d bits, %d rows\n", (int)bitmap.width, (int)bitmap.height, (int)bitmap.bitsPerPixel,
           (int)rowsSeen);
    return rowsSeen == bitmap.height ? 0 : 1;
}
