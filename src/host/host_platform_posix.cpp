/*
 * Gives the rest of the host its file, folder, core count and terminal operations through POSIX
 * and Linux calls. The operations that can fail in a way worth telling return the system's error
 * text, or an empty string when they worked, so a caller tests the text and needs no errno. The
 * functions stand alone, except that the creation mask is read once and then kept for the whole
 * process.
 */
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "file_identity.h"
#include "host_platform.h"

namespace pxhost {

std::string createUniqueFile(const std::string& folder, const std::string& suffix, std::string* path) {
    const std::string pattern = folder + "/.pxtif-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The suffix length tells mkstemps where the six X end: with ".png" it skips 4 characters and
    // fills in the X before them.
    const int descriptor = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (descriptor < 0) return std::strerror(errno);
    ::close(descriptor);
    *path = name.data();
    return "";
}

std::string replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
    return "";
}

std::string giveNewFileMode(const std::string& path) {
    // mkstemp makes the file private; read the creation mask once, before any thread runs.
    static const mode_t creationMask = [] {
        // umask can only be read by setting it, so the old value goes back at once. A mask of 022
        // then gives 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }();
    if (chmod(path.c_str(), static_cast<mode_t>(0666 & ~creationMask)) != 0) return std::strerror(errno);
    return "";
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores this process may run on, which can be fewer than the machine has.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0) return std::strerror(errno);
    return "";
}

void useBinaryStandardStreams() {}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    // An inode number is unique only within its device, so both must match. stat follows links, so
    // a link and its target count as the same file.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace pxhost
