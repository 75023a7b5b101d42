#include "host/spooled_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pxhost {

namespace {

// Writes all of count bytes, going on after a short write or an interrupted call.
bool writeAll(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t wrote = ::write(descriptor, bytes, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return true;
}

// Copies from one descriptor to the other until the end; "" or the cause.
std::string copyAll(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::strerror(errno);
        if (got == 0) return "";
        if (!writeAll(to, buffer.data(), static_cast<size_t>(got))) return std::strerror(errno);
    }
}

}  // namespace

SpooledFile::~SpooledFile() {
    if (!path_.empty()) std::remove(path_.c_str());
}

std::string SpooledFile::create(const std::string& suffix) {
    const char* folder = std::getenv("TMPDIR");
    return createIn(folder != nullptr && *folder != '\0' ? folder : "/tmp", suffix);
}

std::string SpooledFile::createBeside(const std::string& destination) {
    const size_t slash = destination.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : destination.substr(0, slash);
    if (std::string problem = createIn(folder, ".part"); !problem.empty()) return problem;
    // mkstemp makes the file private; the finished file gets the mode any new file would get.
    static const mode_t creationMask = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }();
    if (chmod(path_.c_str(), 0666 & ~creationMask) != 0) return destination + ": " + std::strerror(errno);
    return "";
}

std::string SpooledFile::moveInto(const std::string& destination) {
    if (std::rename(path_.c_str(), destination.c_str()) != 0) return std::strerror(errno);
    path_.clear();
    return "";
}

std::string SpooledFile::createIn(const std::string& folder, const std::string& suffix) {
    std::string name = folder + "/.pxtif-XXXXXX" + suffix;
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int descriptor = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (descriptor < 0) return folder + ": cannot create a temporary file: " + std::strerror(errno);
    ::close(descriptor);
    path_ = buffer.data();
    return "";
}

std::string SpooledFile::fillFromStandardInput(const std::string& suffix) {
    if (std::string problem = create(suffix); !problem.empty()) return problem;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return std::strerror(errno);
    std::string problem = copyAll(STDIN_FILENO, fileno(file));
    if (std::fclose(file) != 0 && problem.empty()) problem = std::strerror(errno);
    return problem.empty() ? "" : "standard input: " + problem;
}

std::string SpooledFile::copyToStandardOutput() const {
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return std::strerror(errno);
    std::fflush(stdout);
    const std::string problem = copyAll(fileno(file), STDOUT_FILENO);
    std::fclose(file);
    return problem.empty() ? "" : "standard output: " + problem;
}

}  // namespace pxhost
