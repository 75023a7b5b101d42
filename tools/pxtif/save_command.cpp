// pxtif save: reads a PNG or PNM image and stores it as a TIFF page through fltSave, converting its
// rows to the requested depth in the save callbacks.
#include <array>
#include <cstdio>

#include "commands.h"
#include "comment_kinds.h"
#include "failure_cause.h"
#include "file_identity.h"
#include "image_reader.h"
#include "page_load.h"
#include "page_save.h"
#include "page_texts.h"
#include "lossy_save.h"
#include "tiff_probe.h"
#include "input_file.h"
#include "options.h"
#include "output_names.h"
#include "pxtif/filter.h"
#include "reports.h"

namespace {

// The kind ends at the first equals sign, so the text may hold more of them: KIND=a=b stores
// "a=b". An argument without one gets kind -1 and fails with the same message as an unknown kind.
bool collectComments(const std::vector<std::string>& given, pxhost::PageTexts& comments, std::string* problem) {
    for (const std::string& comment : given) {
        const size_t equals = comment.find('=');
        const int32_t kind = equals == std::string::npos ? -1 : parseCommentKind(comment.substr(0, equals));
        if (kind < 0) {
            *problem = "--comment needs KIND=TEXT with a known KIND, not '" + comment + "'";
            return false;
        }
        // A slot that is no longer null was filled by an earlier --comment.
        if (comments.table.text[kind] != nullptr) {
            *problem = "--comment gives kind " + comment.substr(0, equals) + " twice";
            return false;
        }
        // The closing zero is added to the string itself, so it counts towards the size handed
        // over.
        pxhost::setPageText(comments, kind, comment.substr(equals + 1) + '\0');
    }
    return true;
}

// A page is appended only to a TIFF file the filter can walk; anything else would be cut off or
// replaced. 0, or 2 after reporting; *pageCount is the file's page count.
int checkAppendTarget(const std::string& output, int32_t* pageCount) {
    // Asked first, so that a file that cannot be read is reported as such and not as one that is
    // no TIFF.
    if (const std::string unreadable = pxhost::unreadableCause(output); !unreadable.empty()) {
        return failure(output + ": cannot append to it: " + unreadable);
    }
    const pxhost::TiffProbe probe = pxhost::probeTiff(output, 1);
    if (probe.header != pxhost::TiffHeader::classic) {
        return failure(output + ": cannot append to it: " + pxhost::tiffFailureCause(output, 1, 1));
    }
    *pageCount = pxhost::countPages(output);
    // A count below 1 doubles as the filter's result code, which is why it is passed on to
    // failureLine.
    if (*pageCount < 1) {
        return failure(pxhost::failureLine(output + ": cannot append to it", pxhost::tiffFailureCause(output, 1, *pageCount),
                                           *pageCount));
    }
    return 0;
}

}  // namespace

// Goes from options to settings, then to the output's state, then to the image, and only then
// writes. The image is read before a spool is made or the target is touched, so a bad input leaves
// an existing output as it was. Returns 0 or 2; a loss of image detail is only a warning.
int runSave(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    std::string output, compressionText, bitsText, dpiText;
    int32_t pageNumber = 1;
    bool pageGiven = false;
    takeOption(args, "-o", &output, &problem);
    const bool hasCompression = takeOption(args, "--compression", &compressionText, &problem);
    const bool hasBits = takeOption(args, "--bits", &bitsText, &problem);
    const bool hasDpi = takeOption(args, "--dpi", &dpiText, &problem);
    const std::vector<std::string> commentTexts = takeRepeatedOption(args, "--comment", &problem);
    bool append = takeFlag(args, "--append");
    const bool fillLsb = takeFlag(args, "--fill-lsb");
    const bool noSubfileType = takeFlag(args, "--no-subfile-type");
    const bool force = takeFlag(args, "--force");
    // Skipped when a problem is already set, so that the first one is the one reported.
    if (problem.empty()) takePage(args, &pageNumber, &pageGiven, &problem);
    if (!problem.empty()) return usageError("save", problem);
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("save", "unknown option " + unknown);
    }
    if (args.size() != 1) return usageError("save", "takes one input image");
    if (output.empty()) return usageError("save", "needs -o OUT.tif");

    pxhost::PageSaveSettings settings;
    if (hasCompression && !pxhost::saveFormatOf(compressionText, &settings.formatCode)) {
        return usageError("save", "--compression is none, lzw, mh, g3, g3-2d or g4, not '" + compressionText + "'");
    }
    if (hasBits && (!parseInt32(bitsText, &settings.bits) || !pxhost::isSaveDepth(settings.bits))) {
        return usageError("save", "--bits is 1, 4, 8, 16 or 24, not '" + bitsText + "'");
    }
    // Stays 0 when --dpi is absent. A given value must be above 0, so 0 in the settings can only
    // mean that none was asked for, and the cast to unsigned never meets a negative number.
    int32_t dpi = 0;
    if (hasDpi && (!parseInt32(dpiText, &dpi) || dpi <= 0)) return usageError("save", "--dpi needs a positive number");
    settings.dotsPerInch = static_cast<uint32_t>(dpi);
    if (pageGiven && pageNumber < 1) return usageError("save", "--page counts from 1");
    pxhost::PageTexts comments;
    if (!collectComments(commentTexts, comments, &problem)) return usageError("save", problem);
    // The settings keep a pointer into `comments`, which must therefore live until saveImagePage
    // has returned.
    settings.comments = &comments.table;

    const bool toStandardOutput = pxhost::isStandardStream(output);
    // A page above 1 can only be an appended one, so it implies --append. This comes before the
    // next check, so that `--page 2 -o -` is refused as well.
    if (pageNumber > 1) append = true;
    if (toStandardOutput && append) return usageError("save", "cannot append to standard output");
    if (!toStandardOutput && !force && !hasTiffExtension(output)) {
        return usageError("save", "writes a TIFF file, and " + output + " does not end in .tif or .tiff (--force writes it all the same)");
    }
    InputFile input;
    if (openInput(args[0], ".img", input) != 0) return 2;
    if (!toStandardOutput && pxhost::sameFile(input.path, output)) {
        return failure(output + ": is the input file; save never writes over its input");
    }
    // An existing file takes only the page after its last: with 3 pages, --page 4 is accepted,
    // while --page 2 is refused, as is --page 1 given with --append. Without --page the new page
    // just goes to the end.
    if (append && pxhost::fileExists(output)) {
        int32_t pageCount = 0;
        if (checkAppendTarget(output, &pageCount) != 0) return 2;
        if (pageGiven && pageNumber != pageCount + 1) {
            return failure(output + ": --page " + std::to_string(pageNumber) + " cannot be written: the file has " +
                           pagesText(pageCount) + ", so the new page is page " + std::to_string(pageCount + 1));
        }
    } else if (pageGiven && pageNumber > 1) {
        // Reached only when the output does not exist, because a page above 1 has already turned
        // append on. --append alone passes, and the page becomes the first of a new file.
        return failure(output + ": --page " + std::to_string(pageNumber) + " cannot be written: there is no such file, so the new page is page 1");
    }
    settings.append = append;
    settings.saveOptions = (fillLsb ? saveOptionFillOrderReversed : 0) | (noSubfileType ? saveOptionNoSubfileType : 0);

    pxhost::HostImage image;
    if (pxhost::readImageFile(input.path, &image, &problem) != 1) {
        // A spooled input has a temporary path that means nothing to the user, so the name shown
        // takes its place. This counts on the message starting with input.path.
        if (!input.spool.path().empty()) problem.replace(0, input.path.size(), input.shown);
        return failure(problem);
    }
    // A new file is written beside its name and renamed when complete; an appended page goes into
    // the file itself, as the filter links it behind the last page.
    pxhost::SpooledFile spool;
    if (!append) {
        const std::string spoolProblem = toStandardOutput ? spool.create(".tif") : spool.createFor(output);
        if (!spoolProblem.empty()) return failure(spoolProblem);
    }
    // When appending, the spool is never created and the filter works on the output directly, even
    // if that file does not exist yet.
    const std::string target = append ? output : spool.path();
    const int32_t result = pxhost::saveImagePage(image, target, settings, &problem);
    // Result 0 comes with its cause in `problem` and is reported against the input; other values
    // except 1 are filter results and are reported against the output.
    if (result == 0) return failure(input.shown + ": " + problem);
    if (result != 1) return failure(pxhost::failureLine(output, "", result));
    // An appended page is already in its place, so there is nothing to move and the empty string
    // counts as success.
    const std::string finished = toStandardOutput ? spool.copyToStandardOutput() : append ? "" : spool.finishInto(output);
    if (!finished.empty()) return failure(output + ": " + finished);
    // Compares the image with the depth and format it was stored in. The file is complete by now,
    // so a loss is told on standard error and the status stays 0.
    if (const std::string lost = pxhost::lossOfSave(image, pxhost::saveDepthOf(image, settings), settings.formatCode);
        !lost.empty()) {
        std::fprintf(stderr, "pxtif: %s: %s\n", input.shown.c_str(), lost.c_str());
    }
    return 0;
}
