/*
 * Writes an image as a TIFF page, either into a new file or behind the pages of an existing one.
 * saveArrayPage settles the real target first, then checks that an existing file can take a page.
 * A regular or absent target is built in a spooled part file, which finishInto puts in place only
 * after the page was written; for an append the part starts as a copy of the target. Failures come
 * back as false with a message in SaveFailure.
 */
#include "array_save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "failure_cause.h"
#include "page_load.h"
#include "page_save.h"
#include "spooled_file.h"
#include "tiff_probe.h"

namespace pxpython {

namespace {

// Texts are kept with their terminating zero, which their length counts, and one more zero: the
// directory writer stores an odd length rounded up to even.
struct CommentTexts {
    std::array<std::string, commentKindCount> texts;
    // Holds pointers into texts, so the whole struct must stay in place, unmoved, until the save
    // has returned.
    CommentTable table{};
};

void collectComments(const SaveRequest& request, CommentTexts& comments) {
    for (size_t kind = 0; kind < comments.texts.size(); ++kind) {
        if (!request.hasComment[kind]) continue;
        std::string& text = comments.texts[kind];
        // "ab" becomes 3 bytes with a length of 3; if that is rounded up to 4, the extra byte read
        // is the zero c_str() guarantees.
        text = request.comments[kind] + '\0';
        comments.table.text[kind] = text.c_str();
        comments.table.length[kind] = static_cast<uint32_t>(text.size());
    }
}

// A page is added only to a TIFF file the filter can walk; anything else would be cut off.
bool checkAppendTarget(const std::string& path, SaveFailure* failure) {
    if (const std::string unreadable = pxhost::unreadableCause(path); !unreadable.empty()) {
        failure->message = path + ": cannot add a page to it: " + unreadable;
        return false;
    }
    const pxhost::TiffProbe probe = pxhost::probeTiff(path, 1);
    if (probe.header != pxhost::TiffHeader::classic) {
        failure->message = path + ": cannot add a page to it: " + pxhost::tiffFailureCause(path, 1, 1);
        return false;
    }
    // Zero or a negative count refuses the append, and the count itself becomes the failure code.
    const int32_t count = pxhost::countPages(path);
    if (count < 1) {
        failure->message = pxhost::failureLine(path + ": cannot add a page to it", pxhost::tiffFailureCause(path, 1, count), count);
        failure->code = count;
        return false;
    }
    return true;
}

bool writePage(const pxhost::HostImage& image, const std::string& target, const SaveRequest& request, bool append,
               const std::string& shown, SaveFailure* failure) {
    CommentTexts comments;
    collectComments(request, comments);
    pxhost::PageSaveSettings settings;
    settings.formatCode = request.formatCode;
    settings.bits = request.bits;
    settings.append = append;
    settings.comments = &comments.table;
    std::string problem;
    const int32_t result = pxhost::saveImagePage(image, target, settings, &problem);
    if (result == 1) return true;
    // A result of 0 carries its explanation in problem and is reported as code 1; other results
    // keep their own code.
    failure->code = result == 0 ? 1 : result;
    failure->message = result == 0 ? shown + ": " + problem : pxhost::failureLine(shown, "", result);
    return false;
}

}  // namespace

bool saveArrayPage(const std::string& path, const pxhost::HostImage& image, const SaveRequest& request,
                   SaveFailure* failure) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A link is followed: its target is the file written.
    std::string target = path;
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        target = fs::weakly_canonical(path, error).string();
        if (error) {
            failure->message = path + ": " + error.message();
            return false;
        }
    }
    // Refills status, which lstat may have left describing the link; the type test and the
    // permission copy below need the target's mode.
    const bool exists = stat(target.c_str(), &status) == 0;
    const bool append = request.append && exists;
    if (append && !checkAppendTarget(target, failure)) return false;
    // Targets such as pipes and devices are written in place, without a part file.
    if (exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        return writePage(image, target, request, append, path, failure);
    }
    pxhost::SpooledFile part;
    if (const std::string problem = part.createFor(target); !problem.empty()) {
        failure->message = problem;
        return false;
    }
    if (append) {
        fs::copy_file(target, part.path(), fs::copy_options::overwrite_existing, error);
        // The mask drops the file type bits: 0100644 becomes 0644. Skipped after a failed copy,
        // since a successful call would clear error.
        if (!error) fs::permissions(part.path(), static_cast<fs::perms>(status.st_mode & 07777), error);
        if (error) {
            failure->message = path + ": cannot copy it to add a page: " + error.message();
            return false;
        }
    }
    if (!writePage(image, part.path(), request, append, path, failure)) return false;
    if (const std::string problem = part.finishInto(target); !problem.empty()) {
        failure->message = path + ": " + problem;
        return false;
    }
    return true;
}

}  // namespace pxpython
