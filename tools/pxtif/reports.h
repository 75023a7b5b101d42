// How pxtif reports: every failure is one line on standard error, starting "pxtif: ".
#pragma once

#include <cstdint>
#include <string>

#include "failure_cause.h"
#include "incomplete_page.h"

// "pxtif: COMMAND: PROBLEM (see pxtif COMMAND --help)"; returns 2.
int usageError(const std::string& command, const std::string& problem);
// "pxtif: LINE"; returns 2.
int failure(const std::string& line);
// The filter refused page `page` of the file at `path`, shown as `shown`: its cause as the host sees
// it, then the filter's result code and meaning. Returns 2.
int tiffFailure(const std::string& shown, const std::string& path, int32_t page, int32_t result);
using pxhost::noSuchPage;
using pxhost::pagesText;

using pxhost::incompletePageLine;

// Flushes standard output (so that what it says comes before a line on standard error), keeping
// the cause of the first failure for the check at the end.
void flushStandardOutput();
// The check at the end of every command: standard output flushed and closed; a failure is one
// line and status 2, otherwise `status`.
int checkStandardOutput(int status);
