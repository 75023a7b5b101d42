/*
 * Builds load cases for two sample forms that need converting before display, 16-bit RGB and
 * YCbCr, both derived from an 8-bit RGB picture. A case's setUp writes the file through libtiff;
 * afterwards our side loads it at 24 bits per pixel, while the libtiff side decodes strip by strip
 * and reduces the result to 8-bit RGB rows for digesting. The picture must have three samples per
 * pixel and, being captured by reference, must stay alive until setUp has run.
 */
#include "compare/sample_form_cases.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "compare/libtiff_writing.h"
#include "compare/our_side.h"
#include "compare/row_digest.h"

namespace compare {

namespace {

// Closes the file on each return path. For a file being written, TIFFClose also writes out the
// directory, so the file can be read once the writing function has returned.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// Writes rows (rowBytes each, height of the picture) as strips of the page set up in tif.
bool writeRows(TIFF* tif, const std::vector<uint8_t>& rows, size_t rowBytes, int32_t height, uint32_t rowsPerStrip) {
    // Has to come before the first strip is written, because libtiff fixes the strip layout then.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // rowsPerStrip must not be 0, or top would never advance. The last strip may be short: 3000
    // rows at 64 a strip make 46 full strips and one of 56 rows.
    for (uint32_t top = 0, strip = 0; top < uint32_t(height); top += rowsPerStrip, ++strip) {
        const uint32_t count = std::min(rowsPerStrip, uint32_t(height) - top);
        if (TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(rows.data() + top * rowBytes),
                                  tmsize_t(count * rowBytes)) < 0)
            return false;
    }
    return true;
}

bool writeRgb16(const std::string& path, const Image& rgb, uint32_t rowsPerStrip) {
    TiffFile tif(TIFFOpen(path.c_str(), "w"));
    if (tif == nullptr) return false;
    setPageFields(tif.get(), rgb, COMPRESSION_NONE);
    // Replaces the depth that setPageFields chose for the 8-bit picture, so it must follow that
    // call.
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 16);
    std::vector<uint16_t> samples(rgb.pixels.size());
    // Multiplying by 257 repeats the byte in both halves: 200 becomes 51400, or 0xC8C8, and 255
    // becomes 65535. Taking the high byte later gives back the exact level, which lets both sides
    // be held to one digest.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(rgb.pixels[i] * 257);
    std::vector<uint8_t> bytes(samples.size() * 2);
    // The samples stay in the machine's byte order, which is also the order libtiff gives a file
    // opened with plain "w".
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return writeRows(tif.get(), bytes, rgb.rowBytes * 2, rgb.height, rowsPerStrip);
}

bool writeYCbCr(const std::string& path, const Image& rgb, uint32_t rowsPerStrip) {
    TiffFile tif(TIFFOpen(path.c_str(), "w"));
    if (tif == nullptr) return false;
    setPageFields(tif.get(), rgb, COMPRESSION_NONE);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // Full-resolution chroma, one Y, Cb, Cr triple a pixel, as the loop below lays them out. The
    // TIFF default is 2 by 2 subsampling, which packs the samples differently.
    TIFFSetField(tif.get(), TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    std::vector<uint8_t> ycbcr(rgb.pixels.size());
    // Clamping matters at the extremes: pure red has a Cr of about 255.5, which can round to 256
    // and would wrap to 0 in a byte.
    const auto level = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    for (size_t i = 0; i + 2 < ycbcr.size(); i += 3) {
        const double r = rgb.pixels[i], g = rgb.pixels[i + 1], b = rgb.pixels[i + 2];
        // The divisors below are 2 * (1 - 0.114) and 2 * (1 - 0.299), which scale the differences
        // to 127.5 either way around 128. Pure red gives Y 76 and Cb 85.
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        ycbcr[i] = level(y);
        ycbcr[i + 1] = level((b - y) / 1.772 + 128);
        ycbcr[i + 2] = level((r - y) / 1.402 + 128);
    }
    return writeRows(tif.get(), ycbcr, rgb.rowBytes, rgb.height, rowsPerStrip);
}

// libtiff's decoded 16-bit samples, each reduced to its high byte, rows digested as RGB.
Outcome loadLibtiffHighBytes(const std::string& path, const char* mode) {
    TiffFile tif(TIFFOpen(path.c_str(), mode));
    if (tif == nullptr) return failed("TIFFOpen failed");
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A file without the tag reports the largest 32-bit value, meaning one strip. Limiting it to
    // the height keeps top from wrapping round in the loop.
    rowsPerStrip = std::min(rowsPerStrip, height);
    const size_t samplesPerRow = size_t(width) * 3;
    // The strip size is in bytes and the buffer in 16-bit samples; the extra one covers an odd
    // size.
    std::vector<uint16_t> strip(size_t(TIFFStripSize64(tif.get())) / 2 + 1);
    std::vector<uint8_t> row(samplesPerRow);
    PageDigest page;
    for (uint32_t top = 0, s = 0; top < height; top += rowsPerStrip, ++s) {
        const uint32_t rows = std::min(rowsPerStrip, height - top);
        if (TIFFReadEncodedStrip(tif.get(), s, strip.data(), tmsize_t(rows * samplesPerRow * 2)) < 0)
            return failed("TIFFReadEncodedStrip failed on strip " + std::to_string(s));
        for (uint32_t r = 0; r < rows; ++r) {
            const uint16_t* samples = strip.data() + r * samplesPerRow;
            // libtiff hands 16-bit samples over in the machine's byte order, so the shift finds
            // the high byte whatever order the file has.
            for (size_t i = 0; i < samplesPerRow; ++i) row[i] = uint8_t(samples[i] >> 8);
            digestRow(page, row.data(), row.size(), 0xFF);
        }
    }
    return succeeded(page.value);
}

// libtiff's RGBA conversion of each strip, rows digested as RGB.
Outcome loadLibtiffRgba(const std::string& path, const char* mode) {
    TiffFile tif(TIFFOpen(path.c_str(), mode));
    if (tif == nullptr) return failed("TIFFOpen failed");
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::min(rowsPerStrip, height);
    // TIFFReadRGBAStrip needs room for a full strip of one 32-bit pixel each, even when the last
    // strip is shorter.
    std::vector<uint32_t> raster(size_t(width) * rowsPerStrip);
    std::vector<uint8_t> row(size_t(width) * 3);
    PageDigest page;
    for (uint32_t top = 0; top < height; top += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, height - top);
        // Takes the first row of the strip, not the strip's number, and returns 1 on success.
        if (TIFFReadRGBAStrip(tif.get(), top, raster.data()) != 1) return failed("TIFFReadRGBAStrip failed");
        // The strip's raster has its bottom row first.
        for (uint32_t r = 0; r < rows; ++r) {
            // In a last strip of 56 rows, the top row of the picture is raster row 55. Counting
            // from rows and not rowsPerStrip keeps this right for short strips.
            const uint32_t* pixels = raster.data() + size_t(rows - 1 - r) * width;
            for (uint32_t x = 0; x < width; ++x) {
                // Alpha is dropped, leaving three bytes a pixel in R, G, B order.
                row[3 * x] = uint8_t(TIFFGetR(pixels[x]));
                row[3 * x + 1] = uint8_t(TIFFGetG(pixels[x]));
                row[3 * x + 2] = uint8_t(TIFFGetB(pixels[x]));
            }
            digestRow(page, row.data(), row.size(), 0xFF);
        }
    }
    return succeeded(page.value);
}

}  // namespace

BenchCase rgb16LoadCase(const std::string& name, const std::string& path, const Image& rgb, uint32_t rowsPerStrip) {
    BenchCase c;
    c.name = name;
    c.work = Work::load;
    // Counts the 8-bit picture that is delivered, half of what the 16-bit file stores.
    c.bytes = rgb.bytes();
    c.setUp = [=, &rgb]() -> std::string { return writeRgb16(path, rgb, rowsPerStrip) ? "" : "libtiff could not write the input"; };
    c.ours = [=] { return loadOurs(path, 24); };
    c.libtiffRead = [=] { return loadLibtiffHighBytes(path, "rm"); };
    c.libtiffMapped = [=] { return loadLibtiffHighBytes(path, "rM"); };
    return c;
}

BenchCase ycbcrLoadCase(const std::string& name, const std::string& path, const Image& rgb, uint32_t rowsPerStrip) {
    BenchCase c;
    c.name = name;
    c.work = Work::load;
    c.bytes = rgb.bytes();
    c.setUp = [=, &rgb]() -> std::string { return writeYCbCr(path, rgb, rowsPerStrip) ? "" : "libtiff could not write the input"; };
    c.ours = [=] { return loadOurs(path, 24); };
    c.libtiffRead = [=] { return loadLibtiffRgba(path, "rm"); };
    c.libtiffMapped = [=] { return loadLibtiffRgba(path, "rM"); };
    // Each side is then held to its own first digest, so a difference between the sides' pixels
    // does not fail this case.
    c.sidesRoundApart = true;
    return c;
}

}  // namespace compare
