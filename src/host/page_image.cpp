#include "host/page_image.h"

#include "host/image_reader.h"

namespace pxhost {

int32_t imageOfPage(const PageBitmap& page, HostImage* image, std::string* problem) {
    *image = HostImage{};
    const bool indexed = page.bitsPerPixel <= 8;
    const ImageKind kind = indexed ? ImageKind::palette : ImageKind::rgb;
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
        for (uint32_t i = 0; i < entries; ++i) {
            const PxRgbQuad& entry = page.bitmap.palette[i];
            image->palette.push_back(uint32_t{entry.rgbRed} << 16 | uint32_t{entry.rgbGreen} << 8 | entry.rgbBlue);
        }
    }
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* out = image->pixels.data() + static_cast<size_t>(y) * width * static_cast<size_t>(bytesPerPixel(kind));
        if (indexed) {
            const uint8_t* row = displayRow(page, y);
            const int32_t bits = page.bitsPerPixel;
            const int32_t perByte = 8 / bits;
            const uint32_t mask = (1u << bits) - 1;
            for (size_t x = 0; x < width; ++x) {
                const int32_t shift = 8 - bits * (1 + static_cast<int32_t>(x % static_cast<size_t>(perByte)));
                out[x] = static_cast<uint8_t>((row[x / static_cast<size_t>(perByte)] >> shift) & mask);
            }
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
