#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "file_identity.h"
#include "host_platform.h"
#include "temporary_files.h"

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

std::string resolveOutput(const std::string& destination, std::string* target, bool* special) {
    // As the kernel counts them: more links than this in a row are a loop.
    constexpr int mostLinks = 40;
    std::string path = destination;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) return std::strerror(errno);
            *target = path;
            *special = false;
            return "";
        }
        if (!S_ISLNK(status.st_mode)) {
            *target = path;
            *special = !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
            return "";
        }
        if (links == mostLinks) return std::strerror(ELOOP);
        std::vector<char> link(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0) return std::strerror(errno);
        const std::string next(link.data(), static_cast<size_t>(length));
        // A relative link is read from the folder that holds it.
        const size_t slash = path.find_last_of('/');
        path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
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

void removeTemporariesOnSignals() {
    // The signals are blocked in this thread and so in every thread it starts; one thread of
    // their own takes them, where removing files and taking a lock are safe.
    static sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&endings, signal);
    if (pthread_sigmask(SIG_BLOCK, &endings, nullptr) != 0) return;
    std::thread([] {
        int received = 0;
        if (sigwait(&endings, &received) != 0) return;
        removeAllTemporariesForExit();
        // Ends the program with the signal's status, as if it had never been caught.
        std::signal(received, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, received);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        raise(received);
    }).detach();
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    // An inode number is unique only within its device, so both must match. stat follows links, so
    // a link and its target count as the same file.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace pxhost
