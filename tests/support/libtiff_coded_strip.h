// libtiff as the writer of a codec's strips: it codes a small page as one strip in a compression
// of its own, and gives the strip's coded bytes with the bytes libtiff decodes them to.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/tiff_builder.h"

namespace testsupport {

struct LibtiffCodedStrip {
    std::vector<uint8_t> coded;
    std::vector<uint8_t> decoded;
    std::vector<uint8_t> tables;  // JPEGTables, where the page has them
};

struct LibtiffPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    std::vector<std::pair<uint32_t, int>> codecFields = {};  // (tag, value) set after the compression
    std::vector<std::pair<uint32_t, int>> readFields = {};  // (tag, value) set before libtiff decodes
    bool alpha = false;  // the last sample is unassociated alpha
    uint16_t subsamplingX = 0;  // YCbCrSubsampling, where not 0
    uint16_t subsamplingY = 0;
};

inline LibtiffCodedStrip libtiffCodesStrip(const LibtiffPage& page, const std::vector<uint8_t>& pixels,
                                           const std::string& name) {
    LibtiffCodedStrip strip;
    const std::string path = tempDirectory() + "/" + name;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return strip;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression);
    for (const auto& [tag, value] : page.codecFields) TIFFSetField(tif, tag, value);
    if (page.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (page.subsamplingX != 0) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, page.subsamplingX, page.subsamplingY);
    TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(pixels.data()), tmsize_t(pixels.size()));
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return strip;
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    strip.coded.resize(counts[0]);
    TIFFReadRawStrip(tif, 0, strip.coded.data(), tmsize_t(strip.coded.size()));
    uint32_t tableBytes = 0;
    const uint8_t* tables = nullptr;
    if (page.compression == COMPRESSION_JPEG && TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tableBytes, &tables) && tables) {
        strip.tables.assign(tables, tables + tableBytes);
    }
    for (const auto& [tag, value] : page.readFields) TIFFSetField(tif, tag, value);
    strip.decoded.resize(size_t(TIFFStripSize(tif)));
    const tmsize_t got = TIFFReadEncodedStrip(tif, 0, strip.decoded.data(), tmsize_t(strip.decoded.size()));
    strip.decoded.resize(got > 0 ? size_t(got) : 0);
    TIFFClose(tif);
    return strip;
}

}  // namespace testsupport
