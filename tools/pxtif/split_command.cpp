// pxtif split: each page of a TIFF file into a file of its own, as TIFF (through fltSave) or PNG.
#include <cstdio>

#include "commands.h"
#include "file_identity.h"
#include "image_writer.h"
#include "page_image.h"
#include "page_load.h"
#include "page_save.h"
#include "page_texts.h"
#include "failure_cause.h"
#include "host_platform.h"
#include "result_codes.h"
#include "input_file.h"
#include "options.h"
#include "reports.h"

namespace {

// PREFIX-N.EXT, with N padded to the width of the page count so that the names sort in page order.
std::string pageFileName(const std::string& prefix, int32_t page, int32_t count, const char* extension) {
    // Page 7 of 120 becomes "007", and page 7 of 9 stays "7". The page must not exceed the count:
    // a longer number would make the unsigned subtraction below wrap round.
    const std::string number = std::to_string(page);
    const size_t width = std::to_string(count).size();
    return prefix + "-" + std::string(width - number.size(), '0') + number + extension;
}

// The folder PREFIX names, or "" for the current one.
std::string folderOfPrefix(const std::string& prefix) {
    // "out/scan" gives "out" and "scan" gives "". A slash in first place, as in "/scan", also
    // gives "", since the root folder never needs to be made.
    const size_t slash = prefix.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "" : prefix.substr(0, slash);
}

// Writes one page, with its texts and resolution unless `strip`; "" or the cause.
std::string writePage(const InputFile& input, int32_t p, const pxhost::PageBitmap& page, const std::string& name,
                      bool png, bool strip) {
    std::string problem;
    // PNG is written from the loaded bitmap straight under its final name; the steps below serve
    // TIFF only.
    if (png) {
        if (pxhost::writePageFile(page, name, pxhost::ImageFileKind::png, &problem) != 1) return name + ": " + problem;
        return "";
    }
    pxhost::HostImage image;
    if (pxhost::imageOfPage(page, &image, &problem) != 1) return input.shown + ": page " + std::to_string(p) + ": " + problem;
    pxhost::PageTexts texts;
    if (strip) {
        // Zero leaves the page without a resolution, and as the texts are not read in this case,
        // the table passed to the save stays as it was constructed.
        image.xResolution = image.yResolution = 0;
    } else if (const int32_t read = pxhost::readPageTexts(input.path, p, texts); read != 1) {
        return pxhost::failureLine(input.shown + ": page " + std::to_string(p) + ": its texts",
                                   pxhost::tiffFailureCause(input.path, p, read), read);
    }
    pxhost::PageSaveSettings settings;
    // Only a pointer is stored, so `texts` has to outlive the call of saveImagePage.
    settings.comments = &texts.table;
    settings.bits = pxhost::exactDepth(image);
    // Group 4 codes black and white pixels only, so it is used at 1 bit; the other depths get LZW,
    // which is lossless for them too.
    settings.formatCode = settings.bits == 1 ? saveFormatGroup4 : saveFormatLzw;
    pxhost::SpooledFile part;
    if (std::string created = part.createFor(name); !created.empty()) return created;
    const int32_t saved = pxhost::saveImagePage(image, part.path(), settings, &problem);
    // Result 0 has its cause in `problem`, while another value is a filter code that is spelled
    // out. Both return before finishInto, so a failed page does not appear under its name.
    if (saved == 0) return name + ": " + problem;
    if (saved != 1) return name + ": result " + std::to_string(saved) + ": " + pxhost::resultMeaning(saved);
    if (std::string moved = part.finishInto(name); !moved.empty()) return name + ": " + moved;
    return "";
}

}  // namespace

// Checks the arguments, the input and the output names before writing anything, then loads and
// writes one page at a time. The first failure ends the run with status 2, and pages already
// written stay where they are.
int runSplit(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem, prefix;
    takeOption(args, "-o", &prefix, &problem);
    const bool png = takeFlag(args, "--png");
    const bool strict = takeFlag(args, "--strict");
    const bool strip = takeFlag(args, "--strip");
    if (!problem.empty()) return usageError("split", problem);
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("split", "unknown option " + unknown);
    }
    if (args.size() != 1) return usageError("split", "takes one IN.tif");
    // Several files cannot share one stream, so "-" is refused as a prefix.
    if (prefix.empty() || pxhost::isStandardStream(prefix)) return usageError("split", "needs -o PREFIX");

    InputFile input;
    if (openInput(args[0], ".tif", input) != 0) return 2;
    int32_t count = 0;
    if (checkPage(input, 1, &count) != 0) return 2;
    const char* extension = png ? ".png" : ".tif";
    // The names are compared in a pass of their own, so that a clash is found before the first
    // write. Splitting a three-page scan-2.tif with `-o scan` would reach the input's name at page
    // 2; this loop stops it while page 1 is still unwritten.
    for (int32_t p = 1; p <= count; ++p) {
        if (pxhost::sameFile(input.path, pageFileName(prefix, p, count, extension))) {
            return failure(pageFileName(prefix, p, count, extension) + ": is the input file; split never writes over its input");
        }
    }
    // The prefix's folder is made as convert makes its own; a page that fails ends the split.
    if (const std::string folder = folderOfPrefix(prefix); !folder.empty() && !pxhost::isDirectory(folder)) {
        if (const std::string made = pxhost::makeFolder(folder); !made.empty()) {
            return failure(folder + ": cannot create the folder: " + made);
        }
    }
    for (int32_t p = 1; p <= count; ++p) {
        const std::string name = pageFileName(prefix, p, count, extension);
        // Declared inside the loop, so that each page starts from a fresh bitmap and only one is
        // held at a time.
        pxhost::PageBitmap page;
        const int32_t loaded = pxhost::loadPage(input.path, p, page);
        if (loaded != 1) return tiffFailure(input.shown + ": page " + std::to_string(p), input.path, p, loaded);
        const std::string incomplete = incompletePageLine(input.shown + ": page " + std::to_string(p), page.stored, strict);
        // With --strict an incomplete page ends the split before its own file is written; without
        // it the page is written after a warning and the loop goes on.
        if (strict && !incomplete.empty()) return failure(incomplete);
        if (!incomplete.empty()) std::fprintf(stderr, "pxtif: %s\n", incomplete.c_str());
        if (const std::string written = writePage(input, p, page, name, png, strip); !written.empty()) return failure(written);
    }
    return 0;
}
