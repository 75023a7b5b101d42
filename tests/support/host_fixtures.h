// Small fixtures of the host tests: loaded pages built by hand, PNG files written and read back with
// libpng directly (independently of the host's own reader and writer), Python with Pillow, and
// whether the filter works at all (through the test host) before the end-to-end tests run.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host_bitmap.h"
#include "host_image.h"
#include "save_source.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"
#include "support/cli_run.h"
#include "support/test_host.h"
#include "support/tiff_builder.h"

namespace hosttest {

using Bytes = std::vector<uint8_t>;

// A page as fltLoad leaves it: geometry from krnInitBitmap, rows stored in file order, palette
// entries given as 0xRRGGBB.
inline pxhost::PageBitmap makePage(int32_t width, int32_t height, int32_t bits, const std::vector<Bytes>& rows,
                                   const std::vector<uint32_t>& palette = {}, uint32_t viewPerspective = 0) {
    pxhost::PageBitmap page;
    pxhost::startPage(page, bits);
    krnInitBitmap(&page.bitmap, width, height, bits);
    for (size_t i = 0; i < palette.size(); ++i) {
        page.bitmap.palette[i] = PxRgbQuad{static_cast<uint8_t>(palette[i]), static_cast<uint8_t>(palette[i] >> 8),
                                         static_cast<uint8_t>(palette[i] >> 16), 0};
    }
    page.bitmap.colorCount = static_cast<int32_t>(palette.size());
    page.bitmap.viewPerspective = viewPerspective;
    for (Bytes row : rows) {
        row.resize(static_cast<size_t>(page.bitmap.bytesPerLine), 0);
        pxhost::receiveRows(&page.bitmap, row.data(), 1, reinterpret_cast<uintptr_t>(&page));
    }
    pxhost::fixPageGeometry(page);
    return page;
}

inline pxhost::HostImage makeImage(pxhost::ImageKind kind, int32_t width, int32_t height, const Bytes& pixels,
                                   const std::vector<uint32_t>& palette = {}) {
    pxhost::HostImage image;
    image.kind = kind;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    image.palette = palette;
    return image;
}

struct PngContent {
    int colourType = -1;
    int bitDepth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Bytes> rows;        // as stored (packed samples)
    std::vector<uint32_t> palette;  // 0xRRGGBB
    bool hasPhys = false;
    uint32_t xPerMetre = 0;
    uint32_t yPerMetre = 0;
};

struct PngFixture {
    int colourType;
    int bitDepth;
    uint32_t width;
    uint32_t height;
    std::vector<Bytes> rows;  // packed samples as PNG stores them (16-bit samples big-endian)
    std::vector<uint32_t> palette = {};
    Bytes transparency = {};  // tRNS of a palette image
    bool interlaced = false;
    uint32_t xPerMetre = 0;  // pHYs in metres when above 0
    uint32_t yPerMetre = 0;
};

namespace detail {
inline bool readPngInto(png_structp png, png_infop info, std::FILE* file, PngContent* content) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    content->width = png_get_image_width(png, info);
    content->height = png_get_image_height(png, info);
    content->colourType = png_get_color_type(png, info);
    content->bitDepth = png_get_bit_depth(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            content->palette.push_back((uint32_t{entries[i].red} << 16) | (uint32_t{entries[i].green} << 8) |
                                       entries[i].blue);
        }
    }
    int unit = 0;
    content->hasPhys = png_get_pHYs(png, info, &content->xPerMetre, &content->yPerMetre, &unit) != 0 &&
                       unit == PNG_RESOLUTION_METER;
    content->rows.assign(content->height, Bytes(png_get_rowbytes(png, info)));
    for (Bytes& row : content->rows) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace detail

inline bool readPngContent(const std::string& path, PngContent* content) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = detail::readPngInto(png, info, file, content);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

namespace detail {
inline bool writePngFrom(png_structp png, png_infop info, std::FILE* file, const PngFixture& fixture) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colourType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    for (size_t i = 0; i < fixture.palette.size(); ++i) {
        entries[i] = png_color{static_cast<png_byte>(fixture.palette[i] >> 16),
                               static_cast<png_byte>(fixture.palette[i] >> 8), static_cast<png_byte>(fixture.palette[i])};
    }
    if (!fixture.palette.empty()) png_set_PLTE(png, info, entries, static_cast<int>(fixture.palette.size()));
    if (!fixture.transparency.empty()) {
        png_set_tRNS(png, info, fixture.transparency.data(), static_cast<int>(fixture.transparency.size()), nullptr);
    }
    if (fixture.xPerMetre > 0) png_set_pHYs(png, info, fixture.xPerMetre, fixture.yPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& row : fixture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}
}  // namespace detail

inline void writePngFixture(const std::string& path, const PngFixture& fixture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    detail::writePngFrom(png, info, file, fixture);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Runs /usr/bin/python3 on the script; true when it exits 0.
inline bool runPython(const std::string& script) {
    const std::string path = testsupport::tempDirectory() + "/host-script.py";
    testsupport::writeTempFile("host-script.py", Bytes(script.begin(), script.end()));
    return clitest::runShell("/usr/bin/python3 " + path) == 0;
}

inline bool pillowAvailable() {
    static const bool available = runPython("import PIL.Image\n");
    return available;
}

// True when fltLoad loads a page of one pixel; the end-to-end tests need it and fail without it.
inline bool filterLoads() {
    static const bool loads = [] {
        testsupport::TiffBuilder tiff;
        tiff.page().image(1, 1).strips({{0x80}});
        return testhost::loadBytes("probe-load.tif", tiff.bytes()).result == 1;
    }();
    return loads;
}

// True when fltSave saves a page of one pixel; the end-to-end tests need it and fail without it.
inline bool filterSaves() {
    static const bool saves = [] {
        testhost::RowSource source;
        testhost::describeSource(&source, 1, 1, 8);
        source.rows = {{0x80}};
        return testhost::saveImage(&source, testhost::savePath("probe-save.tif"), 8, 1).result == 1;
    }();
    return saves;
}

}  // namespace hosttest
