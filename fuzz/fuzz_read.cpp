// Fuzz target for the read side: every input is written to a file and described, queried for its
// texts and loaded page by page. Any crash, sanitizer report, leaked block or open handle is a find.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "pxtif/filter.h"

namespace {

struct Sink {
    std::vector<uint8_t> pixels;
};

// The largest page, in pixels, this host takes on.
constexpr int64_t largestPage = int64_t{1} << 22;

int32_t acceptRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* sink = reinterpret_cast<Sink*>(userData);
    // The load may reach another page than the one described (a later page whose strip tables do
    // not decode gives the page before it): a host stops a page larger than it takes on.
    if (int64_t{bitmap->width} * bitmap->height > largestPage) return 2;
    // Touch every byte the filter says it handed over, so that a short buffer shows.
    const int64_t bytes = rowCount == 1 ? bitmap->bytesPerLine : int64_t{rowCount} * bitmap->bytesPerLine;
    for (int64_t i = 0; i < bytes && i < int64_t{1} << 20; ++i) sink->pixels[static_cast<size_t>(i) % sink->pixels.size()] ^= rows[i];
    return 1;
}

int32_t tiffByMagic(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::inputPath("read", ".tif");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const KrnAccount before = krnTestAccount();

    for (int32_t page : {1, 2, 3, INT32_MAX}) {
        const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
        if (handle < 0) return 0;
        ImageInfo info{};
        InfoBlock request{};
        request.fileHandle = handle;
        request.info = &info;
        request.pageNumber = page;
        const int32_t described = fltInfo(&request);
        krnClose(handle);
        if (described != 1 || page == INT32_MAX) continue;

        // Load only pages of a size a host would take on.
        if (info.width <= 0 || info.height <= 0 || int64_t{info.width} * info.height > largestPage) continue;
        HostBitmap bitmap{};
        bitmap.bitsPerPixel = info.bitsPerPixel == 12 ? 8 : info.bitsPerPixel;
        Sink sink{std::vector<uint8_t>(4096)};
        LoadBlock load{};
        load.fileName = path.c_str();
        load.bitmap = &bitmap;
        load.rowCallback = acceptRows;
        load.userData = reinterpret_cast<uintptr_t>(&sink);
        load.pageNumber = page;
        fltLoad(&load);
    }
    for (int32_t kind = 0; kind < commentKindCount; ++kind) {
        char text[64];
        CommentBlock request{};
        request.fileName = path.c_str();
        request.kind = kind;
        request.textBuffer = text;
        request.textBufferSize = sizeof text;
        request.pageNumber = 2;
        request.formatQuery = tiffByMagic;
        fltComment(&request);
    }

    fuzzsupport::checkAccount(before, "fuzz_read");
    return 0;
}
