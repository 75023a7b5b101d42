// compare: our filter against libtiff on the same work, in one process, side by side.
//
//   compare [--quick] [--rounds N] [--only TEXT] [FILE...]
//   compare [--quick] [--only TEXT] --write-inputs FOLDER
//
// Without files it makes its inputs (photographs in RGB and grey stored uncompressed, PackBits and
// LZW in strips, one strip and tiles; A4 text and dithered pages in every fax coding and PackBits;
// a file of many pages) and saves the same pictures every way fltSave writes. With files it loads
// the first page of each and walks to its last page. The exit status is 1 when any side failed or
// the two sides produced different pixels. --write-inputs only writes the load cases' inputs into
// FOLDER, each named for its case ("load-rgb-lzw-strips-64.tif"), and keeps them, for other
// programs to time other readers on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compare/case_list.h"
#include "compare/input_files.h"
#include "compare/report.h"

namespace {

struct Options {
    bool quick = false;
    int32_t rounds = 21;
    std::string only;
    std::string inputsFolder;  // --write-inputs
    std::vector<std::string> files;
};

constexpr int32_t fewestRounds = 15;

int usage(const char* problem) {
    std::fprintf(stderr, "compare: %s\nusage: compare [--quick] [--rounds N (at least %d)] [--only TEXT] [FILE...]\n"
                 "       compare [--quick] [--only TEXT] --write-inputs FOLDER\n",
                 problem, fewestRounds);
    return 2;
}

bool parse(int argc, char** argv, Options* options, std::string* problem) {
    bool roundsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options->quick = true;
        } else if (arg == "--write-inputs" && i + 1 < argc) {
            options->inputsFolder = argv[++i];
        } else if ((arg == "--rounds" || arg == "--only") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--only") {
                options->only = value;
                continue;
            }
            char* end = nullptr;
            const long rounds = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || rounds < fewestRounds || rounds > 10000) {
                *problem = "--rounds takes a number from " + std::to_string(fewestRounds);
                return false;
            }
            options->rounds = int32_t(rounds);
            roundsGiven = true;
        } else if (arg.rfind("--", 0) == 0) {
            *problem = "unknown option " + arg;
            return false;
        } else {
            options->files.push_back(arg);
        }
    }
    if (options->quick && !roundsGiven) options->rounds = fewestRounds;
    return true;
}

std::string makeFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pxtif-compare-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!parse(argc, argv, &options, &problem)) return usage(problem.c_str());
    compare::quietLibtiff();
    const bool writeInputsOnly = !options.inputsFolder.empty();
    if (writeInputsOnly && !options.files.empty()) return usage("--write-inputs makes the inputs: name no files");
    std::error_code made;
    if (writeInputsOnly && !std::filesystem::is_directory(options.inputsFolder) &&
        !std::filesystem::create_directories(options.inputsFolder, made)) {
        return usage("cannot make the --write-inputs folder");
    }
    const std::string folder = writeInputsOnly ? options.inputsFolder : makeFolder();
    if (folder.empty()) return usage("cannot make a temporary folder");

    compare::printMachine(options.rounds);
    compare::Sizes sizes;
    if (options.quick) {
        // A sixteenth of the photographs, A4 at 150 dpi, a fifth of the pages: every case, in
        // well under a minute.
        sizes.photoWidth = 1000;
        sizes.photoHeight = 750;
        sizes.pageWidth = compare::a4Width / 2;
        sizes.pageHeight = compare::a4Height / 2;
        sizes.pages = 2000;
    }
    if (options.files.empty()) {
        std::printf("inputs: photographs %d x %d (RGB and grey), bilevel pages %d x %d, a file of %d pages\n",
                    sizes.photoWidth, sizes.photoHeight, sizes.pageWidth, sizes.pageHeight, sizes.pages);
    }
    std::printf("\n");
    compare::CaseList list = options.files.empty() ? compare::generatedCases(folder, sizes, options.only)
                                                   : compare::fileCases(options.files, options.only);
    for (const std::string& skipped : list.skipped) std::printf("skipped %s\n", skipped.c_str());
    if (writeInputsOnly) {
        int written = 0;
        for (const compare::BenchCase& c : list.cases) written += c.work == compare::Work::load ? 1 : 0;
        std::printf("wrote the inputs of %d load cases into %s\n", written, folder.c_str());
        return list.skipped.empty() ? 0 : 1;
    }

    compare::printHeading();
    std::vector<compare::CaseResult> results;
    for (const compare::BenchCase& c : list.cases) {
        results.push_back(compare::runCase(c, options.rounds));
        compare::printCase(results.back());
    }
    const int status = compare::printSummary(results);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
