#include "read_exports.h"

#include <cstring>
#include <vector>

#include "load_host.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace fuzzharness {
namespace {

constexpr int32_t hostDepths[] = {1, 4, 8, 16, 24, 32};
// Pages described one by one, at most; a longer chain is walked once to its end.
constexpr int32_t describedPages = 16;

int32_t describe(const std::string& fileName, int32_t page, ImageInfo* info) {
    const int32_t handle = krnOpen(fileName.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) return handle;
    InfoBlock request{};
    request.fileHandle = handle;
    request.info = info;
    request.pageNumber = page;
    const int32_t result = fltInfo(&request);
    krnClose(handle);
    return result;
}

int32_t hostDepthFor(int32_t bitsPerPixel) {
    for (int32_t depth : hostDepths)
        if (depth == bitsPerPixel) return depth;
    return 8;
}

// The second load of a page: another depth, a colour count, and with keepGeometry a bitmap the host
// set up itself, of the page's size or of one the input chose.
void loadVaried(const std::string& fileName, int32_t page, const ImageInfo& info, const HostChoices& choices,
                int64_t* inputWork) {
    static constexpr int32_t colourCounts[] = {0, 2, 16, 256};
    HostBitmap bitmap{};
    bitmap.bitsPerPixel = hostDepths[choices.depth % 6];
    bitmap.colorCount = colourCounts[choices.variant >> 1 & 3];
    if (choices.variant & 1) {
        const bool ownSize = (choices.variant & 8) != 0;
        const int32_t width = ownSize ? 1 + (choices.stopRow & 63) : info.width;
        const int32_t height = ownSize ? 1 + (choices.stopRow >> 6) : info.height;
        if (int64_t{width} * height > largestPage || width <= 0 || height <= 0) return;
        if (krnInitBitmap(&bitmap, width, height, bitmap.bitsPerPixel) != 1) return;
        bitmap.flags = keepGeometry;
    }
    LoadHost host;
    host.inputWork = inputWork;
    if (bitmap.flags & keepGeometry) host.pageBits = info.bitsPerPixel == 12 ? 8 : info.bitsPerPixel;
    host.stopAfterRows = (choices.variant & 0x10) ? choices.stopRow + 1 : 0;
    loadPage(fileName, page, &bitmap, &host);
}

int32_t PXTIF_CALL notTiff(const char*, int32_t* formatCode) {
    *formatCode = 5;
    return 1;
}

int32_t PXTIF_CALL tiffByMagic(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

int32_t PXTIF_CALL queryFails(const char*, int32_t*) { return -3; }

// The host's text buffers: null, tiny and ample. Each is an exactly sized heap block, so that a
// write past its end shows; they are made once, as a host's would be.
constexpr size_t commentBuffers[] = {0, 1, 4096};

char* commentBuffer(size_t which) {
    static std::vector<char> tiny(commentBuffers[1]);
    static std::vector<char> ample(commentBuffers[2]);
    return which == 0 ? nullptr : which == 1 ? tiny.data() : ample.data();
}

int32_t comment(const std::string& fileName, int32_t kind, int32_t page, size_t buffer, FormatQuery query) {
    CommentBlock request{};
    request.fileName = fileName.c_str();
    request.kind = kind;
    request.textBuffer = commentBuffer(buffer);
    request.textBufferSize = static_cast<uint32_t>(commentBuffers[buffer]);
    request.pageNumber = page;
    request.formatQuery = query;
    return fltComment(&request);
}

}  // namespace

int32_t describedPage(const std::string& fileName, int32_t page) {
    ImageInfo info{};
    return describe(fileName, page, &info) == 1 ? info.describedPage : 0;
}

void readEveryExport(const std::string& fileName, const HostChoices& choices) {
    ImageInfo info{};
    const int32_t lastPage = describe(fileName, INT32_MAX, &info) == 1 ? info.describedPage : 0;
    describe(fileName, 0, &info);
    // The descriptions of the pages loaded below, kept so that no page is described twice.
    constexpr int32_t loadedPages = 3;
    ImageInfo loadedInfo[loadedPages] = {};
    int32_t loadedDescribed[loadedPages] = {};
    for (int32_t page = 1; page <= lastPage && page <= describedPages; ++page) {
        std::memset(&info, 0, sizeof info);
        const int32_t described = describe(fileName, page, &info);
        if (page > loadedPages) continue;
        loadedInfo[page - 1] = info;
        loadedDescribed[page - 1] = described;
    }

    int64_t inputWork = 0;
    for (int32_t page = 1; page <= loadedPages; ++page) {
        // Pages past the last load the last page; the host asks anyway, as it would.
        info = loadedInfo[page - 1];
        // A page the walk above did not reach (the chain's end could not be found) is described now.
        const bool described = (page <= lastPage ? loadedDescribed[page - 1] : describe(fileName, page, &info)) == 1;
        HostBitmap bitmap{};
        bitmap.bitsPerPixel = hostDepthFor(info.bitsPerPixel);
        LoadHost host;
        host.inputWork = &inputWork;
        loadPage(fileName, page, &bitmap, &host);
        if (described) loadVaried(fileName, page, info, choices, &inputWork);
        if (page >= lastPage) break;
    }

    for (int32_t kind = -1; kind <= commentKindCount; ++kind) {
        for (int32_t page = 1; page <= 2; ++page)
            comment(fileName, kind, page, static_cast<size_t>(kind + 1 + page + choices.depth) % 3, tiffByMagic);
    }
    // The format queries answer before the buffer is looked at.
    comment(fileName, 0, 1, 2, notTiff);
    comment(fileName, 0, 1, 2, queryFails);
}

}  // namespace fuzzharness
