// The text of `pxtif --help` and `pxtif COMMAND --help`: each command's synopsis, what it does, and
// every option with an example. The manual page is made from the same text (`pxtif --manual-page`
// writes it; docs/pxtif.1 is its output, and a test keeps the two alike).
#pragma once

#include <string>

struct CommandHelp {
    const char* name;
    const char* synopsis;  // the arguments after "pxtif NAME"
    const char* summary;
    const char* details;   // the options, each with an example
    bool listsCommentKinds;  // the comment kinds follow the details
};

// The command of that name, or nullptr.
const CommandHelp* findCommand(const std::string& name);
void printOverview();
void printCommandHelp(const CommandHelp& command);
// The manual page, in roff.
void printManualPage();
// True when the arguments ask for the command's help.
bool asksForHelp(const std::string& argument);
