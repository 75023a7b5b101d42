// libtiff as the peer that reads a page, for the tests that compare with libtiff: the fields of a
// directory as libtiff reads them, and its rows as libtiff's scanline interface decodes them.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The fields of a directory that the peer tests compare or decode by.
struct LibtiffFields {
    uint32_t width = 0, height = 0, rowsPerStrip = 0, tileWidth = 0, tileLength = 0, t4Options = 0;
    uint16_t compression = 0, bitsPerSample = 0, samples = 0, photometric = 0, planar = 0, fillOrder = 0;
    uint16_t predictor = 0, sampleFormat = 0;
    float xResolution = 0;
    bool tiled = false;
    std::vector<uint32_t> offsets, counts;  // of every strip or tile
};

// libtiffDefaults: fields the file leaves out read as libtiff's defaults (as a reader of the file
// sees them); asWritten: as 0 (to check what a writer wrote).
enum class LibtiffFieldsRead { libtiffDefaults, asWritten };

// The fields of the directory tif is on. Predictor is read on LZW and Deflate pages only, Group 3
// options on Group 3 pages only: libtiff knows these fields only with their codecs.
inline LibtiffFields libtiffFields(TIFF* tif, LibtiffFieldsRead read = LibtiffFieldsRead::libtiffDefaults) {
    const bool defaults = read == LibtiffFieldsRead::libtiffDefaults;
    auto field = [tif, defaults](uint32_t tag, auto* value) {
        if (defaults) {
            TIFFGetFieldDefaulted(tif, tag, value);
        } else {
            TIFFGetField(tif, tag, value);
        }
    };
    LibtiffFields f;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
    if (defaults) f.compression = COMPRESSION_NONE;
    field(TIFFTAG_COMPRESSION, &f.compression);
    field(TIFFTAG_BITSPERSAMPLE, &f.bitsPerSample);
    field(TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    field(TIFFTAG_PLANARCONFIG, &f.planar);
    field(TIFFTAG_FILLORDER, &f.fillOrder);
    field(TIFFTAG_SAMPLEFORMAT, &f.sampleFormat);
    field(TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &f.xResolution);
    if (f.compression == COMPRESSION_LZW || f.compression == COMPRESSION_ADOBE_DEFLATE ||
        f.compression == COMPRESSION_DEFLATE) {
        field(TIFFTAG_PREDICTOR, &f.predictor);
    } else if (defaults) {
        f.predictor = PREDICTOR_NONE;
    }
    if (f.compression == COMPRESSION_CCITTFAX3) field(TIFFTAG_GROUP3OPTIONS, &f.t4Options);
    f.tiled = TIFFIsTiled(tif) != 0;
    if (f.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &f.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &f.tileLength);
    }
    const uint32_t chunks = f.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t s = 0; s < chunks; ++s) {
        f.offsets.push_back(uint32_t(TIFFGetStrileOffset(tif, s)));
        f.counts.push_back(uint32_t(TIFFGetStrileByteCount(tif, s)));
    }
    return f;
}

// The text of an ASCII field of the directory tif is on, or null when it has none.
inline const char* libtiffText(TIFF* tif, uint32_t tag) {
    char* text = nullptr;
    return TIFFGetField(tif, tag, &text) == 1 ? text : nullptr;
}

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
    LibtiffRows rows = libtiffScanlines(tif, libtiffFields(tif).height, 0, whole);
    TIFFClose(tif);
    return rows;
}

}  // namespace testsupport
