// The text of `pxtif --help` and `pxtif COMMAND --help`: each command's synopsis, what it does, and
// every option with an example.
#pragma once

#include <string>

struct CommandHelp {
    const char* name;
    const char* synopsis;  // the arguments after "pxtif NAME"
    const char* summary;
    const char* details;   // the options, each with an example
};

// The command of that name, or nullptr.
const CommandHelp* findCommand(const std::string& name);
void printOverview();
void printCommandHelp(const CommandHelp& command);
// True when the arguments ask for the command's help.
bool asksForHelp(const std::string& argument);
