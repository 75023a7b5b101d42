// pxtif load: decodes one page through fltLoad into the host's bitmap and writes it as PNG, PNM or
// BMP, as a person would see it.
#include <cstdio>

#include "commands.h"
#include "host_bitmap.h"
#include "file_identity.h"
#include "image_writer.h"
#include "page_load.h"
#include "input_file.h"
#include "options.h"
#include "reports.h"

// Returns 0 once the image is in place, and 2 for a usage error, an input that cannot be read, a
// refused page or a failed write. The usage checks come before openInput, so that a mistyped
// command does not first spool standard input.
int runLoad(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    std::string output;
    int32_t pageNumber = 1;
    bool pageGiven = false;
    const bool strict = takeFlag(args, "--strict");
    // Taken as a plain flag only to give it a message of its own. In `--bits 8` the 8 stays behind
    // in args, which does no harm because the command returns before the positional arguments are
    // counted.
    if (takeFlag(args, "--bits")) {
        return usageError("load", "--bits is no option of load: a page is written at its own depth, in the smallest "
                                  "exact form of the output format");
    }
    if (!takePage(args, &pageNumber, &pageGiven, &problem)) return usageError("load", problem);
    takeOption(args, "-o", &output, &problem);
    if (!problem.empty()) return usageError("load", problem);
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("load", "unknown option " + unknown);
    }
    if (args.size() != 1) return usageError("load", "takes one FILE");
    if (output.empty()) return usageError("load", "needs -o OUT");
    const bool toStandardOutput = pxhost::isStandardStream(output);
    // Standard output has no extension to choose a format by, so it gets PNG.
    const pxhost::ImageFileKind kind = toStandardOutput ? pxhost::ImageFileKind::png : pxhost::imageFileKindOf(output);
    if (kind == pxhost::ImageFileKind::unknown) return usageError("load", "writes .png, .pnm, .ppm, .pgm, .pbm or .bmp");

    InputFile input;
    if (openInput(args[0], ".tif", input) != 0) return 2;
    if (!toStandardOutput && pxhost::sameFile(input.path, output)) {
        return failure(output + ": is the input file; load never writes over its input");
    }
    int32_t pageCount = 0;
    // A page outside the file is reported here, before any decoding: --page 5 of a three-page file
    // returns 2. The count itself is not needed afterwards.
    if (checkPage(input, pageNumber, &pageCount) != 0) return 2;

    pxhost::PageBitmap page;
    const int32_t result = pxhost::loadPage(input.path, pageNumber, page);
    // Looked at before the result code, because the size and depth left in the bitmap explain the
    // refusal in the user's own terms.
    if (page.tooLarge) {
        return failure(input.shown + ": a page of " + std::to_string(page.bitmap.width) + " x " +
                       std::to_string(page.bitmap.height) + " pixels at " + std::to_string(page.bitmap.bitsPerPixel) +
                       " bits is more than the host holds (" + std::to_string(pxhost::maxPageBytes) + " bytes)");
    }
    if (result != 1) return tiffFailure(input.shown, input.path, pageNumber, result);
    // An empty line means the page's data is whole. With --strict an incomplete page ends the
    // command before an output is created; otherwise the line is only a warning, the page is still
    // written and the status stays 0.
    const std::string incomplete = incompletePageLine(input.shown + ": page " + std::to_string(pageNumber), page.stored, strict);
    if (strict && !incomplete.empty()) return failure(incomplete);
    if (!incomplete.empty()) std::fprintf(stderr, "pxtif: %s\n", incomplete.c_str());
    // The image appears under its name only when complete.
    pxhost::SpooledFile spool;
    if (const std::string spoolProblem = toStandardOutput ? spool.create(".png") : spool.createFor(output);
        !spoolProblem.empty()) {
        return failure(spoolProblem);
    }
    // The format is passed as `kind`, settled from the output name above, so it does not hang on
    // how the spool's path ends.
    if (pxhost::writePageFile(page, spool.path(), kind, &problem) != 1) return failure(output + ": " + problem);
    const std::string finished = toStandardOutput ? spool.copyToStandardOutput() : spool.finishInto(output);
    if (!finished.empty()) return failure(output + ": " + finished);
    return 0;
}
