// info, pages and comment: the queries that describe a file without loading it.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "comment_kinds.h"
#include "commands.h"
#include "format_query.h"
#include "options.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

// The file opened through the kernel, as the filter's information query expects its host to do.
class OpenedFile {
public:
    explicit OpenedFile(const std::string& path) : handle_(krnOpen(path.c_str(), krnOpenForReading, krnModeRead)) {}
    ~OpenedFile() {
        if (handle_ >= 0) krnClose(handle_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
};

// Describes one page; returns the exit status and fills info on success.
int describePage(const std::string& path, int32_t page, ImageInfo* info) {
    OpenedFile file(path);
    if (file.handle() < 0) return reportResult(path, pxCannotOpen);
    *info = ImageInfo{};
    InfoBlock request{};
    request.fileHandle = file.handle();
    request.info = info;
    request.pageNumber = page;
    const int32_t result = fltInfo(&request);
    if (result != 1) return reportResult(path + ": not a TIFF page the filter can describe", result);
    return 0;
}

bool takePage(Arguments& args, int32_t* page, std::string* problem) {
    std::string text;
    if (!takeOption(args, "--page", &text, problem)) return problem->empty();
    if (!parseInt32(text, page)) {
        *problem = "--page takes a whole number";
        return false;
    }
    return true;
}

// The leftover arguments must be exactly the expected positional ones.
bool positionalCount(const Arguments& args, size_t count, std::string* problem) {
    const std::string unknown = firstUnknownOption(args);
    if (!unknown.empty()) *problem = "unknown option " + unknown;
    else if (args.size() != count) *problem = "wrong number of arguments";
    return problem->empty();
}

void printInfoText(const ImageInfo& info) {
    std::printf("page: %" PRId32 "\n", info.describedPage);
    std::printf("width: %" PRId32 "\n", info.width);
    std::printf("height: %" PRId32 "\n", info.height);
    std::printf("bitsPerPixel: %" PRId32 "\n", info.bitsPerPixel);
    std::printf("compression: %s\n", info.compressionName[0] ? info.compressionName : "none");
    std::printf("imageSize: %" PRIu32 "\n", info.imageSize);
    std::printf("viewPerspective: %" PRIu32 "\n", info.viewPerspective);
    std::printf("lowDepth: %" PRIu32 "\n", info.lowDepth);
    std::printf("xResolution: %" PRIu32 "\n", info.xResolution);
    std::printf("yResolution: %" PRIu32 "\n", info.yResolution);
    std::printf("grayResponseUnit: %" PRIu32 "\n", info.grayResponseUnit);
}

void printInfoJson(const ImageInfo& info) {
    // compressionName holds one of the filter's fixed names, which need no escaping.
    std::string name = info.compressionName[0] ? "\"" + std::string(info.compressionName) + "\"" : "null";
    std::printf("{\"formatCode\": %" PRId32 ", \"width\": %" PRId32 ", \"height\": %" PRId32
                ", \"bitsPerPixel\": %" PRId32 ", \"imageSize\": %" PRIu32 ", \"compressionName\": %s"
                ", \"viewPerspective\": %" PRIu32 ", \"lowDepth\": %" PRIu32 ", \"describedPage\": %" PRId32
                ", \"xResolution\": %" PRIu32 ", \"yResolution\": %" PRIu32 ", \"grayResponseUnit\": %" PRIu32
                "}\n",
                info.formatCode, info.width, info.height, info.bitsPerPixel, info.imageSize, name.c_str(),
                info.viewPerspective, info.lowDepth, info.describedPage, info.xResolution, info.yResolution,
                info.grayResponseUnit);
}

}  // namespace

int runInfo(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    int32_t page = 1;
    const bool json = takeFlag(args, "--json");
    if (!takePage(args, &page, &problem) || !positionalCount(args, 1, &problem)) return usageError(problem);
    ImageInfo info{};
    const int status = describePage(args[0], page, &info);
    if (status != 0) return status;
    if (json) printInfoJson(info);
    else printInfoText(info);
    return 0;
}

int runPages(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    if (!positionalCount(args, 1, &problem)) return usageError(problem);
    // Asking for the last possible page describes the file's last page and tells its number.
    ImageInfo info{};
    const int status = describePage(args[0], INT32_MAX, &info);
    if (status != 0) return status;
    std::printf("%" PRId32 "\n", info.describedPage);
    return 0;
}

int runComment(const Arguments& arguments) {
    Arguments args = arguments;
    std::string problem;
    int32_t page = 1;
    if (!takePage(args, &page, &problem) || !positionalCount(args, 2, &problem)) return usageError(problem);
    const std::string& path = args[0];
    const int32_t kind = parseCommentKind(args[1]);
    if (kind < 0) return usageError("unknown comment kind '" + args[1] + "'");

    // fltComment answers 1 for a file that is not TIFF, which could also be a text's length: ask first.
    int32_t format = 0;
    const int32_t known = pxhost::queryFileFormat(path.c_str(), &format);
    if (known != 1) return reportResult(path, known);
    if (format != tiffFormatCode) {
        std::fprintf(stderr, "pxtif: %s: not a TIFF file\n", path.c_str());
        return 2;
    }

    CommentBlock request{};
    request.fileName = path.c_str();
    request.kind = kind;
    request.pageNumber = page;
    request.formatQuery = pxhost::queryFileFormat;
    const int32_t length = fltComment(&request);
    if (length < 0) return reportResult(path, length);
    if (length == 0) {
        std::fprintf(stderr, "pxtif: %s: page %" PRId32 " has no %s text\n", path.c_str(), page, commentKindName(kind));
        return 1;
    }
    std::vector<char> text(static_cast<size_t>(length));
    request.textBuffer = text.data();
    request.textBufferSize = static_cast<uint32_t>(length);
    const int32_t again = fltComment(&request);
    if (again < 0) return reportResult(path, again);
    // The stored text counts its terminating zero; print up to it.
    const size_t shown = strnlen(text.data(), text.size());
    std::fwrite(text.data(), 1, shown, stdout);
    std::fputc('\n', stdout);
    return 0;
}
