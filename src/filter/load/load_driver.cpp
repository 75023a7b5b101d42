// fltLoad: decodes one page of a TIFF file into the host's bitmap, handing the rows to the host's
// rowCallback through the reader for the page's compression.
#include "kernel_guards.h"
#include "load/fax_handover.h"
#include "load/lzw_reader.h"
#include "load/mh_reader.h"
#include "load/packbits_reader.h"
#include "load/packed_samples.h"
#include "load/page_load.h"
#include "load/page_samples.h"
#include "load/page_setup.h"
#include "load/palette_setup.h"
#include "load/strip_fit.h"
#include "load/uncompressed_reader.h"
#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

using namespace pxtif;

namespace {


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
        case compression::none:
        case compression::modifiedHuffman:
        case compression::group3:
        case compression::group4:
        case compression::lzw:
        case compression::packBits: return true;
        default: return false;
    }
}

int32_t readPage(LoadBlock* request, const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (!readsCompression(directory.compression)) return pxUnsupportedCompression;
    // Every reader starts at the first strip; a page without one has nothing to read.
    if (directory.stripCount <= 0) return pxBadHeader;
    switch (directory.compression) {
        case compression::none: return readUncompressedPage(page);
        case compression::modifiedHuffman: return readMhPage(page);
        case compression::group3:
        case compression::group4:
            // The fax codec hands over rows of one bit a pixel: a bitmap set up deeper than that
            // would have the host read past each row.
            if (directory.bitsPerPixel != 1) return pxUnsupportedDepth;
            return loadFaxPage(request, page);
        case compression::lzw: return readLzwPage(page);
        default: return readPackBitsPage(page);
    }
}

}  // namespace

int32_t PXTIF_CALL fltLoad(LoadBlock* request) {
    HostBitmap* bitmap = request->bitmap;
    const int32_t requestedBits = bitmap->bitsPerPixel;
    if (!isHostDepth(requestedBits)) return pxUnsupportedDepth;
    if (request->fileName == nullptr) return pxNoFileName;
    pxcommon::KrnFile file(request->fileName, krnOpenForReading, krnModeRead);
    if (!file.isOpen()) return pxCannotOpen;

    TiffCursor cursor{};
    TiffDirectory directory{};
    StripTablesOwner tables{&directory};
    int32_t describedPage = 0;
    const WalkResult walked = walkToPage(file.handle(), &cursor, &directory, request->pageNumber, 1, &describedPage);
    // A page whose strip tables cannot be read is refused like an unreadable first directory.
    if (walked == WalkResult::noMemory) return pxNoMemory;
    if (walked != WalkResult::described) return pxBadHeader;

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

    // The tables of a colour rule, made once for the page, live as long as the load.
    ColourTables colourTables;
    if (colourRuleHasTables(directory.colourRule)) {
        buildColourTables(directory, &colourTables);
        page.colourTables = &colourTables;
    }

    // From here on the page is read-only: every reader takes what it needs from the record.
    completePageRecord(&page);
    return readPage(request, page);
}
