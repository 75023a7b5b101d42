// pxtif: the reference host of the TIFF filter.
#include <cstdio>
#include <string>

#include "command_help.h"
#include "commands.h"
#include "reports.h"
#include "temporary_files.h"

#ifndef PXTIF_VERSION
#error "the build gives the version"
#endif

namespace {

using Runner = int (*)(const Arguments&);

// Names match exactly, case included, and nullptr means no such command. A new command needs a
// line here and an entry that findCommand knows, since runCommand refuses a name that lacks
// either.
Runner runnerOf(const std::string& name) {
    if (name == "info") return runInfo;
    if (name == "pages") return runPages;
    if (name == "comment") return runComment;
    if (name == "load") return runLoad;
    if (name == "save") return runSave;
    if (name == "convert") return runConvert;
    if (name == "split") return runSplit;
    return nullptr;
}

int runCommand(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("pxtif: no command given (see pxtif --help)\n", stderr);
        return 2;
    }
    const std::string command = argv[1];
    // With no arguments after the command both pointers are equal and the list is empty.
    const Arguments args(argv + 2, argv + argc);
    // `pxtif help load` prints the help of load; a name findCommand does not know gets the
    // overview, still with status 0.
    if (asksForHelp(command) || command == "help") {
        const CommandHelp* about = args.empty() ? nullptr : findCommand(args[0]);
        if (about != nullptr) printCommandHelp(*about);
        else printOverview();
        return 0;
    }
    if (command == "--manual-page") {
        printManualPage();
        return 0;
    }
    if (command == "--version" || command == "-V") {
        std::printf("pxtif %s\n", PXTIF_VERSION);
        return 0;
    }
    const Runner runner = runnerOf(command);
    const CommandHelp* about = findCommand(command);
    if (runner == nullptr || about == nullptr) return failure("unknown command '" + command + "' (see pxtif --help)");
    // A request for help anywhere among the arguments wins over running the command, so nothing is
    // opened or written even when the other arguments are complete.
    for (const std::string& arg : args) {
        if (asksForHelp(arg)) {
            printCommandHelp(*about);
            return 0;
        }
    }
    return runner(args);
}

}  // namespace

int main(int argc, char** argv) {
    // Set up before any command runs, so that it is in force by the time the first temporary file
    // is made.
    pxhost::removeTemporariesOnSignals();
    // The check closes standard output, so it has to come after the last thing a command prints.
    return checkStandardOutput(runCommand(argc, argv));
}
