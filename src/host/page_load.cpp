#include "page_load.h"

#include <climits>

#include "page_orientation.h"
#include "tiff_probe.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxhost {

// fltInfo works on a handle its host opened.
int32_t describePage(const std::string& path, int32_t pageNumber, ImageInfo* info) {
    InfoBlock request{};
    request.info = info;
    request.pageNumber = pageNumber;
    request.fileHandle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (request.fileHandle < 0) return pxCannotOpen;
    const int32_t described = fltInfo(&request);
    krnClose(request.fileHandle);
    return described;
}

int32_t requestedDepth(const std::string& path, int32_t pageNumber) {
    ImageInfo info{};
    if (describePage(path, pageNumber, &info) != 1) return 8;
    const int32_t bits = info.bitsPerPixel;
    if (bits == 12) return 8;
    for (const int32_t depth : {1, 4, 8, 16, 24}) {
        if (bits <= depth) return depth;
    }
    return 32;
}

int32_t countPages(const std::string& path) {
    ImageInfo info{};
    const int32_t described = describePage(path, INT32_MAX, &info);
    if (described == 1) return info.describedPage;
    // fltInfo also refuses a file whose last page has a compression it cannot name; the pages are
    // still there, and the host's own walk counts them.
    if (described == 0) {
        const TiffProbe probe = probeTiff(path, INT32_MAX);
        if (probe.header == TiffHeader::classic && probe.pagesWalked > 0 && probe.directoryPastEnd == 0) {
            return probe.pagesWalked;
        }
    }
    return described;
}

int32_t loadPage(const std::string& path, int32_t pageNumber, PageBitmap& page) {
    // One walk to the page tells the depth to ask for (the page's own, a 12-bit page as 8), its
    // Orientation and whether its data is whole. When the page cannot be described, 8 is asked for
    // and the load itself reports why the page cannot be read.
    pxtif::StoredPage stored{};
    const bool known = pxtif::describeStoredPage(path.c_str(), pageNumber, &stored) == 1;
    const int32_t depth = !known ? 8 : stored.bitsPerPixel == 12 ? 8 : stored.bitsPerPixel;
    startPage(page, depth);
    page.stored = stored;
    LoadBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &page.bitmap;
    request.rowCallback = receiveRows;
    request.userData = reinterpret_cast<uintptr_t>(&page);
    request.pageNumber = pageNumber;
    const int32_t result = fltLoad(&request);
    if (result != 1) return result;
    const int32_t fixed = fixPageGeometry(page);
    if (fixed != 1) return fixed;
    orientPage(page, stored.orientation);
    return 1;
}

}  // namespace pxhost
