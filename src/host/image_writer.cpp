/*
 * Holds what the image writers share: choosing the file type from the name, checking the page,
 * finding the smallest exact sample form and producing rows in that form. A writer first
 * summarises the page's colours, derives a depth from the summary, and then has each row converted
 * from display colours to stored bytes. writeFormRows does this for a whole file, while formRow
 * serves a writer that hands its rows to a library.
 */
#include "image_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pxhost {

ImageFileKind imageFileKindOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "out.d/page" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ImageFileKind::unknown;
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return ImageFileKind::png;
    if (extension == "pnm") return ImageFileKind::pnm;
    if (extension == "ppm") return ImageFileKind::ppm;
    if (extension == "pgm") return ImageFileKind::pgm;
    if (extension == "pbm") return ImageFileKind::pbm;
    if (extension == "bmp") return ImageFileKind::bmp;
    return ImageFileKind::unknown;
}

int32_t writePageFile(const PageBitmap& page, const std::string& path, ImageFileKind kind, std::string* problem) {
    // This and the size check run before any writer opens the file, so a refused page leaves an
    // existing file untouched.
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

// Feeds the page to the counter one display row at a time, so only a single row of resolved
// colours is held in memory.
ColourSummary summarisePage(const PageBitmap& page) {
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
        // The distance between neighbouring levels: 255, 85 and 17 for depths 1, 2 and 4. Greys 0,
        // 85 and 170 fit depth 2, while a grey of 100 is a multiple of none of them and needs
        // depth 8. Blue alone is tested because allGrey has been checked.
        const uint32_t step = 255u / ((1u << depth) - 1);
        const bool exact = std::all_of(summary.colours.begin(), summary.colours.end(),
                                       [step](uint32_t colour) { return blue(colour) % step == 0; });
        if (exact && !summary.tooMany) return depth;
    }
    return 8;
}

// Takes the first depth that fits, so allowed must be in ascending order. With {1, 4, 8}, five
// colours are too many for 2 entries and get depth 4.
int32_t paletteDepth(const ColourSummary& summary, const std::vector<int32_t>& allowed) {
    if (summary.tooMany) return 0;
    for (const int32_t depth : allowed) {
        if (summary.colours.size() <= (size_t{1} << depth)) return depth;
    }
    return 0;
}

int32_t formRowBytes(const SampleForm& form, int32_t width) {
    if (form.kind == SampleKind::rgb || form.kind == SampleKind::bgr) return 3 * width;
    return packedBytes(width, form.depth);
}

int32_t writeFormRows(const PageBitmap& page, const SampleForm& form, const std::string& path,
                      const std::vector<uint8_t>& head, bool bottomFirst, int32_t stride, std::string* problem) {
    std::vector<uint32_t> colours(static_cast<size_t>(page.width));
    std::vector<uint8_t> values(static_cast<size_t>(page.width));
    // At least one full row of the form, even if stride were smaller, because formRow writes the
    // whole row. The bytes beyond it are the zero padding.
    std::vector<uint8_t> out(static_cast<size_t>(std::max(stride, formRowBytes(form, page.width))), 0);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *problem = std::string("cannot create it: ") + std::strerror(errno);
        return 0;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    for (int32_t i = 0; ok && i < page.height; ++i) {
        // With bottomFirst and a height of 10, the first row written is display row 9.
        formRow(page, form, bottomFirst ? page.height - 1 - i : i, colours.data(), values.data(), out.data());
        ok = std::fwrite(out.data(), 1, static_cast<size_t>(stride), file) == static_cast<size_t>(stride);
    }
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because buffered bytes may reach the disk only now.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        *problem = std::string("cannot write it: ") + std::strerror(errno);
        return 0;
    }
    return 1;
}

// Resolves the row to colours, then either stores three bytes per pixel and returns, or turns each
// colour into a small value that packSamples packs at the form's depth. The three buffers belong
// to the caller and are reused from row to row; out needs formRowBytes bytes.
void formRow(const PageBitmap& page, const SampleForm& form, int32_t y, uint32_t* colours, uint8_t* values,
             uint8_t* out) {
    const int32_t width = page.width;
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
            // The division is exact when the depth came from exactGreyDepth: at depth 2 the step
            // is 85, and grey 170 becomes 2.
            for (int32_t x = 0; x < width; ++x) values[x] = static_cast<uint8_t>(blue(colours[x]) / step);
            break;
        }
        case SampleKind::palette:
            for (int32_t x = 0; x < width; ++x) {
                // A negative lookup result becomes index 0; cast directly, -1 would turn into 255,
                // which may lie beyond the palette.
                values[x] = static_cast<uint8_t>(std::max(lookupColour(form.lookup, colours[x]), 0));
            }
            break;
    }
    packSamples(values, width, form.depth, out);
}

}  // namespace pxhost
