#include "load_host.h"

#include <cstring>

namespace fuzzharness {

int64_t hostRowBytes(const HostBitmap& bitmap, int32_t pageBits) {
    const int64_t bytes = (int64_t{bitmap.width} * (pageBits > 0 ? pageBits : bitmap.bitsPerPixel) + 7) / 8;
    return pageBits > 0 && bytes > bitmap.bytesPerLine ? bitmap.bytesPerLine : bytes;
}

int32_t PXTIF_CALL hostTakesRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* host = reinterpret_cast<LoadHost*>(userData);
    // A host stops a page larger than it takes on; the load may have set up another page than the
    // one described, so the check looks at the bitmap as it is now.
    if (int64_t{bitmap->width} * bitmap->height > largestPage || rowCount <= 0) return 2;
    const int64_t rowBytes = hostRowBytes(*bitmap, host->pageBits);
    // The rows of a band lie bytesPerLine apart; the host reads each row's pixels, not the padding
    // behind the last one.
    const int64_t bytes = int64_t{rowCount - 1} * bitmap->bytesPerLine + rowBytes;
    if (host->inputWork != nullptr) {
        *host->inputWork += bytes;
        if (*host->inputWork > largestInputWork) return 2;
    }
    static std::vector<uint8_t> sink;
    if (static_cast<int64_t>(sink.size()) < rowBytes) sink.resize(static_cast<size_t>(rowBytes));
    for (int32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + int64_t{r} * bitmap->bytesPerLine;
        if (rowBytes > 0) std::memcpy(sink.data(), row, static_cast<size_t>(rowBytes));
        if (host->keepRows) host->rows.emplace_back(row, row + rowBytes);
    }
    host->rowsSeen += rowCount;
    if (host->stopAfterRows > 0 && host->rowsSeen >= host->stopAfterRows) return 3;
    return 1;
}

int32_t loadPage(const std::string& fileName, int32_t page, HostBitmap* bitmap, LoadHost* host) {
    LoadBlock request{};
    request.fileName = fileName.c_str();
    request.bitmap = bitmap;
    request.rowCallback = hostTakesRows;
    request.userData = reinterpret_cast<uintptr_t>(host);
    request.pageNumber = page;
    return fltLoad(&request);
}

}  // namespace fuzzharness
