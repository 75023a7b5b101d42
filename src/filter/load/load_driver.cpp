// fltLoad: decodes one page of a TIFF file into the host's bitmap, handing the rows to the host's
// rowCallback through the reader for the page's compression.
#include "filter/common/kernel_guards.h"
#include "filter/load/fax_handover.h"
#include "filter/load/mh_reader.h"
#include "filter/load/packbits_reader.h"
#include "filter/load/packed_samples.h"
#include "filter/load/page_load.h"
#include "filter/load/page_samples.h"
#include "filter/load/page_setup.h"
#include "filter/load/palette_setup.h"
#include "filter/load/strip_fit.h"
#include "filter/load/uncompressed_reader.h"
#include "filter/lzw/lzw_page_loader.h"
#include "filter/tiff/page_walk.h"
#include "filter/tiff/strip_tables.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

using namespace pxtif;

constexpr int32_t compressionNone = 1;
constexpr int32_t compressionModifiedHuffman = 2;
constexpr int32_t compressionGroup3 = 3;
constexpr int32_t compressionGroup4 = 4;
constexpr int32_t compressionLzw = 5;
constexpr int32_t compressionPackBits = 32773;

bool isHostDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The directory's strip tables belong to the load from the walk on, and go with it.
struct StripTablesOwner {
    TiffDirectory* directory;
    ~StripTablesOwner() { releaseStripTables(directory); }
};

bool readsCompression(int32_t compression) {
    switch (compression) {
        case compressionNone:
        case compressionModifiedHuffman:
        case compressionGroup3:
        case compressionGroup4:
        case compressionLzw:
        case compressionPackBits: return true;
        default: return false;
    }
}

int32_t readPage(LoadBlock* request, const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (!readsCompression(directory.compression)) return pxUnsupportedCompression;
    // Every reader starts at the first strip; a page without one has nothing to read.
    if (directory.stripCount <= 0) return pxBadHeader;
    switch (directory.compression) {
        case compressionNone: return readUncompressedPage(page);
        case compressionModifiedHuffman: return readMhPage(page);
        case compressionGroup3:
        case compressionGroup4:
            // The fax codec hands over rows of one bit a pixel: a bitmap set up deeper than that
            // would have the host read past each row.
            if (directory.bitsPerPixel != 1) return pxUnsupportedDepth;
            return loadFaxPage(request, page.handle, page.directory, page.bitmap->width == directory.tileWidth);
        case compressionLzw:
            return lzwLoadPage(page.handle, page.bitmap, page.rowCallback, page.directory, page.rowBytes,
                               page.maxStripBytes, page.userData);
        default: return readPackBitsPage(page);
    }
}

}  // namespace

int32_t PXTIF_CALL fltLoad(LoadBlock* request) {
    HostBitmap* bitmap = request->bitmap;
    const int32_t requestedBits = bitmap->bitsPerPixel;
    if (!isHostDepth(requestedBits)) return pxUnsupportedDepth;
    if (request->fileName == nullptr) return pxNoFileName;
    KrnFile file(request->fileName, krnOpenForReading, krnModeRead);
    if (!file.isOpen()) return pxCannotOpen;

    TiffCursor cursor{};
    TiffDirectory directory{};
    StripTablesOwner tables{&directory};
    int32_t describedPage = 0;
    const int32_t walked = walkToPage(file.handle(), &cursor, &directory, request->pageNumber, 1, &describedPage);
    // A page whose strip tables cannot be read is refused like an unreadable first directory.
    if (walked == 0 || walked == walkPageUnreadable) return pxBadHeader;
    if (walked != 1) return walked;

    // Samples the readers have no form for are refused before the host's bitmap is touched. A page
    // in a compression the filter does not read still gets its bitmap set up, and then -15.
    if (readsCompression(directory.compression)) {
        const int32_t samples = checkPageSamples(directory);
        if (samples != pxOk) return samples;
    }

    PageLoad page;
    page.handle = file.handle();
    page.bitmap = bitmap;
    page.rowCallback = request->rowCallback;
    page.userData = request->userData;
    page.directory = &directory;
    PageGeometry geometry;
    const int32_t adjusted = adjustPageForLoad(&directory, &geometry);
    if (adjusted != pxOk) return adjusted;
    fitStripTables(&directory, directory.fileSize, &page.maxStripBytes);
    choosePackedForm(file.handle(), &directory, &geometry);
    page.rowBytes = geometry.rowBytes;
    page.reduce12 = geometry.reduce12;

    setUpBitmap(bitmap, directory);
    const int32_t palette = setUpPalette(file.handle(), cursor.byteOrder, &directory, bitmap);
    if (palette != pxOk) return palette;
    // Decided on the colorCount the bitmap holds before its header is written.
    if (bitmap->bitsPerPixel <= 8 && bitmap->colorCount > 0) krnUpdatePalette(bitmap);
    finishBitmapHeader(bitmap, requestedBits, directory.paletteColors);

    return readPage(request, page);
}
