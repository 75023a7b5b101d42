/* A small host written in C against the public headers alone, as a toolkit host would be: it
 * describes every page of a file, loads each into a bitmap of its own, reads every comment kind,
 * and saves each loaded page again in the ways its depth allows. It prints one line per answer,
 * with FNV-1a hashes of the rows and of the files written, so that two builds (Linux and Windows)
 * can be compared line for line.
 *
 *   c_host SCRATCH-FOLDER FILE... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pxtif/fax.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

/* Bounds the page loop in answerFile, for a file whose answers never make it stop. */
#define MAX_PAGES 16
/* 67,108,864 bytes, which still fits a 32-bit long; takeRows compares its 64-bit product with it. */
#define MAX_PAGE_BYTES (64L * 1024 * 1024)

/* One loaded page, passed as userData to the load callback and later to the save callbacks. Its
   address must stay valid through those calls; loadPage keeps it on its stack and frees pixels at
   the end. */
typedef struct Page {
    HostBitmap bitmap;
    uint8_t* pixels;
    /* Length of a row in pixels without padding, which may differ from the bitmap's own
       bytesPerLine. */
    int32_t rowBytes;
    int32_t rowsReceived;
    /* Also set when a dimension is not positive or the allocation fails; later calls then neither
       allocate nor copy. */
    int32_t tooLarge;
} Page;

/* Continues from the hash passed in, so a file hashed block by block gives the same value as one
   hashed in a single piece. */
static uint64_t fnv1a(uint64_t hash, const uint8_t* bytes, size_t count) {
    size_t i;
    for (i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

static const uint64_t fnvStart = 14695981039346656037ULL;

/* The first call allocates the whole page from the bitmap's dimensions; each call then appends its
   rows at rowsReceived, so the rows must arrive from top to bottom. */
static int32_t PXTIF_CALL takeRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    Page* page = (Page*)userData;
    int32_t r;
    if (page->pixels == NULL && !page->tooLarge) {
        /* Rounded up to whole bytes: 17 pixels at 1 bit give (17 + 7) / 8 = 3. The cast comes
           first so that a large width times the depth cannot overflow 32 bits. */
        const int64_t rowBytes = ((int64_t)bitmap->width * bitmap->bitsPerPixel + 7) / 8;
        if (bitmap->width <= 0 || bitmap->height <= 0 || rowBytes * bitmap->height > MAX_PAGE_BYTES) {
            page->tooLarge = 1;
        } else {
            page->rowBytes = (int32_t)rowBytes;
            /* Zeroed, because loadPage hashes the full height even when fewer rows arrived; the
               hash must not depend on leftover memory. */
            page->pixels = (uint8_t*)calloc((size_t)bitmap->height, (size_t)rowBytes);
            if (page->pixels == NULL) page->tooLarge = 1;
        }
    }
    /* The answer is the same as for stored rows. The page then prints 0 rows and a pixel hash of
       0, and is not saved. */
    if (page->tooLarge) return 1;
    for (r = 0; r < rowCount && page->rowsReceived < bitmap->height; ++r) {
        /* Copying the shorter length drops the padding of a longer source row, and leaves the tail
           of a shorter one zero. */
        const int32_t copy = page->rowBytes < bitmap->bytesPerLine ? page->rowBytes : bitmap->bytesPerLine;
        memcpy(page->pixels + (size_t)page->rowsReceived * (size_t)page->rowBytes,
               rows + (size_t)r * (size_t)bitmap->bytesPerLine, (size_t)copy);
        page->rowsReceived++;
    }
    return 1;
}

/* The save callbacks: the work bitmap is the loaded bitmap itself, rows come from its pixels. */
static int32_t PXTIF_CALL prepareRows(HostBitmap* source, HostBitmap** workBitmap, int32_t bitsPerPixel,
                                      uint32_t* flags, uint8_t** rowBuffer, int32_t one, uintptr_t userData,
                                      uintptr_t userData2, uintptr_t* releaseToken) {
    Page* page = (Page*)userData;
    (void)source; (void)flags; (void)one; (void)userData2; (void)releaseToken;
    /* getRow copies stored rows and converts nothing, so only the page's own depth can be served. */
    if (bitsPerPixel != page->bitmap.bitsPerPixel) return -27;
    *workBitmap = &page->bitmap;
    /* The Modified Huffman save releases this buffer with krnFree, so it comes from krnAlloc. */
    *rowBuffer = (uint8_t*)krnAlloc(page->bitmap.bytesPerLine > page->rowBytes ? page->bitmap.bytesPerLine
                                                                                : page->rowBytes);
    return *rowBuffer != NULL ? 1 : -1;
}

static int32_t PXTIF_CALL getRow(HostBitmap* source, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex,
                                 int32_t rowCount, uint32_t flags, uintptr_t userData, uintptr_t userData2) {
    const Page* page = (const Page*)userData;
    (void)source; (void)workBitmap; (void)rowCount; (void)flags; (void)userData2;
    /* An index outside the page must fail here, since the copy below would read outside pixels. */
    if (rowIndex < 0 || rowIndex >= page->bitmap.height) return -1;
    memcpy(rowBuffer, page->pixels + (size_t)rowIndex * (size_t)page->rowBytes, (size_t)page->rowBytes);
    return 1;
}

/* Frees what prepareRows allocated. The work bitmap is left alone because it is a member of the
   Page, not an allocation. */
static int32_t PXTIF_CALL releaseRows(HostBitmap* source, HostBitmap** workBitmap, uint32_t* flags,
                                      uint8_t** rowBuffer, uintptr_t* releaseToken) {
    (void)source; (void)workBitmap; (void)flags; (void)releaseToken;
    krnFree(*rowBuffer);
    *rowBuffer = NULL;
    return 1;
}

/* Answers the TIFF code for whatever name it gets, without opening the file. */
static int32_t PXTIF_CALL tiffFormat(const char* fileName, int32_t* formatCode) {
    (void)fileName;
    *formatCode = tiffFormatCode;
    return 1;
}

/* A file that cannot be opened gives 0, while an empty one gives fnvStart, so the two stay apart
   in the output. */
static uint64_t hashFile(const char* path) {
    uint8_t block[65536];
    uint64_t hash = fnvStart;
    size_t got;
    FILE* file = fopen(path, "rb");
    if (file == NULL) return 0;
    while ((got = fread(block, 1, sizeof block, file)) > 0) hash = fnv1a(hash, block, got);
    fclose(file);
    return hash;
}

/* Opens the file through the kernel, asks fltInfo about one page and closes it again. When the
   file cannot be opened, result is -10 and info stays all zeros. */
static void describe(const char* path, int32_t pageNumber, ImageInfo* info, int32_t* result) {
    InfoBlock request;
    const int32_t handle = krnOpen(path, krnOpenForReading, krnModeRead);
    memset(&request, 0, sizeof request);
    memset(info, 0, sizeof *info);
    request.fileHandle = handle;
    request.info = info;
    request.pageNumber = pageNumber;
    *result = handle >= 0 ? fltInfo(&request) : -10;
    if (handle >= 0) krnClose(handle);
}

/* Saves the loaded page in one format to a scratch file, prints the result and the file's hash,
   and removes the file. */
static void savePage(Page* page, int32_t pageNumber, int32_t formatCode, const char* scratch) {
    char target[1024];
    SaveBlock request;
    int32_t result;
    snprintf(target, sizeof target, "%s/page%d-format%d.tif", scratch, (int)pageNumber, (int)formatCode);
    /* A file left by an earlier run would otherwise be hashed as the answer of a save that wrote
       nothing. */
    remove(target);
    memset(&request, 0, sizeof request);
    request.fileName = target;
    request.bitmap = &page->bitmap;
    request.bitsPerPixel = page->bitmap.bitsPerPixel;
    request.formatCode = formatCode;
    request.userData = (uintptr_t)page;
    request.prepareCallback = prepareRows;
    request.getRowCallback = getRow;
    request.releaseCallback = releaseRows;
    /* The target was just removed, so the page is the first of a new file whatever its number in
       the source. */
    request.pageNumber = 1;
    result = fltSave(&request);
    printf("page %d save format %d result %d file %016llx\n", (int)pageNumber, (int)formatCode, (int)result,
           (unsigned long long)hashFile(target));
    remove(target);
}

static void loadPage(const char* path, int32_t pageNumber, const char* scratch) {
    /* The order matters to the loop below: the first two are tried at depths up to 24, the rest on
       1-bit pages alone. */
    static const int32_t formats[] = {0, saveFormatLzw, saveFormatModifiedHuffman, saveFormatGroup3OneD,
                                      saveFormatGroup3TwoD, saveFormatGroup4};
    LoadBlock request;
    Page page;
    int32_t result;
    size_t i;
    /* The null pixels and zero count are what make the first takeRows call allocate and start at
       row 0. */
    memset(&page, 0, sizeof page);
    memset(&request, 0, sizeof request);
    request.fileName = path;
    request.bitmap = &page.bitmap;
    request.rowCallback = takeRows;
    request.userData = (uintptr_t)&page;
    request.pageNumber = pageNumber;
    page.bitmap.bitsPerPixel = 0;
    /* The page's own depth: ask for what fltInfo reported, rounded to a depth a host can ask for. */
    {
        ImageInfo info;
        int32_t described;
        describe(path, pageNumber, &info, &described);
        /* Rounds up, with 32 as the ceiling: 2 becomes 4, 12 becomes 16 and 48 becomes 32. A file
           that could not be opened left 0 here and asks for 1. */
        page.bitmap.bitsPerPixel = info.bitsPerPixel <= 1 ? 1 : info.bitsPerPixel <= 4 ? 4
                                 : info.bitsPerPixel <= 8 ? 8 : info.bitsPerPixel <= 16 ? 16
                                 : info.bitsPerPixel <= 24 ? 24 : 32;
    }
    result = fltLoad(&request);
    printf("page %d load result %d size %dx%dx%d stride %d flags %x colours %d view %u rows %d pixels %016llx "
           "palette %016llx\n",
           (int)pageNumber, (int)result, (int)page.bitmap.width, (int)page.bitmap.height,
           (int)page.bitmap.bitsPerPixel, (int)page.bitmap.bytesPerLine, (unsigned)page.bitmap.flags,
           (int)page.bitmap.colorCount, (unsigned)page.bitmap.viewPerspective, (int)page.rowsReceived,
           (unsigned long long)(page.pixels ? fnv1a(fnvStart, page.pixels, (size_t)page.rowBytes * (size_t)page.bitmap.height) : 0),
           (unsigned long long)fnv1a(fnvStart, (const uint8_t*)page.bitmap.palette, sizeof page.bitmap.palette));
    /* A page that failed, was too large or lacks rows is not saved, as getRow would hand out rows
       that never came. */
    if (result == 1 && page.pixels != NULL && page.rowsReceived == page.bitmap.height) {
        for (i = 0; i < sizeof formats / sizeof formats[0]; ++i) {
            /* An 8-bit page is saved as 0 and saveFormatLzw, then stops at index 2. */
            if (i >= 2 && page.bitmap.bitsPerPixel != 1) break;
            if (page.bitmap.bitsPerPixel == 32) break;
            savePage(&page, pageNumber, formats[i], scratch);
        }
    }
    free(page.pixels);
}

static void readComments(const char* path, int32_t pageNumber) {
    int32_t kind;
    for (kind = 0; kind < commentKindCount; ++kind) {
        char text[512];
        CommentBlock request;
        int32_t result;
        memset(&request, 0, sizeof request);
        /* The hash below covers all 512 bytes, so whatever the call leaves unwritten must be the
           same in each run. */
        memset(text, 0, sizeof text);
        request.fileName = path;
        request.kind = kind;
        request.textBuffer = text;
        request.textBufferSize = sizeof text;
        request.pageNumber = pageNumber;
        request.formatQuery = tiffFormat;
        result = fltComment(&request);
        printf("page %d comment %d result %d text %016llx\n", (int)pageNumber, (int)kind, (int)result,
               (unsigned long long)fnv1a(fnvStart, (const uint8_t*)text, sizeof text));
    }
}

/* The file's name without its folders, so that answers do not depend on where the files lie. */
static const char* baseName(const char* path) {
    const char* name = path;
    const char* at;
    for (at = path; *at != '\0'; ++at) {
        /* Both separators count on both systems, so "a/b\\c.tif" gives "c.tif" in either build. */
        if (*at == '/' || *at == '\\') name = at + 1;
    }
    return name;
}

static void answerFile(const char* path, const char* scratch) {
    int32_t pageNumber;
    printf("file %s\n", baseName(path));
    for (pageNumber = 1; pageNumber <= MAX_PAGES; ++pageNumber) {
        ImageInfo info;
        int32_t result;
        describe(path, pageNumber, &info, &result);
        printf("page %d info result %d size %dx%dx%d image %u compression \"%.19s\" view %u low %u described %d "
               "resolution %u %u %u\n",
               (int)pageNumber, (int)result, (int)info.width, (int)info.height, (int)info.bitsPerPixel,
               (unsigned)info.imageSize, info.compressionName, (unsigned)info.viewPerspective,
               (unsigned)info.lowDepth, (int)info.describedPage, (unsigned)info.xResolution,
               (unsigned)info.yResolution, (unsigned)info.grayResponseUnit);
        loadPage(path, pageNumber, scratch);
        readComments(path, pageNumber);
        /* Tested after the load and the comments, so the page that ends the loop has its answers
           printed too. If page 3 is answered with describedPage 2, the loop ends after page 3. */
        if (result != 1 || info.describedPage < pageNumber) break;
    }
}

int main(int argc, char** argv) {
    int i;
    if (argc < 3) {
        fprintf(stderr, "usage: c_host SCRATCH-FOLDER FILE...\n");
        return 2;
    }
    /* Failures appear only in the printed lines; the exit status is 0 once the arguments suffice. */
    for (i = 2; i < argc; ++i) answerFile(argv[i], argv[1]);
    return 0;
}
