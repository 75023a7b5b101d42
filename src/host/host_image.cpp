/*
 * Presents an image of any kind as 0xRRGGBB colours. imageColourRow expands one row, and
 * summariseImage feeds such rows to a ColourCounter for RGB images. For the kinds with one byte
 * per pixel it maps the sample values that occur to colours and leaves the rest to summariseList.
 */
#include "host_image.h"

#include <array>

namespace pxhost {

void imageColourRow(const HostImage& image, int32_t y, uint32_t* colours) {
    // Rows are unpadded: in an RGB image 10 pixels wide, row 2 starts at byte 60.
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
                // A sample can reach 255 while the palette is shorter, so the index is tested
                // first; summariseImage applies the same rule.
                colours[x] = row[x] < image.palette.size() ? image.palette[row[x]] : black;
            }
            break;
    }
}

ColourSummary summariseImage(const HostImage& image, size_t limit) {
    if (image.kind == ImageKind::rgb) {
        ColourCounter counter;
        startCount(counter, limit);
        std::vector<uint32_t> row(static_cast<size_t>(image.width));
        for (int32_t y = 0; y < image.height; ++y) {
            imageColourRow(image, y, row.data());
            countColours(counter, row.data(), image.width);
        }
        return finishCount(counter);
    }
    std::array<bool, 256> used{};
    for (const uint8_t sample : image.pixels) used[sample] = true;
    std::vector<uint32_t> colours;
    for (uint32_t sample = 0; sample < 256; ++sample) {
        if (!used[sample]) continue;
        if (image.kind == ImageKind::grey) colours.push_back(rgb(sample, sample, sample));
        else colours.push_back(sample < image.palette.size() ? image.palette[sample] : black);
    }
    // Two palette indices may carry the same colour; summariseList merges them, so limit counts
    // colours, not indices.
    return summariseList(std::move(colours), limit);
}

}  // namespace pxhost
