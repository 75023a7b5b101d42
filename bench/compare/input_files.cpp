/*
 * Writes the benchmark's TIFF inputs through libtiff and finds out whether a given file can be
 * compared. Both writers set the page's tags before handing over pixel data, then close the file
 * whether or not the writing worked. The probe judges the first page by its tags and then walks
 * the directories to count the pages. Failures come back as false or as a reason in whyNot.
 */
#include "compare/input_files.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "compare/libtiff_writing.h"

namespace compare {

namespace {

bool writeTiles(TIFF* tif, const Image& image, uint32_t tileSize) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileSize);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tileSize);
    // A tile of 256 pixels at 24 bits has rows of 768 bytes. At 1 bit a pixel the tile size must
    // be a multiple of 8 for this to come out whole.
    const size_t tileRowBytes = size_t(tileSize) * size_t(image.bitsPerPixel) / 8;
    std::vector<uint8_t> tile(tileRowBytes * tileSize);
    for (uint32_t top = 0; top < uint32_t(image.height); top += tileSize) {
        for (uint32_t left = 0; left < uint32_t(image.width); left += tileSize) {
            // Edge tiles are filled in part, so without this their padding would hold pixels of
            // the tile before.
            std::fill(tile.begin(), tile.end(), 0);
            const size_t leftByte = size_t(left) * size_t(image.bitsPerPixel) / 8;
            // For 4000 RGB pixels a row has 12000 bytes; the last tile starts at byte 11520, so
            // 480 bytes are copied and not 768.
            const size_t across = std::min(tileRowBytes, image.rowBytes - leftByte);
            for (uint32_t y = 0; y < tileSize && top + y < uint32_t(image.height); ++y)
                std::memcpy(&tile[y * tileRowBytes], image.row(int32_t(top + y)) + leftByte, across);
            if (TIFFWriteTile(tif, tile.data(), left, top, 0, 0) < 0) return false;
        }
    }
    return true;
}

}  // namespace

void quietLibtiff() {
    // The handlers belong to the whole process, so this covers files opened later as well.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

bool writeStored(const std::string& path, const Image& image, const StoredLayout& layout) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    setPageFields(tif, image, layout.compression);
    // Predictor and the Group 3 options are tags of their codec, which libtiff knows only once the
    // compression is set, so setPageFields goes first.
    if (layout.compression == COMPRESSION_LZW) TIFFSetField(tif, TIFFTAG_PREDICTOR, layout.predictor);
    if (layout.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, layout.t4Options);
    const bool written = layout.tileSize != 0
                             ? writeTiles(tif, image, layout.tileSize)
                             : writeStrips(tif, image, layout.rowsPerStrip != 0 ? layout.rowsPerStrip : uint32_t(image.height));
    // Closing writes the directory, so it has to follow the strips or tiles.
    TIFFClose(tif);
    return written;
}

bool writeManyPages(const std::string& path, int32_t pages) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    bool written = true;
    for (int32_t page = 1; page <= pages && written; ++page) {
        Image image;
        image.width = 64;
        image.height = manyPagesHeight(page);
        image.bitsPerPixel = 1;
        image.rowBytes = 8;
        image.pixels.assign(image.rowBytes * size_t(image.height), 0);
        // Puts a run of four black pixels in byte y % 8 of the row, which steps right by a byte a
        // row and starts over after eight.
        for (int32_t y = 0; y < image.height; ++y) image.pixels[size_t(y) * 8 + size_t(y % 8)] = 0xF0;
        setPageFields(tif, image, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // PageNumber counts from 0, so page 1 is stored as 0.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page - 1), uint16_t(pages));
        // TIFFWriteDirectory finishes the page and starts an empty one, which is why the tags are
        // set anew on each turn.
        written = writeStrips(tif, image, uint32_t(image.height)) && TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return written;
}

FileFacts describeFile(const std::string& path) {
    FileFacts facts;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) {
        facts.whyNot = "libtiff cannot open it";
        return facts;
    }
    uint32_t width = 0, height = 0;
    // These values stand where a tag is missing and libtiff has no default for it.
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, fillOrder = FILLORDER_MSB2LSB;
    uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISWHITE, predictor = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    facts.bitsPerPixel = bits * samples;
    facts.decodedBytes = int64_t(TIFFScanlineSize64(tif)) * height;
    // The fax compressions have the consecutive values 2, 3 and 4, so a range test covers them.
    const bool fax = compression >= COMPRESSION_CCITTRLE && compression <= COMPRESSION_CCITTFAX4;
    if (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW && compression != COMPRESSION_PACKBITS && !fax)
        facts.whyNot = "a compression the filter does not read";
    else if (planar != PLANARCONFIG_CONTIG)
        facts.whyNot = "planar samples, which the filter interleaves";
    else if (!(bits == 1 && samples == 1) && !(bits == 8 && (samples == 1 || samples == 3)))
        facts.whyNot = "a depth other than 1-bit, 8-bit grey or palette, or 24-bit RGB";
    else if (samples == 3 && photometric != PHOTOMETRIC_RGB)
        facts.whyNot = "three samples that are not RGB";
    else if (fillOrder != FILLORDER_MSB2LSB && !fax)
        facts.whyNot = "FillOrder 2, which libtiff reverses and the filter hands over as stored";
    else if (predictor > 2)
        facts.whyNot = "a floating-point predictor";
    else
        facts.comparable = true;
    // Opening has already loaded the first directory, so it is counted before moving on. The walk
    // replaces the current tags, and so comes after the checks of the first page.
    do {
        ++facts.pages;
        uint32_t pageHeight = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &pageHeight);
        facts.lastPageHeight = int32_t(pageHeight);
    } while (TIFFReadDirectory(tif) == 1);
    TIFFClose(tif);
    return facts;
}

}  // namespace compare
