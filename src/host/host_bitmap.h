// The host's bitmap of a loaded page: the HostBitmap the filter prepares, and the pixel memory the
// host owns. The row callback assembles the rows the filter hands over (one at a time, or bands of
// rows bytesPerLine apart) into that memory, and never writes past the bitmap's rows.
#pragma once

#include <cstdint>
#include <vector>

#include "pxtif/filter.h"
#include "stored_page.h"

namespace pxhost {

// The largest page the host keeps in memory.
constexpr int64_t maxPageBytes = int64_t{1} << 30;

// A result of the row callback when the page is too large for the host.
constexpr int32_t pageTooLarge = pxNoMemory;

struct PageBitmap {
    HostBitmap bitmap{};
    // Geometry of the pixel memory, taken from the bitmap when the first rows arrive.
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t rowBytes = 0;  // bytes of one row, unpadded; also the row stride of pixels
    bool geometryFixed = false;
    bool tooLarge = false;  // the bitmap asked for more than maxPageBytes
    int32_t rowsReceived = 0;  // rows stored so far, in file order
    std::vector<uint8_t> pixels;
    // The page as the filter's directory decoding sees it before the load: its depth, its
    // Orientation, and the strips whose data ends early. width 0 when it could not be described.
    pxtif::StoredPage stored{};
};

// Clears the bitmap and asks for the given depth.
void startPage(PageBitmap& page, int32_t requestedBits);
// Takes the geometry from the bitmap and provides zeroed pixel memory for it; once per page, also
// called after the load for a page that delivered no rows. 1, or pageTooLarge.
int32_t fixPageGeometry(PageBitmap& page);
// The RowCallback: userData is the address of the PageBitmap.
int32_t PXTIF_CALL receiveRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData);

// Row y of the page as a person sees it, the top row first (rows of a bottom-up page are turned).
const uint8_t* displayRow(const PageBitmap& page, int32_t y);
// The colours of a display row, 0xRRGGBB: through the palette for 1 to 8 bits, 5-5-5 words low byte
// first for 16 bits, R, G, B for 24 and 32 bits (the fourth byte of 32 dropped).
void pageColourRow(const PageBitmap& page, int32_t y, uint32_t* colours);

}  // namespace pxhost
