#include "reports.h"

#include <cstdio>

#include "failure_cause.h"

int usageError(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "pxtif: %s: %s (see pxtif %s --help)\n", command.c_str(), problem.c_str(), command.c_str());
    return 2;
}

int failure(const std::string& line) {
    std::fprintf(stderr, "pxtif: %s\n", line.c_str());
    return 2;
}

int tiffFailure(const std::string& shown, const std::string& path, int32_t page, int32_t result) {
    return failure(pxhost::failureLine(shown, pxhost::tiffFailureCause(path, page, result), result));
}
