// The pictures the benchmark stores and saves, made the same way on every run: a photograph-like
// scene (RGB or grey), a typed letter and a dithered picture, both bilevel A4 pages at 300 dpi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace compare {

// Rows back to back, rowBytes each; bilevel rows have 1 for black, the first pixel in the most
// significant bit.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 1, 8 (grey) or 24 (R, G, B)
    size_t rowBytes = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * rowBytes; }
    int64_t bytes() const { return int64_t(rowBytes) * height; }
};

constexpr int32_t a4Width = 2480;   // 210 mm at 300 dpi
constexpr int32_t a4Height = 3508;  // 297 mm at 300 dpi

// Soft light, objects with edges and gradients, and sensor noise: what a camera gives, so that
// LZW and PackBits find as little and as much to do as on real photographs.
Image photograph(int32_t width, int32_t height, int32_t bitsPerPixel);
// Lines of glyphs, rules and blots on white.
Image textPage(int32_t width, int32_t height);
// A photograph dithered by error diffusion: short runs everywhere, the hardest page for fax coding.
Image ditheredPage(int32_t width, int32_t height);

}  // namespace compare
