/*
 * Does the libtiff half of the benchmark: loading, saving and page walking, plus the decoding that
 * checks saved files. Loads bring strips or tiles into full rows and digest them from the top
 * down, so the storage layout does not change the result. A save needs a SaveLayout that layoutOf
 * has read from a file already written. The two pixelsOf functions build their digests alike, one
 * from a file and one from an image in memory, so that the results can be compared.
 */
#include "compare/libtiff_side.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "compare/libtiff_writing.h"
#include "compare/row_digest.h"

namespace compare {

namespace {

struct TiffCloser {
    // Runs on each way out, early failures included. For a file being written, closing is also
    // what completes it.
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

struct PageShape {
    uint32_t width = 0, height = 0;
    uint16_t bitsPerSample = 1, samples = 1;
    // Widened to 64 bits first, because a large width times the bits of a pixel can overflow 32.
    int64_t bitsPerRow() const { return int64_t(width) * bitsPerSample * samples; }
    size_t rowBytes() const { return size_t((bitsPerRow() + 7) / 8); }
};

PageShape shapeOf(TIFF* tif) {
    PageShape shape;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &shape.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &shape.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &shape.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &shape.samples);
    return shape;
}

Outcome loadStrips(TIFF* tif, const PageShape& shape) {
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Without the tag libtiff gives the largest 32-bit value, meaning one strip. Cutting it to the
    // height keeps the buffer arithmetic and the step of top in range.
    rowsPerStrip = std::min(rowsPerStrip, shape.height);
    const size_t rowBytes = shape.rowBytes();
    // Taken from the bit count and not from rowBytes, as a row of 1-bit pixels can end partway
    // through a byte.
    const uint8_t mask = lastByteMask(shape.bitsPerRow());
    std::vector<uint8_t> strip(size_t(TIFFStripSize64(tif)));
    PageDigest page;
    for (uint32_t top = 0, s = 0; top < shape.height; top += rowsPerStrip, ++s) {
        // The last strip may be short: 3000 rows in strips of 64 make 46 full strips and one of
        // 56.
        const uint32_t rows = std::min(rowsPerStrip, shape.height - top);
        if (TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(rows * rowBytes)) < 0)
            return failed("TIFFReadEncodedStrip failed on strip " + std::to_string(s));
        for (uint32_t r = 0; r < rows; ++r) digestRow(page, strip.data() + r * rowBytes, rowBytes, mask);
    }
    return succeeded(page.value);
}

Outcome loadTiles(TIFF* tif, const PageShape& shape) {
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const size_t rowBytes = shape.rowBytes();
    const size_t tileRowBytes = size_t(TIFFTileRowSize64(tif));
    const uint8_t mask = lastByteMask(shape.bitsPerRow());
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tif)));
    // Holds one row of tiles as full page rows. The digest takes whole rows in order, so a tile
    // cannot be digested by itself.
    std::vector<uint8_t> band(rowBytes * tileLength);
    PageDigest page;
    for (uint32_t top = 0; top < shape.height; top += tileLength) {
        const uint32_t rows = std::min(tileLength, shape.height - top);
        for (uint32_t left = 0; left < shape.width; left += tileWidth) {
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, 0), tile.data(), tmsize_t(tile.size())) < 0)
                return failed("TIFFReadEncodedTile failed");
            const size_t leftByte = size_t(int64_t(left) * shape.bitsPerSample * shape.samples / 8);
            // Drops the padding of the tile at the right edge, which would otherwise run into the
            // next row of the band.
            const size_t across = std::min(tileRowBytes, rowBytes - leftByte);
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(&band[r * rowBytes + leftByte], &tile[r * tileRowBytes], across);
        }
        // Waits until the tiles across the page are in place; rows leaves out the padding below
        // the last page row.
        for (uint32_t r = 0; r < rows; ++r) digestRow(page, &band[r * rowBytes], rowBytes, mask);
    }
    return succeeded(page.value);
}

// A row of a saved page as a viewer sees it, into out (rowBytes of the page).
bool viewRow(const uint8_t* row, const PageShape& shape, uint16_t photometric, const uint16_t* const map[3],
             uint8_t* out) {
    const size_t n = shape.rowBytes();
    if (photometric == PHOTOMETRIC_PALETTE) {
        // Each byte is used as an index into the map, which holds for 8-bit samples only.
        if (shape.bitsPerSample != 8 || map[0] == nullptr) return false;
        for (size_t x = 0; x < n; ++x) {
            const uint16_t v = map[0][row[x]];
            if (map[1][row[x]] != v || map[2][row[x]] != v) return false;  // only grey maps are saved here
            // Colour map entries have 16 bits, and the upper byte is the grey level: 0x8080
            // becomes 0x80.
            out[x] = uint8_t(v >> 8);
        }
        return true;
    }
    // WhiteIsZero grey and BlackIsZero bilevel are the inverse of what a viewer shows as the value.
    const bool invert = shape.bitsPerSample == 1 ? photometric == PHOTOMETRIC_MINISBLACK
                                                 : photometric == PHOTOMETRIC_MINISWHITE;
    // Brings both photometrics to the form Image uses, 1 for black in bilevel and 0 for black in
    // grey. A WhiteIsZero grey 0x00 thus becomes 0xFF.
    for (size_t x = 0; x < n; ++x) out[x] = invert ? uint8_t(~row[x]) : row[x];
    return true;
}

}  // namespace

// Loads the first page, which is the one TIFFOpen leaves current. The mode string selects how
// libtiff reads the file.
Outcome loadLibtiff(const std::string& path, const char* mode) {
    TiffFile tif(TIFFOpen(path.c_str(), mode));
    if (tif == nullptr) return failed("TIFFOpen failed");
    const PageShape shape = shapeOf(tif.get());
    return TIFFIsTiled(tif.get()) ? loadTiles(tif.get(), shape) : loadStrips(tif.get(), shape);
}

Outcome saveLibtiff(const std::string& path, const Image& image, const SaveLayout& layout) {
    TiffFile tif(TIFFOpen(path.c_str(), "w"));
    if (tif == nullptr) return failed("TIFFOpen failed");
    TIFF* t = tif.get();
    setPageFields(t, image, layout.compression);
    if (layout.compression == COMPRESSION_CCITTFAX3) {
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, layout.t4Options);
        // Our Group 3 strips end with the last row's codes: the row count ends the page, no RTC.
        TIFFSetField(t, TIFFTAG_FAXMODE, FAXMODE_NORTC);
    }
    if (!writeStrips(t, image, layout.rowsPerStrip)) return failed("TIFFWriteEncodedStrip failed");
    // A save has no pixels to digest, so its runs share the value 0 and the picture is checked by
    // pixelsOf. The file is closed on return, so that work is part of the save.
    return succeeded(0);
}

bool layoutOf(const std::string& path, SaveLayout* layout) {
    TiffFile tif(TIFFOpen(path.c_str(), "r"));
    if (tif == nullptr) return false;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &layout->compression);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &layout->rowsPerStrip);
    if (layout->compression == COMPRESSION_CCITTFAX3) TIFFGetFieldDefaulted(tif.get(), TIFFTAG_GROUP3OPTIONS, &layout->t4Options);
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // A missing RowsPerStrip comes back as the largest 32-bit value; here it becomes the page
    // height, which saveLibtiff can use as it stands.
    layout->rowsPerStrip = std::min(layout->rowsPerStrip, height);
    return true;
}

Outcome infoLibtiff(const std::string& path, const char* mode, int32_t page) {
    TiffFile tif(TIFFOpen(path.c_str(), mode));
    if (tif == nullptr) return failed("TIFFOpen failed");
    // Pages count from 1 here and directories from 0 in libtiff.
    if (TIFFSetDirectory(tif.get(), tdir_t(page - 1)) != 1) return failed("TIFFSetDirectory failed");
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // The page number is read back from libtiff, so landing on another page changes the digest.
    // Page 3 with 19 rows gives 19 * 65536 + 3 = 1245187.
    return succeeded(uint64_t(height) * 65536 + uint64_t(TIFFCurrentDirectory(tif.get()) + 1));
}

Outcome pixelsOf(const std::string& path) {
    TiffFile tif(TIFFOpen(path.c_str(), "r"));
    if (tif == nullptr) return failed("TIFFOpen failed");
    const PageShape shape = shapeOf(tif.get());
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // The maps belong to libtiff and stay valid while the file is open.
    uint16_t* map[3] = {nullptr, nullptr, nullptr};
    if (photometric == PHOTOMETRIC_PALETTE) TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &map[0], &map[1], &map[2]);
    const uint16_t* const view[3] = {map[0], map[1], map[2]};
    std::vector<uint8_t> row(size_t(TIFFScanlineSize64(tif.get()))), shown(shape.rowBytes());
    // viewRow reads as many bytes as a packed row has, so a scanline of another size is turned
    // down before the loop.
    if (row.size() != shown.size()) return failed("unexpected scanline size");
    PageDigest page;
    for (uint32_t y = 0; y < shape.height; ++y) {
        if (TIFFReadScanline(tif.get(), row.data(), y, 0) < 0) return failed("TIFFReadScanline failed at row " + std::to_string(y));
        if (!viewRow(row.data(), shape, photometric, view, shown.data())) return failed("a colour map that is not grey");
        digestRow(page, shown.data(), shown.size(), lastByteMask(shape.bitsPerRow()));
    }
    // The shift binds tighter than the xor, so width goes in from bit 32 and depth from bit 56.
    // This tells apart pages with equal bytes but another shape, such as 16 pixels of 1 bit and 2
    // pixels of 8.
    return succeeded(page.value ^ uint64_t(shape.width) << 32 ^ uint64_t(shape.bitsPerSample * shape.samples) << 56);
}

uint64_t pixelsOf(const Image& image) {
    PageDigest page;
    const int64_t bitsPerRow = int64_t(image.width) * image.bitsPerPixel;
    for (int32_t y = 0; y < image.height; ++y) digestRow(page, image.row(y), image.rowBytes, lastByteMask(bitsPerRow));
    // Must mix in width and depth just as the file version does, or a correct save would fail the
    // comparison.
    return page.value ^ uint64_t(image.width) << 32 ^ uint64_t(image.bitsPerPixel) << 56;
}

}  // namespace compare
