#include "host_image.h"

#include "colour_summary.h"

namespace pxhost {

void imageColourRow(const HostImage& image, int32_t y, uint32_t* colours) {
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(bytesPerPixel(image.kind));
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * rowBytes;
    const int32_t width = image.width;
    switch (image.kind) {
        case ImageKind::grey:
            for (int32_t x = 0; x < width; ++x) colours[x] = rgb(row[x], row[x], row[x]);
            break;
        case ImageKind::rgb:
            for (int32_t x = 0; x < width; ++x) colours[x] = rgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            break;
        case ImageKind::palette:
            for (int32_t x = 0; x < width; ++x) {
                colours[x] = row[x] < image.palette.size() ? image.palette[row[x]] : black;
            }
            break;
    }
}

}  // namespace pxhost
