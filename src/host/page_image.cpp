/*
 * Turns a loaded page into an image of one byte per palette index or three bytes per RGB pixel,
 * its rows following each other without padding. imageOfPage checks the size, copies the
 * measurements, then works down the display rows. Rows of up to 8 bits go through unpackSamples as
 * indices; deeper rows are resolved by pageColourRow into a row of colours, which is then split
 * into bytes.
 */
#include "page_image.h"

#include <cstring>

#include "image_reader.h"

namespace pxhost {

namespace {

// One byte per pixel from rows of 1, 4 or 8 bits, the first pixel in the high bits.
void unpackSamples(const uint8_t* row, int32_t width, int32_t bits, uint8_t* out) {
    const size_t count = static_cast<size_t>(width);
    if (bits == 8) {
        std::memcpy(out, row, count);
        return;
    }
    if (bits == 4) {
        for (size_t x = 0; x + 1 < count; x += 2) {
            out[x] = static_cast<uint8_t>(row[x / 2] >> 4);
            out[x + 1] = static_cast<uint8_t>(row[x / 2] & 0x0F);
        }
        // An odd width leaves one pixel in the high half of the last byte: with 5 pixels the loop
        // fills 0 to 3, and out[4] comes from row[2].
        if (count % 2 != 0) out[count - 1] = static_cast<uint8_t>(row[count / 2] >> 4);
        return;
    }
    // Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
    for (size_t x = 0; x < count; ++x) out[x] = static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
}

}  // namespace

int32_t imageOfPage(const PageBitmap& page, HostImage* image, std::string* problem) {
    *image = HostImage{};
    const bool indexed = page.bitsPerPixel <= 8;
    const ImageKind kind = indexed ? ImageKind::palette : ImageKind::rgb;
    // Tested before any buffer is sized, so a refused page costs no pixel memory and leaves *image
    // empty.
    if (!imageSizeAllowed(static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.height),
                          static_cast<uint32_t>(bytesPerPixel(kind)))) {
        *problem = "a page of " + std::to_string(page.width) + " x " + std::to_string(page.height) +
                   " pixels is more than the host converts";
        return 0;
    }
    image->width = page.width;
    image->height = page.height;
    image->kind = kind;
    image->xResolution = page.bitmap.xResolution;
    image->yResolution = page.bitmap.yResolution;
    const size_t width = static_cast<size_t>(page.width);
    image->pixels.resize(width * static_cast<size_t>(page.height) * static_cast<size_t>(bytesPerPixel(kind)));
    std::vector<uint32_t> colours(width);
    if (indexed) {
        // The palette indices of a display row are the pixel values; the palette gives the colours.
        const uint32_t entries = 1u << page.bitsPerPixel;
        // Takes all 2^bits entries, 16 for a 4-bit page, so that no index in a row can point past
        // the palette.
        for (uint32_t i = 0; i < entries; ++i) {
            const PxRgbQuad& entry = page.bitmap.palette[i];
            image->palette.push_back(uint32_t{entry.rgbRed} << 16 | uint32_t{entry.rgbGreen} << 8 | entry.rgbBlue);
        }
    }
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* out = image->pixels.data() + static_cast<size_t>(y) * width * static_cast<size_t>(bytesPerPixel(kind));
        if (indexed) {
            unpackSamples(displayRow(page, y), page.width, page.bitsPerPixel, out);
        } else {
            pageColourRow(page, y, colours.data());
            for (size_t x = 0; x < width; ++x) {
                out[3 * x] = static_cast<uint8_t>(colours[x] >> 16);
                out[3 * x + 1] = static_cast<uint8_t>(colours[x] >> 8);
                out[3 * x + 2] = static_cast<uint8_t>(colours[x]);
            }
        }
    }
    return 1;
}

}  // namespace pxhost
