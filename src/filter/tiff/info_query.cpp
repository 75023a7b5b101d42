// fltInfo: describes one page of a file the host opened, from its directory alone.
#include <limits>

#include "filter/common/checked_math.h"
#include "filter/frame/string_copy.h"
#include "filter/tiff/page_walk.h"
#include "pxtif/filter.h"

namespace {

constexpr int32_t headerMode = 0;

// The display name of a compression; false for one the filter cannot describe. *name stays null
// for uncompressed pages, whose name field the host keeps.
bool compressionName(int32_t compression, const char** name) {
    *name = nullptr;
    switch (compression) {
        case 1: return true;
        case 2: *name = "CCITT"; return true;
        case 3: *name = "CCITT Group 3 Fax"; return true;
        case 4: *name = "CCITT Group 4 Fax"; return true;
        case 5: *name = "LZW"; return true;
        case 32773: *name = "Run Length"; return true;
        default: return false;
    }
}

// Bytes of the decoded page with every row padded to 4 bytes, computed in full; false when that is
// no 32-bit size.
bool paddedImageSize(const TiffDirectory& directory, uint32_t* size) {
    // Two 32-bit factors always fit in 64 bits; the height can take the product past them.
    const int64_t rowBytes = (int64_t{directory.width} * directory.bitsPerPixel + 31) / 32 * 4;
    int64_t bytes = 0;
    if (!pxtif::checkedMul(rowBytes, int64_t{directory.height}, &bytes)) return false;
    if (bytes < 0 || bytes > std::numeric_limits<uint32_t>::max()) return false;
    *size = static_cast<uint32_t>(bytes);
    return true;
}

}  // namespace

int32_t PXTIF_CALL fltInfo(InfoBlock* request) {
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t page = 1;
    const int32_t walked = walkToPage(request->fileHandle, &cursor, &directory, request->pageNumber, headerMode, &page);
    if (walked != 1) return walked;

    ImageInfo* info = request->info;
    info->formatCode = tiffFormatCode;
    const char* name = nullptr;
    uint32_t imageSize = 0;
    // Everything that can refuse the page is settled before the host's record is filled.
    if (!compressionName(directory.compression, &name) || !paddedImageSize(directory, &imageSize))
        return pxNotFound;
    if (name != nullptr) lstrcpyA(info->compressionName, name);
    info->width = directory.width;
    info->height = directory.height;
    info->bitsPerPixel = directory.bitsPerPixel;
    info->viewPerspective = directory.viewPerspective;
    info->lowDepth = directory.bitsPerPixel <= 16 ? 1 : 0;
    info->imageSize = imageSize;
    info->xResolution = directory.xResolution;
    info->yResolution = directory.yResolution;
    info->grayResponseUnit = directory.grayResponseUnit;
    info->describedPage = page;
    return pxOk;
}
