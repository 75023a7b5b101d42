// pxtif load: decodes one page through fltLoad into the host's bitmap and writes it as PNG, PNM or
// BMP, as a person would see it.
#include <cstdio>

#include "commands.h"
#include "host_bitmap.h"
#include "image_writer.h"
#include "page_orientation.h"
#include "options.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

// The depth to ask for by default: the page's own, a 12-bit page as 8. When the page cannot be
// described, 8 is asked for and the load itself reports why the page cannot be read.
int32_t pageDepth(const std::string& file, int32_t pageNumber) {
    ImageInfo info{};
    InfoBlock request{};
    request.info = &info;
    request.pageNumber = pageNumber;
    request.fileHandle = krnOpen(file.c_str(), krnOpenForReading, 0);
    if (request.fileHandle < 0) return 8;
    const int32_t described = fltInfo(&request);
    krnClose(request.fileHandle);
    if (described != 1) return 8;
    return info.bitsPerPixel == 12 ? 8 : info.bitsPerPixel;
}

}  // namespace

int runLoad(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    std::string pageText;
    std::string bitsText;
    std::string output;
    const bool hasPage = takeOption(args, "--page", &pageText, &problem);
    const bool hasBits = takeOption(args, "--bits", &bitsText, &problem);
    takeOption(args, "-o", &output, &problem);
    if (!problem.empty()) return usageError(problem);
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("load: unknown option " + unknown);
    }
    if (args.size() != 1) return usageError("load needs one FILE");
    if (output.empty()) return usageError("load needs -o OUT");
    const std::string& file = args[0];
    int32_t pageNumber = 1;
    if (hasPage && !parseInt32(pageText, &pageNumber)) return usageError("--page needs a number");
    const pxhost::ImageFileKind kind = pxhost::imageFileKindOf(output);
    if (kind == pxhost::ImageFileKind::unknown) return usageError("load writes .png, .pnm, .ppm, .pgm, .pbm or .bmp");
    int32_t bits = 0;
    if (hasBits) {
        if (!parseInt32(bitsText, &bits)) return usageError("--bits needs a number");
    } else {
        bits = pageDepth(file, pageNumber);
    }

    pxhost::PageBitmap page;
    pxhost::startPage(page, bits);
    LoadBlock request{};
    request.fileName = file.c_str();
    request.bitmap = &page.bitmap;
    request.rowCallback = pxhost::receiveRows;
    request.userData = reinterpret_cast<uintptr_t>(&page);
    request.pageNumber = pageNumber;
    int32_t result = fltLoad(&request);
    if (result == 1) result = pxhost::fixPageGeometry(page);
    if (page.tooLarge) {
        std::fprintf(stderr, "pxtif: %s: a page of %d x %d pixels at %d bits is more than the host holds (%lld bytes)\n",
                     file.c_str(), page.bitmap.width, page.bitmap.height, page.bitmap.bitsPerPixel,
                     static_cast<long long>(pxhost::maxPageBytes));
        return 2;
    }
    if (result != 1) return reportResult(file, result);
    pxhost::orientPage(page, pxhost::pageOrientation(file, pageNumber));
    if (pxhost::writePageFile(page, output, kind, &problem) != 1) {
        std::fprintf(stderr, "pxtif: %s: %s\n", output.c_str(), problem.c_str());
        return 2;
    }
    return 0;
}
