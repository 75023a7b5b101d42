/*
 * Translates a page's directory and bitmap into the fax library's two records, then has that
 * library decode the page. The records live on the stack for the one call, and the strip record
 * borrows the directory's tables.
 */
#include "load/fax_handover.h"
#include "tiff/tiff_numbers.h"

namespace pxtif {

namespace {

// Anything but Group 4 is taken as Group 3, where the lowest bit of t4Options selects
// two-dimensional coding.
int32_t faxModeOf(const TiffDirectory* directory) {
    if (directory->compression == compression::group4) return faxModeGroup4;
    return (directory->t4Options & 1) ? faxModeGroup3TwoD : faxModeGroup3OneD;
}

}  // namespace

void fillFaxRecords(const TiffDirectory* directory, const HostBitmap* bitmap, bool stripLayout, FaxPageInfo* page,
                    FaxStripInfo* strips) {
    uint32_t options = 0;
    if (directory->viewPerspective == 0) options |= faxTopDownRows;
    if (directory->photometric != photometric::whiteIsZero) options |= faxNotWhiteIsZero;
    if (directory->fillOrder != 1) options |= faxReversedBits;
    *page = FaxPageInfo{faxModeOf(directory), bitmap->width, bitmap->height, 1,
                        directory->xResolution, directory->yResolution, 0, options};

    int32_t rowsPerStrip = directory->rowsPerStrip;
    // Strips without a usable row count become one strip of the bitmap's height; tiles keep the
    // directory's value.
    if (stripLayout && rowsPerStrip <= 0) rowsPerStrip = bitmap->height;
    *strips = FaxStripInfo{directory->tileWidth, rowsPerStrip, directory->stripOffsets, directory->stripByteCounts};
}

int32_t loadFaxPage(LoadBlock* request, const PageLoad& page) {
    FaxPageInfo faxPage{};
    FaxStripInfo strips{};
    fillFaxRecords(page.directory, page.bitmap, page.stripLayout, &faxPage, &strips);
    return faxLoad(request, page.handle, &faxPage, &strips, page.bitmap, page.rowCallback, 1, page.userData);
}

}  // namespace pxtif
