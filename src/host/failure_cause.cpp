/*
 * Puts a failure into words by testing causes from the outside in: whether the path can be read,
 * whether it holds a TIFF header, whether its directories lie inside the file, whether the
 * compression is read, and last what the result code implies. The first cause that applies is
 * returned, and an empty string means none was found. The file is opened anew by path, so the
 * answer describes it as it is now, not as it was when the load failed.
 */
#include "failure_cause.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "result_codes.h"
#include "stored_page.h"
#include "tiff_probe.h"
#include "pxtif/filter.h"

namespace pxhost {

std::string unreadableCause(const std::string& path) {
    struct stat status {};
    // The directory test comes before fopen because opening a directory for reading can succeed.
    if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
    if (S_ISDIR(status.st_mode)) return "is a directory";
    // stat needs no read permission on the file itself, so only opening it shows that reading is
    // refused.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::strerror(errno);
    std::fclose(file);
    // Only a regular file is judged by its size; a pipe or a device may report 0 and still have
    // data.
    if (S_ISREG(status.st_mode) && status.st_size == 0) return "the file is empty";
    return "";
}

std::string signatureKind(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // The length test keeps a file shorter than the signature from matching on bytes that were
    // never read.
    const auto starts = [&](const char* magic, size_t length) {
        return got >= length && std::memcmp(head, magic, length) == 0;
    };
    // planConversion compares the PNG, BMP and PNM texts word for word, so a change of wording
    // here must be made there too.
    if (starts("\x89PNG", 4)) return "a PNG image";
    if (starts("\xFF\xD8\xFF", 3)) return "a JPEG image";
    if (starts("GIF8", 4)) return "a GIF image";
    if (starts("BM", 2)) return "a BMP image";
    if (starts("%PDF", 4)) return "a PDF document";
    if (got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return "a PNM image";
    return "";
}

std::string tiffFailureCause(const std::string& path, int32_t page, int32_t result) {
    if (std::string unreadable = unreadableCause(path); !unreadable.empty()) return unreadable;
    const TiffProbe probe = probeTiff(path, page);
    switch (probe.header) {
        case TiffHeader::notTiff: {
            const std::string kind = signatureKind(path);
            return kind.empty() ? "not a TIFF file" : "not a TIFF file (it is " + kind + ")";
        }
        case TiffHeader::tooShort:
            return "truncated: " + std::to_string(probe.fileSize) + " bytes, shorter than a TIFF header";
        case TiffHeader::bigTiff: return "a BigTIFF file, which this filter does not read";
        case TiffHeader::classic: break;
    }
    // With two directories walked, the text names directory 3 as the one out of reach.
    if (probe.directoryPastEnd != 0) {
        return "truncated: directory " + std::to_string(probe.pagesWalked + 1) + " at byte " +
               std::to_string(probe.directoryPastEnd) + " lies past the end of the " +
               std::to_string(probe.fileSize) + "-byte file";
    }
    if (probe.compression != 0 && !filterReadsCompression(probe.compression)) {
        return compressionNameOf(probe.compression) + " compression (" + std::to_string(probe.compression) +
               ") is not one this filter reads";
    }
    if (result == pxShortRead) return "truncated: the file ends before the page's data";
    // When the page cannot be described, this falls through to the empty cause and the caller
    // shows the code alone.
    if (result == pxUnsupportedDepth) {
        pxtif::StoredPage stored{};
        if (pxtif::describeStoredPage(path.c_str(), page, &stored) == 1) {
            return "a page of " + std::to_string(stored.bitsPerPixel) + " bits per pixel, which this filter does not load";
        }
    }
    return "";
}

std::string failureLine(const std::string& path, const std::string& cause, int32_t result) {
    std::string line = path;
    if (!cause.empty()) line += ": " + cause;
    // Without a cause the code follows the path directly, as in "a.tif: result -3: MEANING"; with
    // one it goes in brackets after the cause.
    if (result != 1) {
        const std::string code = "result " + std::to_string(result) + ": " + resultMeaning(result);
        line += cause.empty() ? ": " + code : " (" + code + ")";
    }
    return line;
}

std::string pagesText(int32_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

std::string noSuchPage(const std::string& path, int32_t page, int32_t pageCount) {
    return path + ": there is no page " + std::to_string(page) + ": the file has " + pagesText(pageCount);
}

}  // namespace pxhost
