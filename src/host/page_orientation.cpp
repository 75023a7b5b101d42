/*
 * Turns a page from stored order into display order by working out where each stored pixel is seen
 * and copying it there in a second buffer. The pixel helpers hide the depth, so one loop serves
 * packed 1-bit and 4-bit rows as well as whole-byte pixels. The second buffer is needed because a
 * pixel's new place may hold one not yet read. The page's size must still describe the stored rows
 * on entry, and a second call would turn the page again.
 */
#include "page_orientation.h"

#include <vector>


namespace pxhost {

namespace {

// Packed pixels lie most significant bits first: at 1 bit, x = 10 reads byte 1 and shifts it by 7
// - 2 = 5.
uint32_t pixelAt(const uint8_t* row, int32_t x, int32_t bits) {
    switch (bits) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0xFu;
        default: {
            const int32_t bytes = bits / 8;
            uint32_t value = 0;
            // The lowest byte comes first here and in putPixel, so a 24-bit pixel keeps its byte
            // order whatever the machine's own.
            for (int32_t b = 0; b < bytes; ++b) value |= uint32_t{row[static_cast<int64_t>(x) * bytes + b]} << (8 * b);
            return value;
        }
    }
}

void putPixel(uint8_t* row, int32_t x, int32_t bits, uint32_t value) {
    switch (bits) {
        case 1: {
            const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
            // Only the addressed bit changes, since its neighbours may already be written: a
            // mirrored row fills each byte from the low bit upward.
            row[x >> 3] = static_cast<uint8_t>(value != 0 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
            break;
        }
        case 4: {
            uint8_t& byte = row[x >> 1];
            byte = (x & 1) == 0 ? static_cast<uint8_t>((byte & 0x0F) | value << 4) : static_cast<uint8_t>((byte & 0xF0) | value);
            break;
        }
        default: {
            const int32_t bytes = bits / 8;
            for (int32_t b = 0; b < bytes; ++b) row[static_cast<int64_t>(x) * bytes + b] = static_cast<uint8_t>(value >> (8 * b));
            break;
        }
    }
}

}  // namespace

// Where the stored first row and column are seen, in TIFF's words, and what the load does for it.
const char* orientationText(uint32_t orientation) {
    switch (orientation) {
        case 2: return "top right (shown mirrored left to right)";
        case 3: return "bottom right (shown turned half round)";
        case 4: return "bottom left (shown mirrored top to bottom)";
        case 5: return "left top (shown transposed)";
        case 6: return "right top (shown turned a quarter clockwise)";
        case 7: return "right bottom (shown transversed)";
        case 8: return "left bottom (shown turned a quarter anticlockwise)";
        default: return "top left (as stored)";
    }
}

void orientPage(PageBitmap& page, uint32_t orientation) {
    if (orientation < 1 || orientation > 8 || page.width <= 0 || page.height <= 0) orientation = 1;
    // Set before the early return, so that a page needing no rearrangement is marked top-down too.
    page.bitmap.viewPerspective = 0;
    if (orientation == 1) return;
    const int32_t w = page.width;
    const int32_t h = page.height;
    const int32_t bits = page.bitsPerPixel;
    // 5 to 8: the stored rows are the picture's columns.
    const bool transposed = orientation >= 5;
    const int32_t outWidth = transposed ? h : w;
    const int32_t outHeight = transposed ? w : h;
    // Rows are rounded up to whole bytes, without further padding: 10 pixels at 1 bit take 17 / 8
    // = 2 bytes.
    const auto outRowBytes = static_cast<int32_t>((static_cast<int64_t>(outWidth) * bits + 7) / 8);
    std::vector<uint8_t> out(static_cast<size_t>(outRowBytes) * static_cast<size_t>(outHeight), 0);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = page.pixels.data() + static_cast<size_t>(r) * static_cast<size_t>(page.rowBytes);
        for (int32_t c = 0; c < w; ++c) {
            // Where stored pixel (column c, row r) is seen.
            int32_t x = c;
            int32_t y = r;
            // Example: a stored page 3 wide and 2 high with orientation 6 becomes 2 wide and 3
            // high. Stored (0, 0) goes to x = 1, y = 0, the top right corner, and stored (2, 1) to
            // x = 0, y = 2, the bottom left.
            switch (orientation) {
                case 2: x = w - 1 - c; break;                   // mirrored left to right
                case 3: x = w - 1 - c; y = h - 1 - r; break;    // turned half round
                case 4: y = h - 1 - r; break;                   // mirrored top to bottom
                case 5: x = r; y = c; break;                    // transposed
                case 6: x = h - 1 - r; y = c; break;            // turned a quarter clockwise
                case 7: x = h - 1 - r; y = w - 1 - c; break;    // transversed
                case 8: x = r; y = w - 1 - c; break;            // turned a quarter anticlockwise
                default: break;
            }
            putPixel(out.data() + static_cast<size_t>(y) * static_cast<size_t>(outRowBytes), x, bits, pixelAt(row, c, bits));
        }
    }
    page.pixels.swap(out);
    page.width = outWidth;
    page.height = outHeight;
    page.rowBytes = outRowBytes;
    page.bitmap.width = outWidth;
    page.bitmap.height = outHeight;
}

}  // namespace pxhost
