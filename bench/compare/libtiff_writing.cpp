/*
 * Lays one picture down as a libtiff page: the fields first, then the strips straight from the
 * picture's rows. setPageFields has to run before writeStrips, since libtiff needs the size, depth
 * and compression before it encodes a strip. The TIFF handle stays the caller's, who also closes
 * it.
 */
#include "compare/libtiff_writing.h"

#include <algorithm>

namespace compare {

void setPageFields(TIFF* tif, const Image& image, uint16_t compression) {
    const bool rgb = image.bitsPerPixel == 24;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bitsPerPixel == 1 ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(rgb ? 3 : 1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 rgb ? PHOTOMETRIC_RGB : image.bitsPerPixel == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

bool writeStrips(TIFF* tif, const Image& image, uint32_t rowsPerStrip) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    for (uint32_t top = 0, strip = 0; top < uint32_t(image.height); top += rowsPerStrip, ++strip) {
        // The last strip may be short: 70 rows at 32 a strip are written as 32, 32 and 6.
        // rowsPerStrip must not be 0, or top would never advance.
        const uint32_t rows = std::min(rowsPerStrip, uint32_t(image.height) - top);
        if (TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(image.row(int32_t(top))),
                                  tmsize_t(rows * image.rowBytes)) < 0)
            return false;
    }
    return true;
}

}  // namespace compare
