/*
 * Turns a loaded page into rows of the chosen sample form and hands PNG, PNM and BMP output to
 * their writers. A writer first summarises the page's colours, picks a form from that summary, and
 * then has formRow produce the rows. fitFormToPage must see the form after its kind, depth and
 * lookup are set, because it derives indexValues from them. A filled indexValues sends formRow
 * down the path that maps palette indices directly, and an empty one makes it resolve the colour
 * of each pixel.
 */
#include "image_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pxhost {

// A dot counts only when it comes after the last slash, so "scans.v2/page" is unknown although its
// folder has a dot.
ImageFileKind imageFileKindOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ImageFileKind::unknown;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return ImageFileKind::png;
    if (extension == "pnm") return ImageFileKind::pnm;
    if (extension == "ppm") return ImageFileKind::ppm;
    if (extension == "pgm") return ImageFileKind::pgm;
    if (extension == "pbm") return ImageFileKind::pbm;
    if (extension == "bmp") return ImageFileKind::bmp;
    return ImageFileKind::unknown;
}

// Both checks come before the writers because these index a palette by depth and size their row
// buffers by width. A page refused here leaves the path untouched. problem must not be null, as it
// is written without a check.
int32_t writePageFile(const PageBitmap& page, const std::string& path, ImageFileKind kind, std::string* problem) {
    if (!isPageDepth(page.bitsPerPixel)) {
        *problem = "a page of " + std::to_string(page.bitsPerPixel) + " bits per pixel cannot be written";
        return 0;
    }
    if (page.width <= 0 || page.height <= 0) {
        *problem = "the page has no pixels";
        return 0;
    }
    switch (kind) {
        case ImageFileKind::png: return writePng(page, path, problem);
        case ImageFileKind::pnm:
        case ImageFileKind::ppm:
        case ImageFileKind::pgm:
        case ImageFileKind::pbm: return writePnm(page, path, kind, problem);
        case ImageFileKind::bmp: return writeBmp(page, path, problem);
        case ImageFileKind::unknown: break;
    }
    *problem = "unknown image file type";
    return 0;
}

bool isPageDepth(int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: case 4: case 8: case 16: case 24: case 32: return true;
        default: return false;
    }
}

namespace {

// The colours of the palette indices a page of 1, 4 or 8 bits uses, from its stored bytes: one
// pass, a byte at a time, with no colour looked up per pixel.
std::vector<uint32_t> usedPaletteColours(const PageBitmap& page) {
    const int32_t bits = page.bitsPerPixel;
    const uint32_t entries = 1u << bits;
    const PxRgbQuad* palette = page.bitmap.palette;
    const auto colourOf = [&](uint32_t i) {
        return rgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    };
    std::array<bool, 256> used{};
    // For example, 10 pixels at 1 bit give one whole byte, and the last 2 pixels are left to the
    // loop below, since the rest of their byte is padding that must not count as a used colour.
    const int32_t wholeBytes = page.width * bits / 8;  // bytes whose every pixel lies in the row
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* row = page.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(page.rowBytes);
        if (bits == 8) {
            for (int32_t x = 0; x < page.width; ++x) used[row[x]] = true;
            continue;
        }
        for (int32_t b = 0; b < wholeBytes; ++b) {
            if (bits == 4) {
                used[row[b] >> 4] = true;
                used[row[b] & 0x0F] = true;
            } else {
                // At 1 bit a byte other than 0xFF holds at least one 0 bit, and a byte other than
                // 0x00 at least one 1 bit, so two comparisons cover eight pixels.
                used[0] = used[0] || row[b] != 0xFF;
                used[1] = used[1] || row[b] != 0x00;
            }
        }
        for (int32_t x = wholeBytes * 8 / bits; x < page.width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits and width 5, x is 4, the
            // shift is 8 - 4 - 0 = 4, and the high half of the third byte is read.
            const uint32_t shift = static_cast<uint32_t>(8 - bits - (x * bits) % 8);
            used[(row[x * bits / 8] >> shift) & (entries - 1)] = true;
        }
    }
    std::vector<uint32_t> colours;
    // Entries that no pixel uses are left out, so they cannot force a larger form. Two used
    // entries of the same colour put it in the list twice.
    for (uint32_t i = 0; i < entries; ++i) {
        if (used[i]) colours.push_back(colourOf(i));
    }
    return colours;
}

bool indexedPage(const PageBitmap& page) {
    return page.bitsPerPixel == 1 || page.bitsPerPixel == 4 || page.bitsPerPixel == 8;
}

uint32_t indexAt(const uint8_t* row, int32_t x, int32_t bits) {
    if (bits == 8) return row[x];
    if (bits == 4) return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0xFu;
    return (row[x >> 3] >> (7 - (x & 7))) & 1u;
}

}  // namespace

// Pages of up to 8 bits are summarised from their palette, deeper ones by counting colours row by
// row. The limit of 256 is the most that an 8-bit palette can hold.
ColourSummary summarisePage(const PageBitmap& page) {
    if (indexedPage(page)) return summariseList(usedPaletteColours(page), 256);
    ColourCounter counter;
    startCount(counter, 256);
    std::vector<uint32_t> colours(static_cast<size_t>(page.width));
    for (int32_t y = 0; y < page.height; ++y) {
        pageColourRow(page, y, colours.data());
        countColours(counter, colours.data(), page.width);
    }
    return finishCount(counter);
}

int32_t exactGreyDepth(const ColourSummary& summary) {
    if (!summary.allGrey) return 0;
    for (const int32_t depth : {1, 2, 4}) {
        // The steps are 255, 85 and 17 for depths 1, 2 and 4, and a level fits when it is a
        // multiple of the step. Level 170 fails at 255 but is 2 * 85, so it needs depth 2.
        const uint32_t step = 255u / ((1u << depth) - 1);
        const bool exact = std::all_of(summary.colours.begin(), summary.colours.end(),
                                       [step](uint32_t colour) { return blue(colour) % step == 0; });
        // With tooMany set the colour list is not relied on, and the grey page gets depth 8, which
        // holds any level.
        if (exact && !summary.tooMany) return depth;
    }
    return 8;
}

int32_t paletteDepth(const ColourSummary& summary, const std::vector<int32_t>& allowed) {
    if (summary.tooMany) return 0;
    // The allowed depths must be in ascending order for the first match to be the smallest. With
    // 1, 2, 4 and 8 allowed, 17 colours pass over 16 and get depth 8.
    for (const int32_t depth : allowed) {
        if (summary.colours.size() <= (size_t{1} << depth)) return depth;
    }
    return 0;
}

void fitFormToPage(SampleForm& form, const PageBitmap& page) {
    // Cleared first, so that values fitted to another page or form cannot remain and steer formRow
    // down the wrong path.
    form.indexValues.clear();
    if (!indexedPage(page) || form.kind == SampleKind::rgb || form.kind == SampleKind::bgr) return;
    for (uint32_t i = 0; i < (1u << page.bitsPerPixel); ++i) {
        const PxRgbQuad& entry = page.bitmap.palette[i];
        const uint32_t colour = rgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
        if (form.kind == SampleKind::grey) {
            form.indexValues.push_back(static_cast<uint8_t>(blue(colour) / (255u / ((1u << form.depth) - 1))));
        } else {
            // A palette entry that no pixel uses may be missing from the lookup. Its negative
            // result becomes 0 here, as the cast would otherwise turn it into a large index.
            form.indexValues.push_back(static_cast<uint8_t>(std::max(lookupColour(form.lookup, colour), 0)));
        }
    }
}

int32_t formRowBytes(const SampleForm& form, int32_t width) {
    if (form.kind == SampleKind::rgb || form.kind == SampleKind::bgr) return 3 * width;
    return packedBytes(width, form.depth);
}

int32_t writeFormRows(const PageBitmap& page, const SampleForm& chosen, const std::string& path,
                      const std::vector<uint8_t>& head, bool bottomFirst, int32_t stride, std::string* problem) {
    // A copy is fitted to the page, so the caller's form stays as it was.
    SampleForm form = chosen;
    fitFormToPage(form, page);
    std::vector<uint32_t> colours(static_cast<size_t>(page.width));
    std::vector<uint8_t> values(static_cast<size_t>(page.width));
    // The buffer starts as zeros and is reused for each row, so the bytes between the end of the
    // row and stride stay zero.
    std::vector<uint8_t> out(static_cast<size_t>(std::max(stride, formRowBytes(form, page.width))), 0);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *problem = std::string("cannot create it: ") + std::strerror(errno);
        return 0;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    for (int32_t i = 0; ok && i < page.height; ++i) {
        // With bottomFirst and a height of 3, the rows go out as 2, 1, 0.
        formRow(page, form, bottomFirst ? page.height - 1 - i : i, colours.data(), values.data(), out.data());
        ok = std::fwrite(out.data(), 1, static_cast<size_t>(stride), file) == static_cast<size_t>(stride);
    }
    // fclose stands first so that the file is closed even after a failed write. Its result matters
    // too, because buffered bytes may reach the disk only then.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        *problem = std::string("cannot write it: ") + std::strerror(errno);
        return 0;
    }
    return 1;
}

void formRow(const PageBitmap& page, const SampleForm& form, int32_t y, uint32_t* colours, uint8_t* values,
             uint8_t* out) {
    const int32_t width = page.width;
    if (!form.indexValues.empty()) {
        const uint8_t* row = displayRow(page, y);
        // A bilevel page written at one bit: its bytes as they are, inverted, or all one value.
        if (page.bitsPerPixel == 1 && form.depth == 1) {
            const int32_t bytes = packedBytes(width, 1);
            // The two masks cover all four mappings: values 0 and 1 copy the row, 1 and 0 invert
            // it, and equal values fill it with zeros or ones.
            const uint8_t zero = form.indexValues[0] != 0 ? 0xFF : 0x00;  // what a 0 bit becomes
            const uint8_t one = form.indexValues[1] != 0 ? 0xFF : 0x00;
            for (int32_t b = 0; b < bytes; ++b) out[b] = static_cast<uint8_t>((row[b] & one) | (~row[b] & zero));
            // Clears the padding bits, which inversion would leave as ones. A width of 10 takes 2
            // bytes, and the shift of 6 keeps only the top 2 bits of the last one.
            if (width % 8 != 0) out[bytes - 1] = static_cast<uint8_t>(out[bytes - 1] & (0xFF << (8 - width % 8)));
            return;
        }
        for (int32_t x = 0; x < width; ++x) values[x] = form.indexValues[indexAt(row, x, page.bitsPerPixel)];
        packSamples(values, width, form.depth, out);
        return;
    }
    // Reached by pages deeper than 8 bits and by every rgb or bgr form, for which fitFormToPage
    // leaves indexValues empty.
    pageColourRow(page, y, colours);
    switch (form.kind) {
        case SampleKind::rgb:
        case SampleKind::bgr: {
            const bool swap = form.kind == SampleKind::bgr;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = colours[x];
                out[3 * x] = static_cast<uint8_t>(swap ? blue(c) : red(c));
                out[3 * x + 1] = static_cast<uint8_t>(green(c));
                out[3 * x + 2] = static_cast<uint8_t>(swap ? red(c) : blue(c));
            }
            return;
        }
        case SampleKind::grey: {
            const uint32_t step = 255u / ((1u << form.depth) - 1);
            // Reading blue alone is enough, since a grey has three equal channels. The division is
            // exact when the depth came from exactGreyDepth.
            for (int32_t x = 0; x < width; ++x) values[x] = static_cast<uint8_t>(blue(colours[x]) / step);
            break;
        }
        case SampleKind::palette:
            for (int32_t x = 0; x < width; ++x) {
                values[x] = static_cast<uint8_t>(std::max(lookupColour(form.lookup, colours[x]), 0));
            }
            break;
    }
    packSamples(values, width, form.depth, out);
}

}  // namespace pxhost
