// pxtif convert: many inputs into TIFF pages, on all cores.
#include <cstdio>
#include <iostream>

#include "batch_conversion.h"
#include "commands.h"
#include "file_identity.h"
#include "host_platform.h"
#include "spooled_file.h"
#include "options.h"
#include "output_names.h"
#include "reports.h"

namespace {

// Further input names from standard input, one a line (as find and xargs give them).
void readNamesFromStandardInput(std::vector<std::string>& inputs) {
    // Names are added behind those already in the list, so in single-file output their pages
    // follow the pages of the inputs named as arguments.
    std::string line;
    while (std::getline(std::cin, line)) {
        // Lists with CRLF line ends leave a carriage return on the name, and a file of that name
        // would not be found. Blank lines are skipped, while spaces are kept as part of the name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) inputs.push_back(line);
    }
}

std::string summaryLine(const BatchOutcome& outcome) {
    char line[256];
    // A run measured as zero seconds shows a rate of 0 instead of dividing by zero; 120 pages in 8
    // seconds give 15.0.
    const double rate = outcome.seconds > 0 ? static_cast<double>(outcome.pages) / outcome.seconds : 0;
    std::snprintf(line, sizeof line, "converted %lld of %lld files (%lld pages) in %.1f s, %.1f pages/s",
                  static_cast<long long>(outcome.files - outcome.failedFiles), static_cast<long long>(outcome.files),
                  static_cast<long long>(outcome.pages), outcome.seconds, rate);
    std::string text = line;
    if (outcome.failedFiles > 0) text += "; " + std::to_string(outcome.failedFiles) + " failed, named above";
    return text;
}

}  // namespace

int runConvert(const Arguments& arguments) {
    // Works on a copy, because the options are taken out step by step and what remains is the list
    // of inputs.
    Arguments args = arguments;
    std::string problem, output, compressionText, bitsText, pagesText, threadsText;
    takeOption(args, "-o", &output, &problem);
    const bool hasCompression = takeOption(args, "--compression", &compressionText, &problem);
    const bool hasBits = takeOption(args, "--bits", &bitsText, &problem);
    const bool hasPages = takeOption(args, "--pages", &pagesText, &problem);
    const bool hasThreads = takeOption(args, "-j", &threadsText, &problem);
    const bool namesFromInput = takeFlag(args, "-@");
    const bool strict = takeFlag(args, "--strict");
    const bool strip = takeFlag(args, "--strip");
    if (!problem.empty()) return usageError("convert", problem);
    // Must come after the last takeOption and takeFlag call, or a known option would be reported
    // as unknown.
    if (const std::string unknown = firstUnknownOption(args); !unknown.empty()) {
        return usageError("convert", "unknown option " + unknown);
    }
    if (output.empty()) return usageError("convert", "needs -o OUTDIR or -o OUT.tif");

    BatchSettings settings;
    if (hasCompression && !pxhost::saveFormatOf(compressionText, &settings.formatCode)) {
        return usageError("convert", "--compression is none, lzw, mh, g3, g3-2d or g4, not '" + compressionText + "'");
    }
    if (hasBits && (!parseInt32(bitsText, &settings.bits) || !pxhost::isSaveDepth(settings.bits))) {
        return usageError("convert", "--bits is 1, 4, 8, 16 or 24, not '" + bitsText + "'");
    }
    // A black-and-white format chosen without --bits fixes the depth at 1. Format code 0 is left
    // out because it picks the format page by page.
    if (settings.formatCode != 0 && settings.bits == 0 && pxhost::isBilevelFormat(settings.formatCode)) settings.bits = 1;
    if (hasPages && !parsePageRange(pagesText, &settings.pages)) {
        return usageError("convert", "--pages is all, N or N-M (1 <= N <= M), not '" + pagesText + "'");
    }
    // Set first as the default, which a valid -j then overwrites.
    settings.threads = pxhost::availableCores();
    if (hasThreads && (!parseInt32(threadsText, &settings.threads) || settings.threads < 1)) {
        return usageError("convert", "-j takes a number of threads, 1 or more");
    }

    settings.inputs = args;
    for (const std::string& input : settings.inputs) {
        if (pxhost::isStandardStream(input)) return usageError("convert", "reads named files; use -@ to give names on standard input");
    }
    if (namesFromInput) readNamesFromStandardInput(settings.inputs);
    if (settings.inputs.empty()) return usageError("convert", "needs one or more inputs");

    settings.toStandardOutput = pxhost::isStandardStream(output);
    // An existing folder wins over the extension: "-o out.tif" means one file unless out.tif is a
    // folder, and "-o out" means a folder.
    settings.singleFile = settings.toStandardOutput || (hasTiffExtension(output) && !pxhost::isDirectory(output));
    settings.output = output;
    if (settings.singleFile && !settings.toStandardOutput) {
        // Checked before any work starts, and one match ends the run. In folder mode the matching
        // check is made per input while planning and fails just that input.
        for (const std::string& input : settings.inputs) {
            if (pxhost::sameFile(input, output)) return failure(output + ": is also an input; convert never writes over its input");
        }
    }
    if (!settings.singleFile && !pxhost::isDirectory(output)) {
        // makeFolder answers with the error text, and an empty string means success.
        if (const std::string made = pxhost::makeFolder(output); !made.empty()) {
            return failure(output + ": cannot create the folder: " + made);
        }
    }
    settings.progress = pxhost::standardErrorIsTerminal();
    settings.strict = strict;
    settings.strip = strip;

    const BatchOutcome outcome = runBatch(settings);
    // The summary goes to standard error because standard output may be carrying the TIFF file.
    std::fprintf(stderr, "%s\n", summaryLine(outcome).c_str());
    return outcome.failedFiles == 0 ? 0 : 2;
}
