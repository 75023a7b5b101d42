/*
 * Calls fltLoad, fltSave and fltInfo through their request blocks and turns each result code into
 * an Outcome. A load pushes its rows through a callback into a PageDigest; a save pulls its rows
 * out of a SaveHost through three callbacks. Both kinds of state are locals of the calling
 * function, reached through the pointer carried in userData, so they have to outlive the filter
 * call and no longer.
 */
#include "compare/our_side.h"

#include <cstring>

#include "compare/row_digest.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace compare {

namespace {

// Steps from row to row by bytesPerLine but digests only the bytes that hold pixels, so line
// padding never reaches the digest. A bilevel row 1001 pixels wide has 126 such bytes, and the
// mask 0x80 keeps the single pixel in the last one.
int32_t PXTIF_CALL digestRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* page = reinterpret_cast<PageDigest*>(userData);
    const int64_t bitsPerRow = int64_t(bitmap->width) * bitmap->bitsPerPixel;
    const size_t rowBytes = size_t((bitsPerRow + 7) / 8);
    const uint8_t mask = lastByteMask(bitsPerRow);
    for (int32_t r = 0; r < rowCount; ++r) digestRow(*page, rows + size_t(r) * size_t(bitmap->bytesPerLine), rowBytes, mask);
    return 1;
}

// The save host: the picture in memory, served a row at a time into the row buffer the kernel gave.
struct SaveHost {
    // Borrowed: the picture has to outlive the save.
    const Image* image = nullptr;
    HostBitmap source{};
    HostBitmap work{};
};

int32_t PXTIF_CALL prepareRows(HostBitmap*, HostBitmap** workBitmap, int32_t, uint32_t*, uint8_t** rowBuffer, int32_t,
                    uintptr_t userData, uintptr_t, uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<SaveHost*>(userData);
    // The Modified Huffman way hands the row buffer back with krnFree, so it comes from the kernel.
    *rowBuffer = static_cast<uint8_t*>(krnAlloc(host->work.bytesPerLine));
    // Leaves before the work bitmap and the token are set, so a failed prepare holds nothing to
    // release.
    if (*rowBuffer == nullptr) return pxNoMemory;
    *workBitmap = &host->work;
    *releaseToken = userData;
    return 1;
}

int32_t PXTIF_CALL copyRow(HostBitmap*, HostBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t, uintptr_t userData,
                uintptr_t) {
    const Image& image = *reinterpret_cast<SaveHost*>(userData)->image;
    // Fills rowBytes only. The buffer is bytesPerLine long, which is never less, and the up to 3
    // padding bytes keep what they held.
    std::memcpy(rowBuffer, image.row(rowIndex), image.rowBytes);
    return 1;
}

int32_t PXTIF_CALL releaseRows(HostBitmap*, HostBitmap** workBitmap, uint32_t*, uint8_t** rowBuffer, uintptr_t*) {
    // The buffer may already be gone when this runs, hence the null test; clearing the pointer
    // afterwards keeps a second release from freeing it again.
    if (*rowBuffer != nullptr) krnFree(*rowBuffer);
    *rowBuffer = nullptr;
    *workBitmap = nullptr;
    return 1;
}

// The source and the work bitmap are alike: the picture at its own depth, bilevel with white as
// entry 0 (so that no way inverts the rows), grey with a ramp, 300 dpi.
void describePicture(SaveHost& host, const Image& image) {
    host.image = &image;
    HostBitmap& b = host.source;
    b.width = image.width;
    b.height = image.height;
    b.bitsPerPixel = image.bitsPerPixel;
    // Rounded up to a multiple of 4: a row of 126 bytes gets a line of 128.
    b.bytesPerLine = int32_t((image.rowBytes + 3) / 4 * 4);
    b.xResolution = 300;
    b.yResolution = 300;
    if (image.bitsPerPixel == 1) {
        b.palette[0] = PxRgbQuad{255, 255, 255, 0};
        b.palette[1] = PxRgbQuad{0, 0, 0, 0};
        b.colorCount = 2;
    } else if (image.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) b.palette[i] = PxRgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        b.colorCount = 256;
    }
    // Copied last, so that the work bitmap gets the finished palette and colour count too.
    host.work = host.source;
}

}  // namespace

Outcome loadOurs(const std::string& path, int32_t bitsPerPixel) {
    HostBitmap bitmap{};
    bitmap.bitsPerPixel = bitsPerPixel;
    PageDigest page;
    LoadBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = digestRows;
    request.userData = reinterpret_cast<uintptr_t>(&page);
    request.pageNumber = 1;
    const int32_t result = fltLoad(&request);
    if (result != pxOk) return failed("fltLoad gave " + std::to_string(result));
    // The bitmap went in with only its depth set, so this height is the one the load filled in.
    // The test catches a load that reports success but delivers too few or too many rows.
    if (page.rows != bitmap.height) return failed("fltLoad delivered " + std::to_string(page.rows) + " rows");
    return succeeded(page.value);
}

// Each success gives digest 0, so a match between two saves says nothing about their pixels; those
// have to be compared from the files written.
Outcome saveOurs(const std::string& path, const Image& image, int32_t formatCode) {
    SaveHost host;
    describePicture(host, image);
    SaveBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &host.source;
    request.bitsPerPixel = image.bitsPerPixel;
    request.formatCode = formatCode;
    request.userData = reinterpret_cast<uintptr_t>(&host);
    request.pageNumber = 1;
    request.prepareCallback = prepareRows;
    request.releaseCallback = releaseRows;
    request.getRowCallback = copyRow;
    const int32_t result = fltSave(&request);
    if (result != pxOk) return failed("fltSave gave " + std::to_string(result));
    return succeeded(0);
}

Outcome infoOurs(const std::string& path, int32_t page) {
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) return failed("krnOpen gave " + std::to_string(handle));
    ImageInfo info{};
    InfoBlock request{};
    request.fileHandle = handle;
    request.info = &info;
    request.pageNumber = page;
    const int32_t result = fltInfo(&request);
    // Closed before the result is looked at, so a failing fltInfo leaves no handle open.
    krnClose(handle);
    if (result != pxOk) return failed("fltInfo gave " + std::to_string(result));
    // Height 3300 and page 2 give 216268802. The two parts stay apart as long as the page number
    // is below 65536.
    return succeeded(uint64_t(info.height) * 65536 + uint64_t(info.describedPage));
}

}  // namespace compare
