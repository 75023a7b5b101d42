// Temporary files of the host. "-" stands for standard input and output, but the filter and the
// image readers work on named, seekable files: standard input is first copied into a private
// temporary file, and output meant for standard output is written into one and copied out once it
// is complete. New output files are written under a temporary name beside them and renamed when
// complete, so that a failure never leaves half a file or destroys an older one. The temporary file
// gets a name no other file has (in $TMPDIR, /tmp or the destination's folder) and is removed when
// the record goes, unless it was moved into place.
#pragma once

#include <string>

namespace pxhost {

class SpooledFile {
public:
    SpooledFile() = default;
    ~SpooledFile();
    SpooledFile(const SpooledFile&) = delete;
    SpooledFile& operator=(const SpooledFile&) = delete;

    // Creates the empty temporary file, named after `suffix` (".tif", ".png"). "" on success,
    // otherwise the cause.
    std::string create(const std::string& suffix);
    // Creates it in the folder of `destination`, for moveInto.
    std::string createBeside(const std::string& destination);
    // Creates it and copies all of standard input into it.
    std::string fillFromStandardInput(const std::string& suffix);
    // Copies the file's contents to standard output.
    std::string copyToStandardOutput() const;
    // Renames the file to `destination` (replacing what was there); "" or the cause.
    std::string moveInto(const std::string& destination);

    const std::string& path() const { return path_; }

private:
    std::string createIn(const std::string& folder, const std::string& suffix);
    std::string path_;
};

inline bool isStandardStream(const std::string& name) { return name == "-"; }

}  // namespace pxhost
