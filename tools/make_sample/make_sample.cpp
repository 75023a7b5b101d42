// Writes the project's sample file: a small two-page TIFF with text tags, made without any other
// TIFF software so that the main job runs on a fresh clone.
#include <cstdio>
#include <fstream>

#include "support/tiff_builder.h"

using testsupport::Bytes;
using testsupport::TiffBuilder;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample OUT.tif\n", stderr);
        return 2;
    }
    constexpr uint32_t width = 96, height = 64;
    // Page 1: an 8-bit grey ramp with a diagonal band.
    Bytes grey;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            grey.push_back(static_cast<uint8_t>((x + y) / 8 % 2 ? x * 255 / (width - 1) : 255 - y * 3));
    // Page 2: a 1-bit checkerboard of 8-pixel squares, white is zero.
    Bytes bilevel;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t byte = 0; byte < width / 8; ++byte)
            bilevel.push_back(((byte + y / 8) % 2) ? 0xFF : 0x00);

    TiffBuilder tiff('I');
    tiff.page().image(width, height, 8).strips({grey});
    tiff.ascii(270, "pxtif sample: grey ramp").ascii(315, "pxtif developers").ascii(305, "pxtif make_sample");
    tiff.ascii(306, "2026:12:22 12:00:00").rational(282, 300, 1).rational(283, 300, 1).shorts(296, {2});
    tiff.page().image(width, height, 1).shorts(262, {0}).strips({bilevel});
    tiff.ascii(270, "pxtif sample: checkerboard").rational(282, 200, 1).rational(283, 100, 1).shorts(296, {2});

    const Bytes bytes = tiff.bytes();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
