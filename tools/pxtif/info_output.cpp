/*
 * Prints what is known of a TIFF file and its pages, either as indented text or as one JSON object
 * per file. Both forms take the filter's ImageInfo together with the stored page record, which
 * supplies the orientation and any note on missing data. The JSON form is written in pieces, so
 * the caller has to call begin, then one call per page, then end. No state is kept between the
 * calls.
 */
#include "info_output.h"

#include <cinttypes>
#include <cstdio>

#include "incomplete_page.h"
#include "page_orientation.h"
#include "reports.h"

namespace {

// A record with width 0 is treated as having no orientation to offer, and 1, the upright one, is
// used instead.
uint32_t orientationOf(const pxtif::StoredPage& stored) { return stored.width > 0 ? stored.orientation : 1; }

// Orientations 5 to 8 store the picture's columns as rows: the load writes it the other way round.
bool turnsSize(const pxtif::StoredPage& stored) { return orientationOf(stored) >= 5; }

std::string resolutionText(const ImageInfo& info) {
    // Only two zeros count as not stated. With 300 and 0 the text is "300 x 0 dots per inch".
    if (info.xResolution == 0 && info.yResolution == 0) return "not stated";
    return std::to_string(info.xResolution) + " x " + std::to_string(info.yResolution) + " dots per inch";
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control bytes below.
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

void printPageText(int32_t page, const ImageInfo& info, const pxtif::StoredPage& stored) {
    std::printf("  page %" PRId32 ":\n", page);
    if (turnsSize(stored)) {
        // The shown size comes first, with the sides swapped: a page stored as 1728 x 2200 with
        // orientation 6 prints as "2200 x 1728 pixels (stored as 1728 x 2200)".
        std::printf("    size: %" PRId32 " x %" PRId32 " pixels (stored as %" PRId32 " x %" PRId32 ")\n", info.height,
                    info.width, info.width, info.height);
    } else {
        std::printf("    size: %" PRId32 " x %" PRId32 " pixels\n", info.width, info.height);
    }
    std::printf("    bits: %" PRId32 " per pixel\n", info.bitsPerPixel);
    std::printf("    compression: %s\n", info.compressionName[0] ? info.compressionName : "none");
    std::printf("    orientation: %" PRIu32 ", %s\n", orientationOf(stored), pxhost::orientationText(orientationOf(stored)));
    std::printf("    resolution: %s\n", resolutionText(info).c_str());
    std::printf("    decoded size: %" PRIu32 " bytes\n", info.imageSize);
    if (info.grayResponseUnit != 0) std::printf("    grey response unit: %" PRIu32 "\n", info.grayResponseUnit);
    if (const std::string incomplete = pxhost::incompleteDataText(stored); !incomplete.empty()) {
        std::printf("    incomplete: %s\n", incomplete.c_str());
    }
}

// Leaves the pages array and the object open; endFileJson closes both.
void beginFileJson(const std::string& file, int32_t pageCount) {
    std::printf("{\"file\": %s, \"pageCount\": %" PRId32 ", \"pages\": [", jsonString(file).c_str(), pageCount);
}

// The first page of a file must be passed with first set to true, since the comma is written in
// front of the later ones.
void printPageJson(bool first, int32_t page, const ImageInfo& info, const pxtif::StoredPage& stored) {
    // compressionName holds one of the filter's fixed names.
    const std::string name = info.compressionName[0] ? jsonString(info.compressionName) : "null";
    const std::string incomplete = pxhost::incompleteDataText(stored);
    const bool stated = info.xResolution != 0 || info.yResolution != 0;
    // Width and height stay as stored here, while shownWidth and shownHeight are swapped for
    // orientations 5 to 8. The arguments must keep the order of the format.
    std::printf("%s{\"page\": %" PRId32 ", \"formatCode\": %" PRId32 ", \"width\": %" PRId32 ", \"height\": %" PRId32
                ", \"bitsPerPixel\": %" PRId32 ", \"imageSize\": %" PRIu32 ", \"compressionName\": %s"
                ", \"viewPerspective\": %" PRIu32 ", \"orientation\": \"%s\", \"lowDepth\": %" PRIu32
                ", \"describedPage\": %" PRId32 ", \"xResolution\": %" PRIu32 ", \"yResolution\": %" PRIu32
                ", \"resolutionUnit\": %s, \"grayResponseUnit\": %" PRIu32 ", \"tiffOrientation\": %" PRIu32
                ", \"shownWidth\": %" PRId32 ", \"shownHeight\": %" PRId32 ", \"incomplete\": %s}",
                first ? "" : ", ", page, info.formatCode, info.width, info.height, info.bitsPerPixel, info.imageSize,
                name.c_str(), info.viewPerspective, pxhost::orientationText(orientationOf(stored)), info.lowDepth,
                info.describedPage, info.xResolution, info.yResolution, stated ? "\"inch\"" : "null",
                info.grayResponseUnit, orientationOf(stored), turnsSize(stored) ? info.height : info.width,
                turnsSize(stored) ? info.width : info.height, incomplete.empty() ? "null" : jsonString(incomplete).c_str());
}

// This is the only newline written for a file, so its object takes one line of output.
void endFileJson() { std::printf("]}\n"); }
