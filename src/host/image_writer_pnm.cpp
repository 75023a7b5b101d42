// PNM output: P6 (RGB), P5 (grey) or P4 (bilevel, 1 is black). ".pnm" takes the smallest of the
// three that holds the page; ".ppm" is always P6; ".pgm" and ".pbm" refuse pages they cannot hold.
#include <cstdio>
#include <string>

#include "host/image_writer.h"

namespace pxhost {

int32_t writePnm(const PageBitmap& page, const std::string& path, ImageFileKind kind, std::string* problem) {
    const ColourSummary summary = summarisePage(page);
    bool bilevel = kind == ImageFileKind::pbm;
    bool grey = kind == ImageFileKind::pgm;
    if (kind == ImageFileKind::pnm) {
        bilevel = summary.blackAndWhite;
        grey = !bilevel && summary.allGrey;
    }
    if (bilevel && !summary.blackAndWhite) {
        *problem = "the page is not black and white only, so it cannot be written as PBM";
        return 0;
    }
    if (grey && !summary.allGrey) {
        *problem = "the page has colour, so it cannot be written as PGM";
        return 0;
    }
    SampleForm form;
    std::string header;
    if (bilevel) {
        form.kind = SampleKind::palette;
        form.depth = 1;
        form.lookup = makePaletteLookup({white, black});
        header = "P4\n";
    } else if (grey) {
        form.kind = SampleKind::grey;
        form.depth = 8;
        header = "P5\n";
    } else {
        header = "P6\n";
    }
    header += std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
    if (!bilevel) header += "255\n";

    std::vector<uint32_t> colours(static_cast<size_t>(page.width));
    std::vector<uint8_t> values(static_cast<size_t>(page.width));
    std::vector<uint8_t> out(static_cast<size_t>(formRowBytes(form, page.width)));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *problem = "cannot create " + path;
        return 0;
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    for (int32_t y = 0; ok && y < page.height; ++y) {
        formRow(page, form, y, colours.data(), values.data(), out.data());
        ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        *problem = "cannot write " + path;
        return 0;
    }
    return 1;
}

}  // namespace pxhost
