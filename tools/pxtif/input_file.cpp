/*
 * Turns a command-line name into a path that can be opened, spooling standard input when asked,
 * and checks page numbers against the file's count.
 */
#include "input_file.h"

#include "page_load.h"
#include "reports.h"

int openInput(const std::string& name, const std::string& suffix, InputFile& input) {
    if (!pxhost::isStandardStream(name)) {
        input.shown = name;
        input.path = name;
        return 0;
    }
    input.shown = "standard input";
    if (const std::string problem = input.spool.fillFromStandardInput(suffix); !problem.empty()) return failure(problem);
    input.path = input.spool.path();
    return 0;
}

int checkPage(const InputFile& input, int32_t page, int32_t* count) {
    *count = pxhost::countPages(input.path);
    // A count below 1 is passed on as the result code to explain.
    if (*count < 1) return tiffFailure(input.shown, input.path, 1, *count);
    if (page < 1 || page > *count) return failure(noSuchPage(input.shown, page, *count));
    return 0;
}
