// Writing a loaded page as PNG, PNM (P4, P5, P6) or BMP, always as a person sees it: top row first,
// colours resolved. Each writer picks the smallest form that holds the page exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour_summary.h"
#include "host_bitmap.h"
#include "palette_lookup.h"

namespace pxhost {

enum class ImageFileKind { png, pnm, ppm, pgm, pbm, bmp, unknown };

// By the name's extension, in any letter case.
ImageFileKind imageFileKindOf(const std::string& path);

// 1 when written; 0 with *problem set otherwise (the file may then be partly written).
int32_t writePageFile(const PageBitmap& page, const std::string& path, ImageFileKind kind, std::string* problem);
int32_t writePng(const PageBitmap& page, const std::string& path, std::string* problem);
int32_t writePnm(const PageBitmap& page, const std::string& path, ImageFileKind kind, std::string* problem);
int32_t writeBmp(const PageBitmap& page, const std::string& path, std::string* problem);

// The depths a loaded page can have.
bool isPageDepth(int32_t bitsPerPixel);
ColourSummary summarisePage(const PageBitmap& page);

// How a writer stores samples: grey levels, palette indices (both packed at depth bits), or three
// bytes per pixel.
enum class SampleKind { grey, palette, rgb, bgr };

struct SampleForm {
    SampleKind kind = SampleKind::rgb;
    int32_t depth = 8;      // bits per sample for grey and palette
    PaletteLookup lookup;   // palette
    // For a page of up to 8 bits written as grey or palette: the stored value of each of the
    // page's palette indices, so that a row is written without a colour lookup per pixel.
    std::vector<uint8_t> indexValues;
};

// Fills form.indexValues for the page when its depth and the form allow it.
void fitFormToPage(SampleForm& form, const PageBitmap& page);

// The smallest exact grey form of the summary's colours (depth 1, 2, 4 or 8), or 0 when none.
int32_t exactGreyDepth(const ColourSummary& summary);
// The smallest palette depth out of the allowed ones that holds the colours, or 0.
int32_t paletteDepth(const ColourSummary& summary, const std::vector<int32_t>& allowed);

// Bytes of one stored row of the form.
int32_t formRowBytes(const SampleForm& form, int32_t width);
// Writes head, then every row of the page in the form, each padded with zeros to stride bytes (at
// least a row of the form):
// the top row first, or the bottom row first when bottomFirst. 1, or 0 with *problem set.
int32_t writeFormRows(const PageBitmap& page, const SampleForm& form, const std::string& path,
                      const std::vector<uint8_t>& head, bool bottomFirst, int32_t stride, std::string* problem);

// Display row y in the form; colours and values are scratch rows of the page's width.
void formRow(const PageBitmap& page, const SampleForm& form, int32_t y, uint32_t* colours, uint8_t* values,
             uint8_t* out);

}  // namespace pxhost
