// Command-line option parsing shared by the subcommands: options are taken out of the argument list
// as they are recognised, so that what remains are the positional arguments.
#pragma once

#include <cstdint>
#include <string>

#include "commands.h"

// Removes "--name VALUE" (or "--name=VALUE") and stores VALUE; false when the option is absent.
// A missing value, or the option given twice, sets *problem.
bool takeOption(Arguments& args, const std::string& name, std::string* value, std::string* problem);
// Removes every occurrence of "--name VALUE" and returns the values in order.
std::vector<std::string> takeRepeatedOption(Arguments& args, const std::string& name, std::string* problem);
// Removes "--name"; true when it was there.
bool takeFlag(Arguments& args, const std::string& name);
// A whole decimal number within the signed 32-bit range.
bool parseInt32(const std::string& text, int32_t* value);
// An argument left over that looks like an option ("-" alone is a file), or "".
std::string firstUnknownOption(const Arguments& args);

// A --page value: a whole number (its range is checked against the file); *problem otherwise.
bool takePage(Arguments& args, int32_t* page, bool* given, std::string* problem);
