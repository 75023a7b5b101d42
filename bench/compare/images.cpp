/*
 * Draws the benchmark's pictures from fixed seeds, so the same size and depth give the same pixels
 * on each run. A photograph is planned once as a set of discs and two light waves, then rendered a
 * row at a time in floats, given noise and cut to bytes. The dithered page starts from the grey
 * photograph and pushes rounding errors ahead and down, while the text page takes its bits from
 * the fax fixtures. All of them size their buffer through blankImage.
 */
#include "compare/images.h"

#include <algorithm>
#include <cmath>

#include "support/fax_fixtures.h"

namespace compare {

namespace {

// xorshift64*: fast, and the same numbers on every platform.
struct Random {
    // Must start non-zero: shifts and xors would keep a zero state at zero for good.
    uint64_t state;
    uint32_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return uint32_t((state * 0x2545F4914F6CDD1Du) >> 32);
    }
    // Gives 0 to n - 1; n must be above 0, as the remainder by zero is undefined.
    int32_t below(int32_t n) { return int32_t(next() % uint32_t(n)); }
};

struct Disc {
    float x, y, radius;
    float colour[3];
    float shade;  // brightness change across the disc, for a rounded look
};

// The scene in linear floats, three channels, row by row into out.
void sceneRow(int32_t y, int32_t width, int32_t height, const std::vector<Disc>& discs,
              const std::vector<float>& waveX, const std::vector<float>& waveY, Random& noise, float* out) {
    const float fy = float(y) / float(height);
    for (int32_t x = 0; x < width; ++x) {
        const float fx = float(x) / float(width);
        // Sky to ground, with soft light falling across the picture.
        const float light = 0.55f + 0.35f * waveX[size_t(x)] * waveY[size_t(y)];
        float* p = out + 3 * size_t(x);
        p[0] = (90 + 120 * fy) * light;
        p[1] = (110 + 80 * fx) * light;
        p[2] = (200 - 150 * fy) * light;
    }
    // Discs replace the background and one another, so a later disc in the list covers an earlier
    // one.
    for (const Disc& d : discs) {
        const float dy = float(y) - d.y;
        // Also keeps the value under the square root below positive.
        if (std::fabs(dy) >= d.radius) continue;
        const float half = std::sqrt(d.radius * d.radius - dy * dy);
        // A disc may hang over the side, hence the clamping. With its centre at 100 and half at 30
        // the span is 70 to 130, as to is one past the end.
        const int32_t from = std::max(0, int32_t(d.x - half));
        const int32_t to = std::min(width, int32_t(d.x + half) + 1);
        for (int32_t x = from; x < to; ++x) {
            const float t = 1.0f + d.shade * (float(x) - d.x + dy) / d.radius;
            float* p = out + 3 * size_t(x);
            for (int c = 0; c < 3; ++c) p[c] = d.colour[c] * t;
        }
    }
    for (int32_t x = 0; x < 3 * width; ++x) {
        // Triangular noise of a few levels, as a sensor leaves it.
        const uint32_t r = noise.next();
        // The difference of two 3-bit numbers runs from -7 to 7, with 0 the likeliest.
        out[x] += float(int32_t(r & 7) - int32_t((r >> 3) & 7));
    }
}

// Clamps before the cast, because converting a float outside the byte range is undefined. The
// fraction is dropped: 99.9 gives 99.
uint8_t level(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// The scene in grey levels, one float a pixel, for dithering.
std::vector<float> greyScene(int32_t width, int32_t height) {
    const Image grey = photograph(width, height, 8);
    return std::vector<float>(grey.pixels.begin(), grey.pixels.end());
}

Image blankImage(int32_t width, int32_t height, int32_t bitsPerPixel) {
    Image image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    image.rowBytes = (size_t(width) * size_t(bitsPerPixel) + 7) / 8;
    image.pixels.assign(image.rowBytes * size_t(height), 0);
    return image;
}

}  // namespace

Image photograph(int32_t width, int32_t height, int32_t bitsPerPixel) {
    Random random{0x5EED0001u};
    std::vector<Disc> discs;
    for (int i = 0; i < 40; ++i) {
        Disc d;
        d.x = float(random.below(width));
        d.y = float(random.below(height));
        d.radius = float(width) * float(2 + random.below(20)) / 100.0f;
        for (float& c : d.colour) c = float(30 + random.below(200));
        d.shade = float(random.below(60)) / 100.0f - 0.3f;
        discs.push_back(d);
    }
    std::vector<float> waveX(static_cast<size_t>(width)), waveY(static_cast<size_t>(height));
    for (int32_t x = 0; x < width; ++x) waveX[size_t(x)] = std::sin(float(x) * 6.0f / float(width) + 0.4f);
    for (int32_t y = 0; y < height; ++y) waveY[size_t(y)] = std::cos(float(y) * 4.0f / float(height) + 1.1f);

    Image image = blankImage(width, height, bitsPerPixel);
    std::vector<float> scene(3 * size_t(width));
    // One generator runs through the whole picture, so the rows must be rendered from the top down
    // to give the same noise.
    Random noise{0x5EED0002u};
    for (int32_t y = 0; y < height; ++y) {
        sceneRow(y, width, height, discs, waveX, waveY, noise, scene.data());
        uint8_t* row = image.pixels.data() + size_t(y) * image.rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const float* p = &scene[3 * size_t(x)];
            if (bitsPerPixel == 24) {
                for (int c = 0; c < 3; ++c) row[3 * x + c] = level(p[c]);
            } else {
                row[x] = level(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
            }
        }
    }
    return image;
}

Image textPage(int32_t width, int32_t height) {
    const faxtest::Page letter = faxtest::documentPage(width, height, 7);
    Image image = blankImage(width, height, 1);
    // Replaces the blank buffer whole, so the bits must come in rows of image.rowBytes.
    image.pixels = letter.bits;
    return image;
}

Image ditheredPage(int32_t width, int32_t height) {
    std::vector<float> grey = greyScene(width, height);
    Image image = blankImage(width, height, 1);
    // Floyd and Steinberg's weights: 7/16 ahead, 3/16, 5/16 and 1/16 on the row below.
    for (int32_t y = 0; y < height; ++y) {
        float* here = &grey[size_t(y) * size_t(width)];
        float* below = y + 1 < height ? here + width : nullptr;
        uint8_t* row = image.pixels.data() + size_t(y) * image.rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const bool black = here[x] < 128.0f;
            // A level of 100 turns black with error 100, which spreads as 43.75 ahead and 18.75,
            // 31.25 and 6.25 below. A level of 200 turns white with error -55 and darkens its
            // neighbours. Shares that would fall outside the page are dropped.
            const float error = here[x] - (black ? 0.0f : 255.0f);
            if (black) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            if (x + 1 < width) here[x + 1] += error * 7 / 16;
            if (below != nullptr) {
                if (x > 0) below[x - 1] += error * 3 / 16;
                below[x] += error * 5 / 16;
                if (x + 1 < width) below[x + 1] += error * 1 / 16;
            }
        }
    }
    return image;
}

}  // namespace compare
