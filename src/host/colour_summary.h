// What colours an image uses: the distinct colours up to a limit, and whether they are all grey or
// all pure black and white. Colours are 0xRRGGBB; rows are fed as arrays of colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pxhost {

constexpr uint32_t black = 0x000000;
constexpr uint32_t white = 0xFFFFFF;

inline uint32_t red(uint32_t colour) { return (colour >> 16) & 0xFF; }
inline uint32_t green(uint32_t colour) { return (colour >> 8) & 0xFF; }
inline uint32_t blue(uint32_t colour) { return colour & 0xFF; }
inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
inline bool isGrey(uint32_t colour) { return red(colour) == green(colour) && green(colour) == blue(colour); }

struct ColourSummary {
    std::vector<uint32_t> colours;  // sorted; complete only when tooMany is false
    bool tooMany = false;           // more distinct colours than the limit
    bool allGrey = true;
    bool blackAndWhite = true;      // every pixel is 0x000000 or 0xFFFFFF
};

// A bit per 24-bit colour (2 MiB), so that counting costs one test per pixel whatever the image.
struct ColourCounter {
    std::vector<uint64_t> seen;
    ColourSummary summary;
    size_t limit = 256;
};

void startCount(ColourCounter& counter, size_t limit);
// The summary of a short list of colours, repeats allowed, without the bit per colour.
ColourSummary summariseList(std::vector<uint32_t> colours, size_t limit);
void countColours(ColourCounter& counter, const uint32_t* colours, int32_t count);
ColourSummary finishCount(ColourCounter& counter);

}  // namespace pxhost
