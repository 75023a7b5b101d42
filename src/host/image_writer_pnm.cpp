// PNM output: P6 (RGB), P5 (grey) or P4 (bilevel, 1 is black). ".pnm" takes the smallest of the
// three that holds the page; ".ppm" is always P6; ".pgm" and ".pbm" refuse pages they cannot hold.
#include <string>

#include "image_writer.h"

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

    return writeFormRows(page, form, path, std::vector<uint8_t>(header.begin(), header.end()), false,
                         formRowBytes(form, page.width), problem);
}

}  // namespace pxhost
