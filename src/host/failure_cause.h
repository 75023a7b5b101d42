// The cause of a failure, in words a person can act on: the system's own text for a file that
// cannot be read, what kind of file it is when it is not TIFF, where a TIFF file is cut short, and
// which compression a page uses when the filter does not read it.
#pragma once

#include <cstdint>
#include <string>

namespace pxhost {

// Why the path cannot be read as a file ("No such file or directory", "is a directory", "the file
// is empty"), or "" when it opens as a non-empty regular file.
std::string unreadableCause(const std::string& path);

// What a file that is no TIFF file looks like it is, by its first bytes: "a PNG image", ... or "".
std::string signatureKind(const std::string& path);

// Why the filter refused page `page` of a file with `result` (its result code): "" when the host
// sees no cause beyond the code itself.
std::string tiffFailureCause(const std::string& path, int32_t page, int32_t result);

// One line for a failure: "PATH: CAUSE (result R: MEANING)", any part left out that is empty or not
// given; result 1 stands for "no result code".
std::string failureLine(const std::string& path, const std::string& cause, int32_t result = 1);

// What a page number beyond the file says: "PATH: there is no page N: the file has C pages".
std::string noSuchPage(const std::string& path, int32_t page, int32_t pageCount);
std::string pagesText(int32_t count);

}  // namespace pxhost
