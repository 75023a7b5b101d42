/*
 * Carries data between the standard streams, a temporary file and a final destination. Output goes
 * through createFor, is written under path(), and ends with finishInto; input arrives through
 * fillFromStandardInput. path_ names the file this object has to remove, so clearing it gives the
 * file up. The steps that can fail return an empty string on success and the cause otherwise.
 */
#include "spooled_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_platform.h"
#include "temporary_files.h"

namespace pxhost {

namespace {

// Copies from one stream to the other until the end; "" or the cause.
std::string copyAll(std::FILE* from, std::FILE* to) {
    std::vector<char> buffer(1 << 16);
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), from)) > 0) {
        if (std::fwrite(buffer.data(), 1, got, to) != got) return std::strerror(errno);
    }
    // fread gives 0 at the end of the data and on failure alike; only ferror tells them apart.
    if (std::ferror(from)) return std::strerror(errno);
    // Buffered bytes may fail only when they are flushed, and standard output is not closed here,
    // so this is where such an error shows.
    if (std::fflush(to) != 0) return std::strerror(errno);
    return "";
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// "a.tif" gives ".", "/a.tif" gives "/", and "out/a.tif" gives "out".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SpooledFile::~SpooledFile() {
    if (!path_.empty()) removeTemporary(path_);
}

std::string SpooledFile::create(const std::string& suffix) { return createIn(temporaryFolder(), suffix); }

std::string SpooledFile::createFor(const std::string& destination) {
    // Resolved before the temporary is made, because its folder depends on the answer: a rename
    // needs both names on one file system, while a special file is copied into and can be fed from
    // anywhere.
    if (std::string problem = resolveOutput(destination, &target_, &special_); !problem.empty()) {
        return destination + ": " + problem;
    }
    if (special_) return createIn(temporaryFolder(), ".part");
    if (std::string problem = createIn(folderOf(target_), ".part"); !problem.empty()) return problem;
    if (std::string problem = giveNewFileMode(path_); !problem.empty()) return destination + ": " + problem;
    return "";
}

std::string SpooledFile::finishInto(const std::string& destination) {
    // A target kept by createFor is used as it stands; destination is resolved here only when the
    // file was made another way.
    if (target_.empty()) {
        if (std::string problem = resolveOutput(destination, &target_, &special_); !problem.empty()) return problem;
    }
    if (!special_) {
        if (std::string problem = moveTemporary(path_, target_); !problem.empty()) return problem;
        // The file now lives under its final name, so the destructor has nothing left to remove.
        path_.clear();
        return "";
    }
    std::FILE* from = std::fopen(path_.c_str(), "rb");
    if (from == nullptr) return std::strerror(errno);
    // "w" neither creates nor cuts a device or FIFO; it only opens it for writing.
    std::FILE* to = std::fopen(target_.c_str(), "wb");
    if (to == nullptr) {
        // fclose may overwrite errno, so the cause is saved first.
        const int cause = errno;
        std::fclose(from);
        return std::strerror(cause);
    }
    std::string problem = copyAll(from, to);
    std::fclose(from);
    // Closing can be the first step to report a failed write, but an earlier cause from copyAll is
    // kept.
    if (std::fclose(to) != 0 && problem.empty()) problem = std::strerror(errno);
    return problem;
}

std::string SpooledFile::createIn(const std::string& folder, const std::string& suffix) {
    std::string created;
    if (std::string problem = createTemporary(folder, suffix, &created); !problem.empty()) {
        return folder + ": cannot create a temporary file: " + problem;
    }
    path_ = created;
    return "";
}

std::string SpooledFile::fillFromStandardInput(const std::string& suffix) {
    if (std::string problem = create(suffix); !problem.empty()) return problem;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return std::strerror(errno);
    // Switched before the first read, since a text-mode stream could translate line ends inside
    // image data.
    useBinaryStandardStreams();
    std::string problem = copyAll(stdin, file);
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
