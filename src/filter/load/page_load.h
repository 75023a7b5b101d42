// The page record fltLoad hands to the reader of a page, read-only for the readers: the open file,
// the host's bitmap and callback, the page's directory as decoded (its strip tables fitted, its
// depth adjusted) and what follows from it once: the row geometry, planar storage, CMYK conversion,
// 12-bit reduction, FillOrder reversal and the band layout.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bit_reversal.h"
#include "load/colour_rule.h"
#include "load/load_limits.h"
#include "load/packbits_row.h"
#include "load/row_form.h"
#include "tiff/tiff_directory.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/filter.h"

namespace pxtif {

struct PageLoad {
    int32_t handle = -1;
    HostBitmap* bitmap = nullptr;
    RowCallback rowCallback = nullptr;
    uintptr_t userData = 0;
    const TiffDirectory* directory = nullptr;
    int32_t rowBytes = 0;       // bytes of one decoded row of a strip or tile
    int32_t maxStripBytes = 0;  // the largest strip byte count
    bool reduce12 = false;      // rows are 12-bit pixels, two bytes each, delivered as 8 bits
    bool planar = false;        // isPlanarPage
    uint32_t colourRule = 0;    // the directory's colourRule, or colourCmyk where convertsCmyk
    bool reversedBits = false;  // storesBitsReversed
    bool stripLayout = true;    // the bitmap is as wide as the strips or tiles (see band_handover.h)
    int32_t tileRowBytes = 0;   // deliveredRowBytes: bytes one strip or tile row takes in a band row
    bool rowsInPlace = false;   // a stored row can be handed over where it was read (rowsHandedOverInPlace)
    const ColourTables* colourTables = nullptr;  // the directory's colourRule's (buildColourTables)
};

// Bytes one tile row takes in a band row: the delivered row (a reduced 12-bit row has one byte per
// pixel, not the two it was read at; the other row forms and colour rules as they convert, which
// adjustPageForLoad has checked to fit).
inline int32_t deliveredRowBytes(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    const int32_t pixels = std::max(directory.tileWidth, 0);
    if (page.reduce12) return pixels;
    const int32_t pixelBytes = colourRulePixelBytes(page.colourRule);
    if (pixelBytes > 0) return pixelBytes * pixels;
    return convertedRowBytes(directory.rowForm, pixels, page.rowBytes, directory.samplesPerPixel);
}

// Bytes a row buffer needs: the decoded row, the converted row or, in the strip layout, a whole
// bitmap line, whichever is longest (a host may read a full line from the row it is given; a band
// takes at most the converted row of it), and the overshoot of a PackBits code.
inline bool rowBufferSize(const PageLoad& page, int32_t* size) {
    const int64_t line = page.stripLayout ? page.bitmap->bytesPerLine : 0;
    const int64_t row = std::max<int64_t>({page.rowBytes, line, deliveredRowBytes(page)});
    return loadBlockSize(1, std::max<int64_t>(row, 0), packBitsOvershoot + 1, size);
}

// Planar pages store each sample in a plane of its own; one plane is the same as chunky.
inline bool isPlanarPage(const TiffDirectory& directory) {
    return directory.planarConfig == planar::separate && directory.samplesPerPixel > 1;
}

// FillOrder 2 stores each byte's first bit in its lowest bit. Every byte of such a page is turned
// around as it is read, whatever the depth, as other readers do.
inline bool storesBitsReversed(const TiffDirectory& directory) { return directory.fillOrder == fillOrderLowBitFirst; }

inline void reverseStoredBits(uint8_t* bytes, int32_t count) { pxcommon::reverseBitOrder(bytes, count); }

// Separated pages of four 8-bit inks (as stored, or reduced to 8 bits) become RGB; with any other
// depth a row has no four-byte pixels to convert and is delivered as stored.
inline bool convertsCmyk(const TiffDirectory& directory) {
    return directory.photometric == photometric::separated && directory.bitsPerPixel == 32;
}

// A stored row can be handed over from where it was read, with no copy into the row buffer, when
// its conversion does not make it longer than it is stored and nobody reads past it: in the tile
// layout the band takes at most tileRowBytes of it; in the strip layout the host may read a whole
// bitmap line, so the line must be no longer than the row (a padded line, as 1-bit rows of most
// widths have, would show the next row's bytes as its padding; from the zeroed row buffer it shows
// zeros).
inline bool rowsHandedOverInPlace(const PageLoad& page) {
    if (page.tileRowBytes > page.rowBytes) return false;
    return !page.stripLayout || page.bitmap->bytesPerLine <= page.rowBytes;
}

// Fills the fields of the record that follow from its directory, bitmap and row geometry.
inline void completePageRecord(PageLoad* page) {
    const TiffDirectory& directory = *page->directory;
    page->planar = isPlanarPage(directory);
    page->colourRule = convertsCmyk(directory) ? static_cast<uint32_t>(colourCmyk) : directory.colourRule;
    page->reversedBits = storesBitsReversed(directory);
    page->stripLayout = page->bitmap->width == directory.tileWidth;
    page->tileRowBytes = deliveredRowBytes(*page);
    page->rowsInPlace = rowsHandedOverInPlace(*page);
}

}  // namespace pxtif
