/*
 * Turns a failure into one line on standard error and the status 2, so that a command can end with
 * `return failure(...)`. tiffFailure first looks up the cause and then goes through failure.
 * Trouble with standard output is held back instead: flushStandardOutput keeps the first error
 * number in a variable of this file, and checkStandardOutput, which must run last, closes the
 * stream and lets such an error replace the command's own status.
 */
#include "reports.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "failure_cause.h"
#include "incomplete_page.h"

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

namespace {

int firstOutputError = 0;

}  // namespace

void flushStandardOutput() {
    errno = 0;
    // EIO stands in when the flush fails without setting errno, since a stored 0 would read as no
    // error.
    if (std::fflush(stdout) != 0 && firstOutputError == 0) firstOutputError = errno != 0 ? errno : EIO;
}

// A listing cut short by a full disk or a closed pipe must not pass for a whole one.
int checkStandardOutput(int status) {
    flushStandardOutput();
    // The stream's error flag also catches a write that failed earlier, even if this last flush
    // succeeds.
    const bool failed = firstOutputError != 0 || std::ferror(stdout) != 0;
    errno = 0;
    if (std::fclose(stdout) != 0 && !failed) firstOutputError = errno != 0 ? errno : EIO;
    if (!failed && firstOutputError == 0) return status;
    return failure(std::string("standard output: ") + std::strerror(firstOutputError != 0 ? firstOutputError : EIO));
}
