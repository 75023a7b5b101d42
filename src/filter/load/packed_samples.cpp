/*
 * Decides whether the page's first strip holds packed samples or two-byte words by comparing its
 * byte count with the size its rows would take in either form. For PackBits the codes are walked
 * to find the decoded size, and nothing is decoded into a buffer. It relies on rowForm and
 * reduce12 as adjustPageForLoad leaves them, so it must run after that.
 */
#include "load/packed_samples.h"

#include <algorithm>

#include "checked_math.h"
#include "load/row_form.h"
#include "load/strip_source.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {


// Bytes the PackBits codes of a strip of stripBytes bytes decode to, counted from the file without
// keeping them; the count stops once it passes limit, which is enough to tell the forms apart.
int64_t packBitsDecodedBytes(int32_t handle, uint32_t stripBytes, int64_t limit) {
    uint8_t chunk[4096];
    int64_t decoded = 0;
    int64_t literalLeft = 0;  // bytes of a literal run still to pass over
    bool runByte = false;     // the next byte is the one a run repeats
    // The limit is checked between chunks only, so the result may lie well past it; such a count
    // equals neither form's size.
    for (int64_t left = stripBytes; left > 0 && decoded <= limit;) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(left, sizeof chunk));
        const int32_t got = krnRead(handle, chunk, want);
        if (got <= 0) break;
        left -= got;
        for (int32_t i = 0; i < got; ++i) {
            if (literalLeft > 0) {
                const int64_t skip = std::min<int64_t>(literalLeft, got - i);
                literalLeft -= skip;
                // The loop's own ++i passes the last skipped byte. With 5 literal bytes due and 3
                // left in the chunk, 3 are skipped and 2 carry over to the next chunk.
                i += static_cast<int32_t>(skip) - 1;
                continue;
            }
            if (runByte) {
                runByte = false;
                continue;
            }
            const int32_t code = chunk[i];
            if (code < 128) {
                decoded += code + 1;
                literalLeft = code + 1;
            } else if (code > 128) {
                // Code 254 stands for 3 bytes; code 128 adds nothing and has no byte after it.
                decoded += 257 - code;
                runByte = true;
            }
        }
    }
    return decoded;
}

}  // namespace

void choosePackedForm(int32_t handle, TiffDirectory* d, PageGeometry* geometry) {
    const bool twelve = geometry->reduce12;
    const bool fiveFiveFive = d->bitsPerPixel == 16 && d->summedBits == 15;
    if ((!twelve && !fiveFiveFive) || d->rowForm != rowFormByDepth || d->stripCount <= 0) return;
    if (d->compression != compression::none && d->compression != compression::packBits) return;
    if (d->planarConfig == planar::separate && d->samplesPerPixel > 1) return;
    const uint32_t packedForm = twelve ? rowFormPacked12 : rowFormPacked555;
    const int64_t w = d->tileWidth;
    const bool tiled = d->tileWidth != d->width;
    // A tile counts its full rows even past the page's end, while a strip is cut to the page: 100
    // rows per strip on a 50-row page count as 50.
    const int64_t rows = tiled || (d->rowsPerStrip > 0 && d->rowsPerStrip < d->height) ? d->rowsPerStrip : d->height;
    const int64_t wordBytes = rows * 2 * w;
    const int64_t packedRow = packedRowBytes(packedForm, w);
    const int64_t packedBytes = rows * packedRow;
    if (rows <= 0 || wordBytes == packedBytes) return;
    int64_t stripBytes = d->stripByteCounts[0];
    if (d->compression == compression::packBits) {
        seekStrip(handle, d->stripOffsets[0]);
        stripBytes = packBitsDecodedBytes(handle, d->stripByteCounts[0], std::max(wordBytes, packedBytes));
    }
    if (stripBytes != packedBytes) return;
    int32_t rowBytes = 0;
    // Nothing is written before this check, so a refused page keeps its two-byte form whole.
    if (!pxcommon::checkedNarrow(packedRow, &rowBytes)) return;
    d->rowForm = packedForm;
    geometry->rowBytes = rowBytes;
    // The row form now does the conversion; with reduce12 still set, deliveredRowBytes would
    // ignore rowForm.
    geometry->reduce12 = false;
}

}  // namespace pxtif
