#include "for_host/stored_page.h"

#include <algorithm>

#include "pxtif/kernel.h"
#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "tiff/tiff_cursor.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

namespace {

int64_t ceilingOf(int64_t total, int64_t step) { return step > 0 ? (total + step - 1) / step : 1; }

// The stored rows strip `index` holds: strips run across, then down, then plane by plane.
void rowsOfStrip(const TiffDirectory& d, int64_t index, int64_t across, int64_t perPlane, int32_t* first, int32_t* last) {
    const int64_t rows = d.rowsPerStrip > 0 ? d.rowsPerStrip : d.height;
    const int64_t down = (index % perPlane) / across;
    *first = static_cast<int32_t>(std::min<int64_t>(down * rows + 1, d.height));
    *last = static_cast<int32_t>(std::min<int64_t>((down + 1) * rows, d.height));
}

// Compares the strips the rows need with what the tables and the file hold, as the load reads
// them: strips end at the first one with no offset or no count, and a count stops at the file's end.
void findShortStrips(const TiffDirectory& d, StoredPage* page) {
    const int64_t rows = d.rowsPerStrip > 0 ? d.rowsPerStrip : d.height;
    const int64_t across = d.tileWidth > 0 ? ceilingOf(d.width, d.tileWidth) : 1;
    const int64_t perPlane = across * ceilingOf(d.height, rows);
    const int64_t planes = d.planarConfig == 2 ? std::max(d.samplesPerPixel, 1) : 1;
    const int64_t needed = perPlane * planes;
    page->stripCount = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
    // A page stored without byte counts has none to compare with but the uncompressed size; an
    // old-style JPEG page may keep its whole stream outside the strips.
    if (d.byteCountsGuessed && d.compression != 1) return;
    if (d.compression == 6) return;
    bool ended = false;
    for (int64_t i = 0; i < needed; ++i) {
        int64_t missing = 0;
        if (!ended && (i >= d.stripCount || d.stripOffsets[i] == 0 || d.stripByteCounts[i] == 0)) ended = true;
        if (!ended) {
            const int64_t end = int64_t{d.stripOffsets[i]} + d.stripByteCounts[i];
            if (end <= d.fileSize) continue;
            missing = int64_t{d.stripOffsets[i]} >= d.fileSize ? 0 : end - d.fileSize;
        }
        int32_t first = 0;
        int32_t last = 0;
        rowsOfStrip(d, i, across, perPlane, &first, &last);
        if (page->shortStrips == 0) {
            page->firstShortStrip = static_cast<int32_t>(i + 1);
            page->bytesMissing = missing;
            page->firstRowShort = first;
            page->lastRowShort = last;
        }
        page->firstRowShort = std::min(page->firstRowShort, first);
        page->lastRowShort = std::max(page->lastRowShort, last);
        ++page->shortStrips;
    }
}

}  // namespace

int32_t describeStoredPage(const char* path, int32_t pageNumber, StoredPage* page) {
    *page = StoredPage{};
    page->orientation = 1;
    const int32_t handle = krnOpen(path, krnOpenForReading, krnModeRead);
    if (handle < 0) return 0;
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t described = 0;
    const WalkResult walked = walkToPageRemembering(handle, &cursor, &directory, pageNumber, 1, &described);
    krnClose(handle);
    if (walked != WalkResult::described) return 0;
    page->width = directory.width;
    page->height = directory.height;
    page->bitsPerPixel = directory.bitsPerPixel;
    if (directory.orientation >= 1 && directory.orientation <= 8) page->orientation = directory.orientation;
    page->tiled = directory.tileWidth != directory.width;
    if (directory.width > 0 && directory.height > 0) findShortStrips(directory, page);
    releaseStripTables(&directory);
    return 1;
}

}  // namespace pxtif
