/*
 * Collects the decoded rows of a page and turns them into colours for display. startPage resets
 * the record, receiveRows appends rows in the order they come, with fixPageGeometry sizing the
 * memory on the first call, and displayRow and pageColourRow read the result. Size and depth are
 * copied from the bitmap once and hold from then on, while the palette and viewPerspective are
 * read from the bitmap at display time.
 */
#include "host/host_bitmap.h"

#include <algorithm>
#include <cstring>

#include "host/colour_summary.h"

namespace pxhost {

void startPage(PageBitmap& page, int32_t requestedBits) {
    page = PageBitmap{};
    page.bitmap.bitsPerPixel = requestedBits;
}

int32_t fixPageGeometry(PageBitmap& page) {
    if (page.geometryFixed) return 1;
    const HostBitmap& bitmap = page.bitmap;
    const int32_t width = std::max(bitmap.width, 0);
    const int32_t height = std::max(bitmap.height, 0);
    const int32_t bits = std::max(bitmap.bitsPerPixel, 0);
    // Rounds up to whole bytes, in 64 bits so that the product cannot overflow: 10 pixels of 1 bit
    // take 2 bytes.
    const int64_t rowBytes = (static_cast<int64_t>(width) * bits + 7) / 8;
    // Testing the row alone first keeps rowBytes * height in range, since it then multiplies at
    // most 2^30 by less than 2^31.
    if (rowBytes > maxPageBytes || rowBytes * height > maxPageBytes) {
        page.tooLarge = true;
        return pageTooLarge;
    }
    page.width = width;
    page.height = height;
    page.bitsPerPixel = bits;
    page.rowBytes = static_cast<int32_t>(rowBytes);
    page.pixels.assign(static_cast<size_t>(rowBytes * height), 0);
    page.geometryFixed = true;
    return 1;
}

int32_t PXTIF_CALL receiveRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    PageBitmap& page = *reinterpret_cast<PageBitmap*>(userData);
    // Comes before the test for rows, so even a call that brings none fixes the geometry.
    const int32_t fixed = fixPageGeometry(page);
    if (fixed != 1) return fixed;
    if (rows == nullptr || rowCount <= 0) return 1;
    // A band's rows lie bytesPerLine apart; a single row is just the decoded row. Either way no
    // more than one row of the bitmap is taken from each, and rows past the bitmap are dropped.
    const int32_t stride = bitmap->bytesPerLine;
    int32_t copyBytes = page.rowBytes;
    // With page rows of 100 bytes and a stride of 80, 80 bytes are copied and the other 20 stay
    // zero; a lone row without a stride is copied at full length.
    if (rowCount > 1 || stride > 0) copyBytes = std::min(copyBytes, std::max(stride, 0));
    const int32_t rowsLeft = page.height - page.rowsReceived;
    const int32_t take = std::min(rowCount, rowsLeft);
    for (int32_t r = 0; r < take; ++r) {
        uint8_t* target = page.pixels.data() + static_cast<size_t>(page.rowsReceived) * static_cast<size_t>(page.rowBytes);
        std::memcpy(target, rows + static_cast<size_t>(r) * static_cast<size_t>(std::max(stride, 0)),
                    static_cast<size_t>(copyBytes));
        ++page.rowsReceived;
    }
    return 1;
}

// y must lie between 0 and height - 1. In a bottom-up page of 100 rows, y 0 reads stored row 99.
const uint8_t* displayRow(const PageBitmap& page, int32_t y) {
    const int32_t stored = page.bitmap.viewPerspective == 2 ? page.height - 1 - y : y;
    return page.pixels.data() + static_cast<size_t>(stored) * static_cast<size_t>(page.rowBytes);
}

namespace {

uint32_t paletteColour(const HostBitmap& bitmap, uint32_t index) {
    const PxRgbQuad& entry = bitmap.palette[index & 0xFF];
    return (uint32_t{entry.rgbRed} << 16) | (uint32_t{entry.rgbGreen} << 8) | entry.rgbBlue;
}

// Repeats the top three bits at the bottom so that 31 becomes 255; the shift alone would stop at
// 248.
uint32_t widen5(uint32_t value) { return (value << 3) | (value >> 2); }

}  // namespace

// colours needs room for page.width entries.
void pageColourRow(const PageBitmap& page, int32_t y, uint32_t* colours) {
    const uint8_t* row = displayRow(page, y);
    const HostBitmap& bitmap = page.bitmap;
    const int32_t width = page.width;
    switch (page.bitsPerPixel) {
        case 1:
            // The leftmost pixel is the highest bit: x 10 reads bit 5 of byte 1.
            for (int32_t x = 0; x < width; ++x) colours[x] = paletteColour(bitmap, (row[x >> 3] >> (7 - (x & 7))) & 1u);
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x) {
                colours[x] = paletteColour(bitmap, (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0xFu);
            }
            break;
        case 8:
            for (int32_t x = 0; x < width; ++x) colours[x] = paletteColour(bitmap, row[x]);
            break;
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t word = row[2 * x] | (uint32_t{row[2 * x + 1]} << 8);
                colours[x] = rgb(widen5((word >> 10) & 31), widen5((word >> 5) & 31), widen5(word & 31));
            }
            break;
        case 24:
        case 32: {
            const int32_t step = page.bitsPerPixel / 8;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* pixel = row + static_cast<size_t>(x) * static_cast<size_t>(step);
                colours[x] = rgb(pixel[0], pixel[1], pixel[2]);
            }
            break;
        }
        default:
            // Other depths give black, so the caller's row is filled in every case.
            std::fill(colours, colours + width, 0u);
            break;
    }
}

}  // namespace pxhost
