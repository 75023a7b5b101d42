// Temporary files of the host. "-" stands for standard input and output, but the filter and the
// image readers work on named, seekable files: standard input is first copied into a private
// temporary file, and output meant for standard output is written into one and copied out once it
// is complete. New output files are written under a temporary name beside them and renamed when
// complete, so that a failure never leaves half a file or destroys an older one; a symbolic link
// is followed and the file it leads to replaced; a device, FIFO or other special file is never
// replaced: the complete output is copied into it. The temporary file gets a name no other file
// has (in $TMPDIR, /tmp or the destination's folder) and is removed when the record goes, or when
// the program is interrupted (temporary_files.h), unless it was moved into place.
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
    // Creates it for output to `destination`, which finishInto then completes: beside the file the
    // name leads to, or in the temporary folder for a special file.
    std::string createFor(const std::string& destination);
    // Creates it and copies all of standard input into it.
    std::string fillFromStandardInput(const std::string& suffix);
    // Copies the file's contents to standard output.
    std::string copyToStandardOutput() const;
    // Puts the complete file where createFor's destination leads: renamed over a file of that
    // name, or copied into a special file. "" or the cause.
    std::string finishInto(const std::string& destination);

    const std::string& path() const { return path_; }

private:
    std::string createIn(const std::string& folder, const std::string& suffix);
    std::string path_;
    std::string target_;   // where createFor's destination leads
    bool special_ = false;  // target_ is written in place
};

inline bool isStandardStream(const std::string& name) { return name == "-"; }

}  // namespace pxhost
