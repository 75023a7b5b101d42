/*
 * Creates uniquely named files and carries bytes between them and the standard streams. The public
 * creators all go through createIn, which records the new name in path_. The destructor removes
 * whatever path_ still names, so a non-empty path_ means the object owns a file. One of the
 * creators must therefore succeed before the file is copied out or moved.
 */
#include "spooled_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_platform.h"

namespace pxhost {

namespace {

// Copies from one stream to the other until the end; "" or the cause.
std::string copyAll(std::FILE* from, std::FILE* to) {
    std::vector<char> buffer(1 << 16);
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), from)) > 0) {
        if (std::fwrite(buffer.data(), 1, got, to) != got) return std::strerror(errno);
    }
    if (std::ferror(from)) return std::strerror(errno);
    // Buffered bytes may fail only when they reach the disk or pipe. copyToStandardOutput leaves
    // stdout open, so this flush is where such a failure shows up for it.
    if (std::fflush(to) != 0) return std::strerror(errno);
    return "";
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
    // "out.tif" gives ".", "/out.tif" gives "/" and "a/b.tif" gives "a". Staying in the
    // destination's folder lets the later rename work within one file system.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : destination.substr(0, slash);
    if (std::string problem = createIn(folder, ".part"); !problem.empty()) return problem;
    if (std::string problem = giveNewFileMode(path_); !problem.empty()) return destination + ": " + problem;
    return "";
}

std::string SpooledFile::moveInto(const std::string& destination) {
    if (std::string problem = replaceFile(path_, destination); !problem.empty()) return problem;
    // Gives up ownership, so that the destructor has nothing to remove. After a failed replacement
    // path_ is kept and the temporary file still goes.
    path_.clear();
    return "";
}

std::string SpooledFile::createIn(const std::string& folder, const std::string& suffix) {
    std::string created;
    if (std::string problem = createUniqueFile(folder, suffix, &created); !problem.empty()) {
        return folder + ": cannot create a temporary file: " + problem;
    }
    path_ = created;
    return "";
}

std::string SpooledFile::fillFromStandardInput(const std::string& suffix) {
    if (std::string problem = create(suffix); !problem.empty()) return problem;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return std::strerror(errno);
    useBinaryStandardStreams();
    std::string problem = copyAll(stdin, file);
    // The file is closed even after a failed copy, and the copy's error, being the earlier one, is
    // kept.
    if (std::fclose(file) != 0 && problem.empty()) problem = std::strerror(errno);
    return problem.empty() ? "" : "standard input: " + problem;
}

std::string SpooledFile::copyToStandardOutput() const {
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return std::strerror(errno);
    useBinaryStandardStreams();
    const std::string problem = copyAll(file, stdout);
    std::fclose(file);
    return problem.empty() ? "" : "standard output: " + problem;
}

}  // namespace pxhost
