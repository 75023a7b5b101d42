// fltInfo: describes one page of a file the host opened, from its directory alone.
#include <limits>

#include "checked_math.h"
#include "frame/string_copy.h"
#include "tiff/page_walk.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/filter.h"

using namespace pxtif;

namespace {

constexpr int32_t headerMode = 0;

// The display name of a compression; false for one the filter cannot describe. *name stays null
// for uncompressed pages, whose name field the host keeps.
bool compressionName(int32_t compression, const char** name) {
    *name = nullptr;
    switch (compression) {
        case compression::none: return true;
        case compression::modifiedHuffman: *name = "CCITT"; return true;
        case compression::group3: *name = "CCITT Group 3 Fax"; return true;
        case compression::group4: *name = "CCITT Group 4 Fax"; return true;
        case compression::lzw: *name = "LZW"; return true;
        case compression::packBits: *name = "Run Length"; return true;
        default: return false;
    }
}

// Bytes of the decoded page with every row padded to 4 bytes, computed in full; false when that is
// no 32-bit size.
bool paddedImageSize(const TiffDirectory& directory, uint32_t* size) {
    // Two 32-bit factors always fit in 64 bits; the height can take the product past them.
    const int64_t rowBytes = (int64_t{directory.width} * directory.bitsPerPixel + 31) / 32 * 4;
    int64_t bytes = 0;
    if (!pxcommon::checkedMul(rowBytes, int64_t{directory.height}, &bytes)) return false;
    if (bytes < 0 || bytes > std::numeric_limits<uint32_t>::max()) return false;
    *size = static_cast<uint32_t>(bytes);
    return true;
}

}  // namespace

int32_t PXTIF_CALL fltInfo(InfoBlock* request) {
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t page = 1;
    const WalkResult walked = walkToPage(request->fileHandle, &cursor, &directory, request->pageNumber, headerMode, &page);
    if (walked == WalkResult::noMemory) return pxNoMemory;
    if (walked != WalkResult::described) return pxNotFound;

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
