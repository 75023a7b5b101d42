#include "load/page_setup.h"

#include <algorithm>

#include "checked_math.h"
#include "load/colour_rule.h"
#include "load/row_form.h"
#include "tiff/row_bytes.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// A page whose samples reach the host at another depth than they are stored at: the row form and
// colour rule that take them there, the depth delivered and the colour space the host sees.
struct SampleReshape {
    uint32_t rowForm = rowFormByDepth;
    uint32_t colourRule = colourAsStored;
    int32_t deliveredBits = 0;  // 0: the page is not reshaped
    uint32_t photometric = 0;
};

SampleReshape reshapeOf(const TiffDirectory& d) {
    SampleReshape r;
    // The CCITT codings are bilevel whatever the tags say: their readers settle such pages.
    if (d.compression == compression::modifiedHuffman || d.compression == compression::group3 ||
        d.compression == compression::group4) {
        return r;
    }
    const int32_t bits = d.bitsPerPixel;
    const int32_t samples = d.samplesPerPixel;
    const auto sampleBits = static_cast<int32_t>(d.sampleBits);
    const bool grey = d.photometric <= photometric::blackIsZero;
    r.photometric = d.photometric;
    if (samples == 1 && grey && sampleBits == bits && (bits == 16 || bits == 24 || bits == 32)) {
        // A single grey sample of more than a byte is handed over as 8-bit grey, its most
        // significant byte. The toolkit's own 16-bit pages are RGB (PhotometricInterpretation 2)
        // and stay words.
        r.rowForm = bits == 16 ? rowFormHighByte16 : bits == 24 ? rowFormHighByte24 : rowFormHighByte32;
        r.deliveredBits = 8;
    } else if (samples == 1 && bits == 2 && (grey || d.photometric == photometric::palette)) {
        r.rowForm = rowFormWidened2;
        r.deliveredBits = 4;
    } else if (samples == 2 && grey && (sampleBits == 8 || sampleBits == 16) && bits == 2 * sampleBits) {
        r.rowForm = sampleBits == 16 ? rowFormHighByte16 : rowFormByDepth;
        r.colourRule = colourGreyAlpha;
        r.deliveredBits = 32;
        r.photometric = photometric::rgb;
    } else if ((samples == 3 || samples == 4) && sampleBits == 16 && bits == 16 * samples &&
               (d.photometric == photometric::rgb || (d.photometric == photometric::separated && samples == 4))) {
        r.rowForm = rowFormHighByte16;
        r.deliveredBits = 8 * samples;
    }
    const bool chunky = d.planarConfig != planar::separate;
    if (d.photometric == photometric::yCbCr && samples == 3 && sampleBits == 8 && bits == 24 && chunky &&
        !d.colourTagsUnread &&
        d.ycbcrSubsampling[0] == 1 && d.ycbcrSubsampling[1] == 1) {
        r.colourRule = colourYCbCr;
        r.deliveredBits = 24;
        r.photometric = photometric::rgb;
    }
    if (d.photometric == photometric::separated && samples == 4 && ((bits == 32 && sampleBits == 8) || r.deliveredBits == 32)) {
        r.colourRule = colourCmyk;
        r.deliveredBits = 32;
    }
    return r;
}

}  // namespace

bool reshapesSamples(const TiffDirectory& directory) { return reshapeOf(directory).deliveredBits != 0; }

int32_t adjustPageForLoad(TiffDirectory* directory, PageGeometry* geometry) {
    const int32_t bits = directory->bitsPerPixel;
    const bool indexed = bits == 4 || bits == 8 || (bits == 2 && directory->samplesPerPixel == 1);
    if (indexed && directory->paletteColors == 0 && directory->photometric > 1) {
        directory->photometric = 1;  // read as grey, black at 0
    }
    geometry->reduce12 = false;
    directory->rowForm = rowFormByDepth;
    directory->colourRule = colourAsStored;
    const int64_t w = directory->tileWidth;
    const SampleReshape reshape = reshapeOf(*directory);
    if (reshape.deliveredBits != 0) {
        if (directory->width <= 0 || directory->height <= 0 || w <= 0) return pxBadHeader;
        // Both the stored and the delivered row must be counts a row buffer can have.
        int32_t delivered = 0;
        if (!pxcommon::checkedNarrow(packedBytes(w, bits), &geometry->rowBytes) ||
            !pxcommon::checkedNarrow(packedBytes(w, reshape.deliveredBits), &delivered)) {
            return pxBadHeader;
        }
        directory->rowForm = reshape.rowForm;
        directory->colourRule = reshape.colourRule;
        directory->bitsPerPixel = reshape.deliveredBits;
        directory->photometric = reshape.photometric;
        return pxOk;
    }
    int64_t rowBytes = 0;
    switch (directory->bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: rowBytes = packedBytes(w, directory->bitsPerPixel); break;
        case 12:
            // Read as 16-bit pixels, two bytes each, and delivered at 8 bits.
            rowBytes = packedBytes(w, 16);
            directory->bitsPerPixel = 8;
            geometry->reduce12 = true;
            break;
        default: return pxUnsupportedDepth;
    }
    if (directory->width <= 0 || directory->height <= 0 || w <= 0) return pxBadHeader;
    if (!pxcommon::checkedNarrow(rowBytes, &geometry->rowBytes)) return pxBadHeader;
    return pxOk;
}

void setUpBitmap(HostBitmap* bitmap, const TiffDirectory& directory) {
    // With keepGeometry set, the size and depth already in the bitmap stay, while the fields below
    // are still overwritten.
    if ((bitmap->flags & keepGeometry) == 0) {
        krnInitBitmap(bitmap, directory.width, directory.height, directory.bitsPerPixel);
    }
    bitmap->xResolution = directory.xResolution;
    bitmap->yResolution = directory.yResolution;
    bitmap->grayResponseUnit = directory.grayResponseUnit;
    bitmap->clearedWordA = 0;
    bitmap->clearedWordB = 0;
    bitmap->viewPerspective = directory.viewPerspective;
    bitmap->formatCode = tiffFormatCode;
    // Judged by the delivered depth, so 32-bit grey, reduced to 8 bits, counts as low.
    bitmap->lowDepth = directory.bitsPerPixel <= 16 ? 1 : 0;
}

// The bit count comes from the caller, not from the directory, and the header's width and height
// are not touched here.
void finishBitmapHeader(HostBitmap* bitmap, int32_t requestedBits, int32_t paletteColors) {
    PxBitmapInfoHeader& header = bitmap->bitmapInfo;
    header.biSize = sizeof(PxBitmapInfoHeader);
    header.biBitCount = static_cast<uint16_t>(requestedBits);
    header.biPlanes = 1;
    header.biCompression = 0;
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    // The palette has 256 entries; a larger colour map is told as the 256 colours it was cut to.
    bitmap->colorCount = std::clamp(paletteColors, 0, 256);
}

}  // namespace pxtif
