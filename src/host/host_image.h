// An image read from a PNG or PNM file, held by the host for saving: grey levels, RGB triplets or
// palette indices, one or three bytes per pixel, rows top first. Transparency is already flattened
// onto white, as the page would look on paper.
#pragma once

#include <cstdint>
#include <vector>

#include "colour_summary.h"

namespace pxhost {

enum class ImageKind { grey, rgb, palette };

// The largest image the host reads into memory.
constexpr int64_t maxImageBytes = int64_t{1} << 30;

struct HostImage {
    int32_t width = 0;
    int32_t height = 0;
    ImageKind kind = ImageKind::grey;
    std::vector<uint8_t> pixels;    // width × height samples of bytesPerPixel(kind) bytes
    std::vector<uint32_t> palette;  // 0xRRGGBB, for ImageKind::palette
    uint32_t xResolution = 0;       // dots per inch, 0 when the file gives none
    uint32_t yResolution = 0;
    bool transparencyFlattened = false;  // some pixel was not opaque
};

inline int32_t bytesPerPixel(ImageKind kind) { return kind == ImageKind::rgb ? 3 : 1; }

// The colours of row y, 0xRRGGBB (a palette index past the palette gives black).
void imageColourRow(const HostImage& image, int32_t y, uint32_t* colours);

// What colours the image uses, up to `limit` of them. Grey and palette images are summarised from
// the sample values that occur, RGB images pixel by pixel.
ColourSummary summariseImage(const HostImage& image, size_t limit);

}  // namespace pxhost
