// pxtif: the reference host of the TIFF filter.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "result_codes.h"

namespace {

constexpr const char* usageText =
    "usage:\n"
    "  pxtif info FILE [--page N] [--json]\n"
    "  pxtif pages FILE\n"
    "  pxtif load FILE [--page N] [--bits B] -o OUT.png|.pnm|.ppm|.pgm|.pbm|.bmp\n"
    "  pxtif save IN.png|.pnm|... -o OUT.tif [--compression none|lzw|mh|g3|g3-2d|g4] [--bits 1|4|8|16|24]\n"
    "             [--append] [--page N] [--comment KIND=TEXT]... [--fill-lsb] [--no-subfile-type]\n"
    "  pxtif comment FILE KIND [--page N]\n"
    "KIND: artist copyright datetime description host make model document pagename software, or 0 to 9\n";

}  // namespace

int usageError(const std::string& problem) {
    std::fprintf(stderr, "pxtif: %s\n%s", problem.c_str(), usageText);
    return 2;
}

int reportResult(const std::string& what, int result) {
    std::fprintf(stderr, "pxtif: %s: result %d: %s\n", what.c_str(), result, pxhost::resultMeaning(result));
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    const Arguments args(argv + 2, argv + argc);
    if (command == "info") return runInfo(args);
    if (command == "pages") return runPages(args);
    if (command == "comment") return runComment(args);
    if (command == "load") return runLoad(args);
    if (command == "save") return runSave(args);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usageText, stdout);
        return 0;
    }
    return usageError("unknown command '" + command + "'");
}
