// libtiff as the peer that reads a page: its rows as libtiff's scanline interface decodes them,
// for the tests that compare the filter's rows with libtiff's.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using LibtiffRows = std::vector<std::vector<uint8_t>>;

// Rows 0 to height - 1 of plane of the directory tif is on, TIFFScanlineSize bytes each, up to the
// first row libtiff cannot decode; *whole (when given) tells whether every row came.
inline LibtiffRows libtiffScanlines(TIFF* tif, uint32_t height, uint16_t plane = 0, bool* whole = nullptr) {
    LibtiffRows rows;
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    bool all = true;
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, plane) != 1) {
            all = false;
            break;
        }
        rows.push_back(line);
    }
    if (whole != nullptr) *whole = all;
    return rows;
}

// All rows of the first page of the file at path, plane 0; none when the file does not open.
inline LibtiffRows libtiffScanlines(const std::string& path, bool* whole = nullptr) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) {
        if (whole != nullptr) *whole = false;
        return {};
    }
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    LibtiffRows rows = libtiffScanlines(tif, height, 0, whole);
    TIFFClose(tif);
    return rows;
}

}  // namespace testsupport
