#include "load/page_samples.h"

#include "load/page_setup.h"
#include "tiff/tiff_numbers.h"

#include "pxtif/filter.h"

namespace pxtif {

namespace {


bool hasRowLayout(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 12 || bits == 16 || bits == 24 || bits == 32;
}

// Pixels of several samples: 8-bit RGB, RGBA or CMYK, or the 5,5,5 RGB words of the toolkit.
int32_t checkColourSamples(const TiffDirectory& d) {
    const int32_t samples = d.samplesPerPixel;
    // The sample count comes from the file: it is checked before it is multiplied.
    if (d.sampleBits == 8 && (samples == 3 || samples == 4) && d.bitsPerPixel == 8 * samples) return pxOk;
    if (samples == 3 && d.summedBits == 15) return pxOk;
    if (samples <= 4 && d.sampleBits > 8) return pxUnsupportedDepth;
    return pxUnsupportedSamples;
}

}  // namespace

int32_t checkPageSamples(const TiffDirectory& d) {
    // The CCITT codings are bilevel whatever the tags say; their readers settle such pages.
    if (d.compression == compression::modifiedHuffman || d.compression == compression::group3 ||
        d.compression == compression::group4) return pxOk;
    if (d.sampleFormat != 1) return pxUnsupportedSampleFormat;
    // The reader of coded strips (LZW, Deflate, ...) interleaves planes of 8-bit samples only.
    const bool codedPlanes = d.compression != compression::none && d.compression != compression::packBits &&
                             d.planarConfig == planar::separate && d.samplesPerPixel > 1;
    if (codedPlanes && d.sampleBits != 8) return pxUnsupportedDepth;
    if (reshapesSamples(d)) return pxOk;
    // The tags that say how to convert the page could not be read.
    if (d.photometric == photometric::yCbCr && d.colourTagsUnread) return pxBadHeader;
    if (d.photometric > photometric::separated) return pxUnsupportedColourSpace;
    if (d.photometric == photometric::separated) return pxUnsupportedColourSpace;
    // A depth without a row layout is refused as such when the page is set up.
    if (d.samplesPerPixel > 1 && hasRowLayout(d.bitsPerPixel)) return checkColourSamples(d);
    // Colour maps hold 256 colours at most: deeper indices have no host palette.
    if (d.photometric == photometric::palette && d.bitsPerPixel > 8) return pxUnsupportedDepth;
    return pxOk;
}

}  // namespace pxtif
