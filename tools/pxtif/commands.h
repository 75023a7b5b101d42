// The subcommands of pxtif. Each takes the arguments after its name and returns the exit status:
// 0 success, 1 the asked-for thing is absent, 2 any error (with one line on standard error).
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int runInfo(const Arguments& args);
int runPages(const Arguments& args);
int runComment(const Arguments& args);
int runLoad(const Arguments& args);
int runSave(const Arguments& args);
int runConvert(const Arguments& args);
int runSplit(const Arguments& args);
