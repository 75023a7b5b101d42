// pxtif save: reads a PNG or PNM image and stores it as a TIFF page through fltSave, converting its
// rows to the requested depth in the save callbacks.
#include <array>
#include <cstdio>

#include "commands.h"
#include "colour_summary.h"
#include "comment_kinds.h"
#include "image_reader.h"
#include "save_source.h"
#include "options.h"
#include "pxtif/fax.h"
#include "pxtif/filter.h"

namespace {

bool formatCodeOf(const std::string& name, int32_t* formatCode) {
    if (name == "none") *formatCode = 1;
    else if (name == "lzw") *formatCode = saveFormatLzw;
    else if (name == "mh") *formatCode = saveFormatModifiedHuffman;
    else if (name == "g3") *formatCode = saveFormatGroup3OneD;
    else if (name == "g3-2d") *formatCode = saveFormatGroup3TwoD;
    else if (name == "g4") *formatCode = saveFormatGroup4;
    else return false;
    return true;
}

bool isBilevelFormat(int32_t formatCode) {
    return formatCode == saveFormatModifiedHuffman || formatCode == saveFormatGroup3OneD ||
           formatCode == saveFormatGroup3TwoD || formatCode == saveFormatGroup4;
}

bool isFaxFormat(int32_t formatCode) {
    return formatCode == saveFormatGroup3OneD || formatCode == saveFormatGroup3TwoD || formatCode == saveFormatGroup4;
}

// The smallest depth that stores the image exactly.
int32_t exactDepth(const pxhost::HostImage& image) {
    pxhost::ColourCounter counter;
    pxhost::startCount(counter, 256);
    std::vector<uint32_t> row(static_cast<size_t>(image.width));
    for (int32_t y = 0; y < image.height; ++y) {
        pxhost::imageColourRow(image, y, row.data());
        pxhost::countColours(counter, row.data(), image.width);
    }
    const pxhost::ColourSummary summary = pxhost::finishCount(counter);
    if (summary.blackAndWhite) return 1;
    if (summary.tooMany) return 24;
    return summary.colours.size() <= 16 ? 4 : 8;
}

}  // namespace

int runSave(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    std::string output, compressionText, bitsText, pageText, dpiText;
    takeOption(args, "-o", &output, &problem);
    const bool hasCompression = takeOption(args, "--compression", &compressionText, &problem);
    const bool hasBits = takeOption(args, "--bits", &bitsText, &problem);
    const bool hasPage = takeOption(args, "--page", &pageText, &problem);
    const bool hasDpi = takeOption(args, "--dpi", &dpiText, &problem);
    const std::vector<std::string> commentTexts = takeRepeatedOption(args, "--comment", &problem);
    const bool append = takeFlag(args, "--append");
    const bool fillLsb = takeFlag(args, "--fill-lsb");
    const bool noSubfileType = takeFlag(args, "--no-subfile-type");
    if (!problem.empty()) return usageError(problem);
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("save: unknown option " + unknown);
    }
    if (args.size() != 1) return usageError("save needs one input image");
    if (output.empty()) return usageError("save needs -o OUT.tif");

    int32_t formatCode = 1;
    if (hasCompression && !formatCodeOf(compressionText, &formatCode)) {
        return usageError("--compression is none, lzw, mh, g3, g3-2d or g4");
    }
    int32_t bits = 0;
    if (hasBits && (!parseInt32(bitsText, &bits) || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24))) {
        return usageError("--bits is 1, 4, 8, 16 or 24");
    }
    int32_t pageNumber = 1;
    if (hasPage && !parseInt32(pageText, &pageNumber)) return usageError("--page needs a number");
    int32_t dpi = 0;
    if (hasDpi && (!parseInt32(dpiText, &dpi) || dpi <= 0)) return usageError("--dpi needs a positive number");

    // Texts are kept with their terminating zero, which their length counts, and one more zero: the
    // directory writer stores an odd length rounded up to even.
    std::array<std::string, commentKindCount> texts;
    CommentTable comments{};
    for (const std::string& comment : commentTexts) {
        const size_t equals = comment.find('=');
        const int32_t kind = equals == std::string::npos ? -1 : parseCommentKind(comment.substr(0, equals));
        if (kind < 0) return usageError("--comment needs KIND=TEXT with a known KIND: " + comment);
        if (comments.text[kind] != nullptr) return usageError("--comment gives kind " + comment.substr(0, equals) + " twice");
        texts[static_cast<size_t>(kind)] = comment.substr(equals + 1) + '\0';
        comments.text[kind] = texts[static_cast<size_t>(kind)].c_str();
        comments.length[kind] = static_cast<uint32_t>(texts[static_cast<size_t>(kind)].size());
    }

    const std::string& input = args[0];
    pxhost::HostImage image;
    if (pxhost::readImageFile(input, &image, &problem) != 1) {
        std::fprintf(stderr, "pxtif: %s\n", problem.c_str());
        return 2;
    }
    // Saved pages name any width and height; only Group 3 and Group 4 rows have a limit.
    if (isFaxFormat(formatCode) && image.width > faxLargestWidth) {
        std::fprintf(stderr, "pxtif: %s: rows of %d pixels are wider than Group 3 and Group 4 rows can be (%d)\n",
                     input.c_str(), image.width, faxLargestWidth);
        return 2;
    }
    if (!hasBits) bits = isBilevelFormat(formatCode) ? 1 : exactDepth(image);
    uint32_t xResolution = 72;
    uint32_t yResolution = 72;
    if (hasDpi) {
        xResolution = yResolution = static_cast<uint32_t>(dpi);
    } else if (image.xResolution > 0 && image.yResolution > 0) {
        xResolution = image.xResolution;
        yResolution = image.yResolution;
    }

    pxhost::SaveSource source;
    pxhost::describeSource(source, image, xResolution, yResolution);
    SaveBlock request{};
    request.fileName = output.c_str();
    request.bitmap = &source.bitmap;
    request.bitsPerPixel = bits;
    request.formatCode = formatCode;
    request.flags = append ? saveFlagAppend : 0;
    request.userData = reinterpret_cast<uintptr_t>(&source);
    request.saveOptions = (fillLsb ? saveOptionFillOrderReversed : 0) | (noSubfileType ? saveOptionNoSubfileType : 0);
    request.pageNumber = pageNumber;
    request.prepareCallback = pxhost::prepareSaveRows;
    request.releaseCallback = pxhost::releaseSaveRows;
    request.getRowCallback = pxhost::getSaveRow;
    request.comments = &comments;
    const int32_t result = fltSave(&request);
    if (result != 1) return reportResult(output, result);
    return 0;
}
