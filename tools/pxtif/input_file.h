// A file named on the command line for reading: "-" is standard input, spooled into a temporary
// file first; messages show the name as given ("standard input" for "-").
#pragma once

#include <cstdint>
#include <string>

#include "spooled_file.h"

struct InputFile {
    std::string shown;  // for messages
    std::string path;   // what the filter and the readers open
    pxhost::SpooledFile spool;
};

// 0, or 2 after reporting why standard input could not be spooled.
int openInput(const std::string& name, const std::string& suffix, InputFile& input);

// The file's page count into *count and 0 when `page` lies in 1 to the count; otherwise reports
// (the file cannot be described, or has no such page) and returns 2.
int checkPage(const InputFile& input, int32_t page, int32_t* count);
