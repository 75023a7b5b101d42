// info, pages and comment: the queries that describe a file without loading it.
#include <cinttypes>
#include <cstdio>

#include "comment_kinds.h"
#include "commands.h"
#include "format_query.h"
#include "page_comment.h"
#include "page_load.h"
#include "info_output.h"
#include "input_file.h"
#include "options.h"
#include "pxtif/filter.h"
#include "reports.h"

namespace {

// The leftover arguments must be exactly the expected positional ones.
bool positionalCount(const Arguments& args, size_t count, const char* what, std::string* problem) {
    // *problem must be empty on entry, because the result is simply whether it still is. An
    // unknown option is named in preference to a wrong count, which it would usually have caused.
    const std::string unknown = firstUnknownOption(args);
    if (!unknown.empty()) *problem = "unknown option " + unknown;
    else if (args.size() != count) *problem = std::string("takes ") + what;
    return problem->empty();
}

// Describes the file's pages (all, or only `page`); 0, or 2 when the file or a page failed.
int describeFile(const std::string& name, bool json, bool onePage, int32_t page) {
    InputFile input;
    if (openInput(name, ".tif", input) != 0) return 2;
    int32_t count = 0;
    // Without --page, page 1 stands for the whole file: the check then asks only that there is a
    // first page, and fills in the count. With --page the count is still that of the whole file,
    // and goes into the heading as such.
    if (checkPage(input, onePage ? page : 1, &count) != 0) return 2;
    const int32_t first = onePage ? page : 1;
    const int32_t last = onePage ? page : count;
    // From here on a failing page is skipped with `continue` and never returned from, so that the
    // JSON object opened here is closed by endFileJson.
    if (json) beginFileJson(input.shown, count);
    else printFileHeadingText(input.shown, count);
    int status = 0;
    // Tells the printer which page opens the list, and that need not be page `first`: if page 1 of
    // 3 fails, page 2 is the one passed as first.
    bool firstShown = true;
    for (int32_t p = first; p <= last; ++p) {
        ImageInfo info{};
        const int32_t result = pxhost::describePage(input.path, p, &info);
        if (result != 1) {
            flushStandardOutput();
            // The status stays 2 once set; pages that succeed later do not reset it.
            status = tiffFailure(input.shown + ": page " + std::to_string(p), input.path, p, result);
            continue;
        }
        // A result of 1 alone does not make the page usable: a zero or negative size is reported
        // as a failure too, and no entry is printed for it.
        if (info.width <= 0 || info.height <= 0) {
            flushStandardOutput();
            status = failure(input.shown + ": page " + std::to_string(p) + ": unreadable: the filter gives its size as " +
                             std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels");
            continue;
        }
        // Starts zeroed, and the call's result is not looked at: a width of 0 is what tells the
        // printers that the page could not be described.
        pxtif::StoredPage stored{};
        pxtif::describeStoredPage(input.path.c_str(), p, &stored);
        if (json) printPageJson(firstShown, p, info, stored);
        else printPageText(p, info, stored);
        firstShown = false;
    }
    if (json) endFileJson();
    return status;
}

}  // namespace

// One bad file does not stop the others, but makes the final status 2. The same --page applies to
// each file: with --page 7, a file of 10 pages is described and one of 3 is reported.
int runInfo(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    int32_t page = 1;
    bool onePage = false;
    const bool json = takeFlag(args, "--json");
    if (!takePage(args, &page, &onePage, &problem)) return usageError("info", problem);
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("info", "unknown option " + unknown);
    }
    if (args.empty()) return usageError("info", "takes one or more FILEs");
    int status = 0;
    for (const std::string& file : args) {
        if (describeFile(file, json, onePage, page) != 0) status = 2;
        // Puts this file's output ahead of any error line about the next one.
        flushStandardOutput();
    }
    return status;
}

// Prints the bare number, for use in scripts. No option is taken out of the arguments, so whatever
// looks like one is reported as unknown.
int runPages(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    if (!positionalCount(args, 1, "one FILE", &problem)) return usageError("pages", problem);
    InputFile input;
    if (openInput(args[0], ".tif", input) != 0) return 2;
    int32_t count = 0;
    if (checkPage(input, 1, &count) != 0) return 2;
    std::printf("%" PRId32 "\n", count);
    return 0;
}

// Returns 0 after printing the text, 1 when the page has no text of that kind, and 2 for errors,
// so a caller can tell an absent text from a failure.
int runComment(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    int32_t page = 1;
    bool pageGiven = false;
    if (!takePage(args, &page, &pageGiven, &problem) || !positionalCount(args, 2, "FILE and KIND", &problem)) {
        return usageError("comment", problem);
    }
    const int32_t kind = parseCommentKind(args[1]);
    if (kind < 0) return usageError("comment", "unknown comment kind '" + args[1] + "'");
    InputFile input;
    if (openInput(args[0], ".tif", input) != 0) return 2;
    const std::string& path = input.path;

    // fltComment answers 1 for a file that is not TIFF, which could also be a text's length: ask first.
    int32_t format = 0;
    const int32_t known = pxhost::queryFileFormat(path.c_str(), &format);
    // The literal 1 is fltComment's answer for a file that is not TIFF, given here on its behalf
    // so that the report reads the same.
    if (known != 1 || format != tiffFormatCode) return tiffFailure(input.shown, path, page, 1);
    int32_t count = 0;
    if (checkPage(input, page, &count) != 0) return 2;

    std::string text;
    const int32_t length = pxhost::readPageComment(path, kind, page, &text);
    // The length carries three outcomes: negative is a result code to report, zero is no text, and
    // positive is the length of a text now in `text`.
    if (length < 0) return tiffFailure(input.shown, path, page, length);
    if (length == 0) {
        std::fprintf(stderr, "pxtif: %s: page %" PRId32 " has no %s text\n", input.shown.c_str(), page,
                     commentKindName(kind));
        return 1;
    }
    // Written by size and not as a C string, so that a zero byte inside the text would not cut it
    // short.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
