#include "file_identity.h"

#include <sys/stat.h>

namespace pxhost {

// sameFile is the platform's: host_platform_posix.cpp, host_platform_windows.cpp.

bool fileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace pxhost
