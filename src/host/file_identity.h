// Whether two names lead to the same file, so that no command writes over what it reads.
#pragma once

#include <string>

namespace pxhost {

// True when both names exist and are the same file, through any links and other spellings of the
// name (the device and inode, or the volume and file index on Windows).
bool sameFile(const std::string& a, const std::string& b);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);

}  // namespace pxhost
