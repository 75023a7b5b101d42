/*
 * Prints what is known of a file and its pages to standard output, as labelled lines or as JSON.
 * The text form is a heading followed by one block per page. The JSON form is streamed:
 * beginFileJson opens the object and its page array, printPageJson adds one element at a time, and
 * endFileJson closes both, so the caller must keep that order. Nothing is remembered between
 * calls, which is why the caller has to say which page object is the first.
 */
#include "info_output.h"

#include <cinttypes>
#include <cstdio>

#include "reports.h"

namespace {

// Only 2 means bottom row first; every other value is shown as top row first.
const char* orientationText(uint32_t viewPerspective) {
    return viewPerspective == 2 ? "bottom row first" : "top row first";
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed,
        // and would pass the control byte test below. As it is, they are copied unchanged.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void printFileHeadingText(const std::string& file, int32_t pageCount) {
    std::printf("%s: %s\n", file.c_str(), pagesText(pageCount).c_str());
}

void printPageText(int32_t page, const ImageInfo& info) {
    std::printf("  page %" PRId32 ":\n", page);
    std::printf("    size: %" PRId32 " x %" PRId32 " pixels\n", info.width, info.height);
    std::printf("    bits: %" PRId32 " per pixel\n", info.bitsPerPixel);
    // An empty name means no compression: "none" here, null in the JSON form.
    std::printf("    compression: %s\n", info.compressionName[0] ? info.compressionName : "none");
    std::printf("    orientation: %s\n", orientationText(info.viewPerspective));
    std::printf("    resolution: %" PRIu32 " x %" PRIu32 " dots per inch\n", info.xResolution, info.yResolution);
    std::printf("    decoded size: %" PRIu32 " bytes\n", info.imageSize);
    // The line is left out when the unit is 0, whereas the JSON form prints the 0.
    if (info.grayResponseUnit != 0) std::printf("    grey response unit: %" PRIu32 "\n", info.grayResponseUnit);
}

void beginFileJson(const std::string& file, int32_t pageCount) {
    std::printf("{\"file\": %s, \"pageCount\": %" PRId32 ", \"pages\": [", jsonString(file).c_str(), pageCount);
}

void printPageJson(bool first, int32_t page, const ImageInfo& info) {
    // compressionName holds one of the filter's fixed names.
    const std::string name = info.compressionName[0] ? jsonString(info.compressionName) : "null";
    // The comma goes before each object but the first, so no page needs to know whether another
    // follows.
    std::printf("%s{\"page\": %" PRId32 ", \"formatCode\": %" PRId32 ", \"width\": %" PRId32 ", \"height\": %" PRId32
                ", \"bitsPerPixel\": %" PRId32 ", \"imageSize\": %" PRIu32 ", \"compressionName\": %s"
                ", \"viewPerspective\": %" PRIu32 ", \"orientation\": \"%s\", \"lowDepth\": %" PRIu32
                ", \"describedPage\": %" PRId32 ", \"xResolution\": %" PRIu32 ", \"yResolution\": %" PRIu32
                ", \"resolutionUnit\": \"inch\", \"grayResponseUnit\": %" PRIu32 "}",
                first ? "" : ", ", page, info.formatCode, info.width, info.height, info.bitsPerPixel, info.imageSize,
                name.c_str(), info.viewPerspective, orientationText(info.viewPerspective), info.lowDepth,
                info.describedPage, info.xResolution, info.yResolution, info.grayResponseUnit);
}

void endFileJson() { std::printf("]}\n"); }
