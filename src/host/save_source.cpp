/*
 * Feeds an image to fltSave row by row, converted to the depth asked for. describeSource describes
 * the image as a bitmap; prepareSaveRows then builds a RowConversion with its palette plan, a work
 * bitmap and a row buffer. getSaveRow fills that buffer through convertRow, and releaseSaveRows
 * frees what prepare made. The link between the calls is SaveSource::active, which is set from a
 * successful prepare until its release, so one source serves one save at a time.
 */
#include "save_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "colour_quantiser.h"
#include "colour_summary.h"
#include "palette_lookup.h"
#include "pxtif/kernel.h"

namespace pxhost {

// How paletteIndex finds the entry for a colour at 1, 4 or 8 bits. convertRow handles 16 and 24
// bits by the depth itself.
enum class RowMapping { threshold, lookup, greyRamp, quantised, words555, triplets };

// All that one save needs between prepare and release. The work bitmap is a member, so the pointer
// given to the filter is valid as long as this object. owner is kept because the release callback
// receives no userData and must reach the source through its token.
struct RowConversion {
    HostBitmap work{};
    SaveSource* owner = nullptr;
    int32_t bits = 0;
    RowMapping mapping = RowMapping::triplets;
    PaletteLookup lookup;
    QuantisedPalette quantised;
    std::vector<uint32_t> colours;  // one row
    std::vector<uint8_t> values;    // one row of palette indices
    // Grey and palette images at 1 to 8 bits: the stored index of each sample value, worked out
    // once, so that a row needs one table look-up per pixel.
    bool bySample = false;
    std::array<uint8_t, 256> indexOfSample{};
};

namespace {

// Clears the whole table first, so entries past the palette's end are black, and takes at most 256
// colours.
void setPalette(HostBitmap& bitmap, const std::vector<uint32_t>& palette) {
    std::memset(bitmap.palette, 0, sizeof bitmap.palette);
    const size_t count = std::min<size_t>(palette.size(), 256);
    for (size_t i = 0; i < count; ++i) {
        bitmap.palette[i].rgbRed = static_cast<uint8_t>(red(palette[i]));
        bitmap.palette[i].rgbGreen = static_cast<uint8_t>(green(palette[i]));
        bitmap.palette[i].rgbBlue = static_cast<uint8_t>(blue(palette[i]));
    }
    bitmap.colorCount = static_cast<int32_t>(count);
}

// Spreads the levels evenly from black to white: 16 levels step by 17, 256 levels by 1, so there
// the index equals the grey value. levels must be at least 2, or the division is by zero.
std::vector<uint32_t> greyRamp(int32_t levels) {
    std::vector<uint32_t> ramp;
    const uint32_t step = 255u / static_cast<uint32_t>(levels - 1);
    for (uint32_t j = 0; j < static_cast<uint32_t>(levels); ++j) ramp.push_back(rgb(j * step, j * step, j * step));
    return ramp;
}

bool allBlackOrWhite(const std::vector<uint32_t>& palette) {
    return std::all_of(palette.begin(), palette.end(), [](uint32_t c) { return c == black || c == white; });
}

// Chooses the palette of a 1-, 4- or 8-bit page and how colours find their entries.
void planPalette(RowConversion& conversion, const HostImage& image) {
    const int32_t bits = conversion.bits;
    const size_t entries = size_t{1} << bits;
    if (bits == 1) {
        // A black-and-white palette image keeps its entries, so that its bits pass unchanged.
        if (image.kind == ImageKind::palette && !image.palette.empty() && image.palette.size() <= 2 &&
            allBlackOrWhite(image.palette)) {
            std::vector<uint32_t> palette = image.palette;
            // Gives both values of a bit a colour: {white} becomes {white, black}, and entry 0
            // keeps its place.
            if (palette.size() == 1) palette.push_back(palette[0] == black ? white : black);
            conversion.lookup = makePaletteLookup(palette);
            conversion.mapping = RowMapping::lookup;
        } else {
            conversion.lookup = makePaletteLookup({black, white});
            conversion.mapping = RowMapping::threshold;
        }
        return;
    }
    // The palette fits, so it is stored in its own order. If two entries have the same colour,
    // pixels of the later one are stored with the first one's index.
    if (image.kind == ImageKind::palette && image.palette.size() <= entries) {
        conversion.lookup = makePaletteLookup(image.palette);
        conversion.mapping = RowMapping::lookup;
        return;
    }
    // Reached by RGB and grey images and by palettes too long for the depth; what counts now is
    // how many colours are really used.
    const ColourSummary summary = summariseImage(image, entries);
    if (summary.allGrey && bits == 8) {
        conversion.lookup = makePaletteLookup(greyRamp(256));
        conversion.mapping = RowMapping::lookup;
    } else if (!summary.tooMany) {
        conversion.lookup = makePaletteLookup(summary.colours);
        conversion.mapping = RowMapping::lookup;
    } else if (summary.allGrey) {
        // Just 4-bit pages get here, with more than 16 greys, as 8-bit grey was taken above.
        conversion.lookup = makePaletteLookup(greyRamp(16));
        conversion.mapping = RowMapping::greyRamp;
    } else {
        conversion.quantised = quantiseColours(image, static_cast<int32_t>(entries));
        conversion.lookup = makePaletteLookup(conversion.quantised.palette);
        conversion.mapping = RowMapping::quantised;
    }
}

uint8_t paletteIndex(const RowConversion& conversion, uint32_t colour) {
    switch (conversion.mapping) {
        case RowMapping::threshold: {
            // Weighted brightness in whole numbers, rounded by the 500: pure red gives 76745 /
            // 1000 = 76 and turns black, pure green gives 150 and turns white. The results 0 and 1
            // rely on the palette order {black, white}.
            const uint32_t luminance = (299 * red(colour) + 587 * green(colour) + 114 * blue(colour) + 500) / 1000;
            return luminance >= 128 ? 1 : 0;
        }
        // Rounds to the nearest of the 16 levels: grey 100 gives 108 / 17 = 6, which is shown as
        // 102. Any channel would do, since the image is all grey.
        case RowMapping::greyRamp: return static_cast<uint8_t>((blue(colour) + 8) / 17);
        case RowMapping::quantised: return conversion.quantised.nearest[cellOf(colour)];
        // A colour that is not in the palette, such as the black given to samples past its end,
        // takes entry 0. The -1 itself would become 255, too large for a 4-bit sample.
        default: return static_cast<uint8_t>(std::max(lookupColour(conversion.lookup, colour), 0));
    }
}

// Fills indexOfSample for an image whose pixels are one-byte samples.
void planBySample(RowConversion& conversion, const HostImage& image) {
    // Needs the mapping and lookup that planPalette chose, so it must run after it. RGB images
    // have no single sample to index by, and deeper pages have no palette.
    if (image.kind == ImageKind::rgb || conversion.bits > 8) return;
    for (uint32_t sample = 0; sample < 256; ++sample) {
        uint32_t colour = rgb(sample, sample, sample);
        // All 256 byte values get an entry, so a sample past the palette's end reads as black
        // instead of reading outside it.
        if (image.kind == ImageKind::palette) colour = sample < image.palette.size() ? image.palette[sample] : black;
        conversion.indexOfSample[sample] = paletteIndex(conversion, colour);
    }
    conversion.bySample = true;
}

// Converts row y into out from the image alone, so rows may be asked for in any order. colours and
// values are scratch space that each call overwrites.
void convertRow(RowConversion& conversion, int32_t y, uint8_t* out) {
    const HostImage& image = *conversion.owner->image;
    const int32_t width = image.width;
    if (conversion.bySample) {
        const uint8_t* samples = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* values = conversion.values.data();
        for (int32_t x = 0; x < width; ++x) values[x] = conversion.indexOfSample[samples[x]];
        packSamples(values, width, conversion.bits, out);
        return;
    }
    uint32_t* colours = conversion.colours.data();
    imageColourRow(image, y, colours);
    switch (conversion.bits) {
        case 24:
            for (int32_t x = 0; x < width; ++x) {
                out[3 * x] = static_cast<uint8_t>(red(colours[x]));
                out[3 * x + 1] = static_cast<uint8_t>(green(colours[x]));
                out[3 * x + 2] = static_cast<uint8_t>(blue(colours[x]));
            }
            return;
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = colours[x];
                // Keeps the top 5 bits of each channel, red highest: 0xFF8000 gives 31, 16 and 0,
                // the word 0x7E00, written low byte first as 00 7E.
                const uint32_t word = ((red(c) >> 3) << 10) | ((green(c) >> 3) << 5) | (blue(c) >> 3);
                out[2 * x] = static_cast<uint8_t>(word);
                out[2 * x + 1] = static_cast<uint8_t>(word >> 8);
            }
            return;
        default: {
            uint8_t* values = conversion.values.data();
            for (int32_t x = 0; x < width; ++x) values[x] = paletteIndex(conversion, colours[x]);
            packSamples(values, width, conversion.bits, out);
            return;
        }
    }
}

SaveSource* sourceOf(uintptr_t userData) { return reinterpret_cast<SaveSource*>(userData); }

}  // namespace

// Keeps a pointer to the image, not a copy, so the image must outlive the save.
void describeSource(SaveSource& source, const HostImage& image, uint32_t xResolution, uint32_t yResolution) {
    source.image = &image;
    source.bitmap = HostBitmap{};
    // Describes the image's own form, 24 bits for RGB and 8 for the rest, whatever depth the page
    // is saved at; the work bitmap carries that depth.
    krnInitBitmap(&source.bitmap, image.width, image.height, image.kind == ImageKind::rgb ? 24 : 8);
    if (image.kind == ImageKind::palette) setPalette(source.bitmap, image.palette);
    if (image.kind == ImageKind::grey) setPalette(source.bitmap, greyRamp(256));
    if (image.kind != ImageKind::rgb) source.bitmap.flags |= paletteValid;
    source.bitmap.viewPerspective = 0;
    source.bitmap.xResolution = xResolution;
    source.bitmap.yResolution = yResolution;
}

int32_t PXTIF_CALL prepareSaveRows(HostBitmap* /*source*/, HostBitmap** workBitmap, int32_t bitsPerPixel, uint32_t* /*flags*/,
                        uint8_t** rowBuffer, int32_t /*one*/, uintptr_t userData, uintptr_t /*userData2*/,
                        uintptr_t* releaseToken) {
    SaveSource* owner = sourceOf(userData);
    // A source whose active is still set has a prepare that was not released. Accepting a second
    // one would lose the first conversion.
    if (owner == nullptr || owner->image == nullptr || owner->active != nullptr || workBitmap == nullptr ||
        rowBuffer == nullptr || releaseToken == nullptr) {
        return badRowRequest;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24) {
        return pxUnsupportedDepth;
    }
    const HostImage& image = *owner->image;
    RowConversion* conversion = new (std::nothrow) RowConversion;
    if (conversion == nullptr) return pxNoMemory;
    conversion->owner = owner;
    conversion->bits = bitsPerPixel;
    conversion->colours.resize(static_cast<size_t>(image.width));
    conversion->values.resize(static_cast<size_t>(image.width));
    HostBitmap& work = conversion->work;
    krnInitBitmap(&work, image.width, image.height, bitsPerPixel);
    // Palette depths only. The plan comes first, because the work bitmap's palette must be the one
    // the row indices refer to.
    if (bitsPerPixel <= 8) {
        planPalette(*conversion, image);
        planBySample(*conversion, image);
        setPalette(work, conversion->lookup.palette);
        work.flags |= paletteValid;
    }
    work.viewPerspective = 0;
    work.xResolution = owner->bitmap.xResolution;
    work.yResolution = owner->bitmap.yResolution;
    // Taken from krnAlloc because the buffer goes back through krnFree, in the release callback or
    // by the filter itself.
    uint8_t* buffer = work.bytesPerLine > 0 ? static_cast<uint8_t*>(krnAlloc(work.bytesPerLine)) : nullptr;
    if (buffer == nullptr) {
        delete conversion;
        return pxNoMemory;
    }
    // Rows are written just as far as their pixels reach, so any padding after them starts as 0.
    std::memset(buffer, 0, static_cast<size_t>(work.bytesPerLine));
    // Set last, when nothing can fail any more: after an error the source has no active conversion
    // and the caller's pointers are untouched.
    owner->active = conversion;
    *workBitmap = &work;
    *rowBuffer = buffer;
    *releaseToken = reinterpret_cast<uintptr_t>(conversion);
    return 1;
}

int32_t PXTIF_CALL getSaveRow(HostBitmap* /*source*/, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex,
                   int32_t rowCount, uint32_t /*flags*/, uintptr_t userData, uintptr_t /*userData2*/) {
    SaveSource* owner = sourceOf(userData);
    RowConversion* conversion = owner != nullptr ? owner->active : nullptr;
    // Accepts just the work bitmap that prepare handed out, and one row at a time, as the buffer
    // holds a single row.
    if (conversion == nullptr || workBitmap != &conversion->work || rowBuffer == nullptr || rowCount != 1 ||
        rowIndex < 0 || rowIndex >= owner->image->height) {
        return badRowRequest;
    }
    convertRow(*conversion, rowIndex, rowBuffer);
    return 1;
}

int32_t PXTIF_CALL releaseSaveRows(HostBitmap* /*source*/, HostBitmap** workBitmap, uint32_t* /*flags*/, uint8_t** rowBuffer,
                        uintptr_t* releaseToken) {
    // What prepare made is freed once: each pointer is cleared as its block goes, so a repeated
    // call, or one after the filter took the row buffer back, frees nothing twice.
    if (rowBuffer != nullptr && *rowBuffer != nullptr) {
        krnFree(*rowBuffer);
        *rowBuffer = nullptr;
    }
    if (releaseToken != nullptr && *releaseToken != 0) {
        RowConversion* conversion = reinterpret_cast<RowConversion*>(*releaseToken);
        // The source must forget the conversion before it is deleted. After that getSaveRow
        // refuses requests, and a new prepare is accepted.
        if (conversion->owner != nullptr && conversion->owner->active == conversion) conversion->owner->active = nullptr;
        delete conversion;
        *releaseToken = 0;
    }
    // The work bitmap was part of the deleted conversion, so the filter's pointer to it is cleared
    // and not freed.
    if (workBitmap != nullptr) *workBitmap = nullptr;
    return 1;
}

}  // namespace pxhost
