/*
 * Looks up one page's orientation through a header-mode walk, which leaves no strip tables to
 * release, and falls back to 1 on failure.
 */
#include "for_host/stored_orientation.h"

#include "pxtif/kernel.h"
#include "tiff/page_walk.h"
#include "tiff/tiff_cursor.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

uint32_t storedOrientation(const char* path, int32_t pageNumber) {
    const int32_t handle = krnOpen(path, krnOpenForReading, krnModeRead);
    if (handle < 0) return 1;
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t described = 0;
    // A pageNumber past the chain's end yields the last page's orientation.
    const WalkResult walked = walkToPage(handle, &cursor, &directory, pageNumber, 0, &described);
    krnClose(handle);
    if (walked != WalkResult::described || directory.orientation < 1 || directory.orientation > 8) return 1;
    return directory.orientation;
}

}  // namespace pxtif
