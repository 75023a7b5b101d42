// Saving in tests: fltSave of a test host's image into a file, and reading the page back with the
// filter's own load.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "pxtif/kernel.h"
#include "support/save_test_host.h"
#include "support/saved_tiff.h"
#include "support/tiff_builder.h"

namespace savetest {

inline std::string savePath(const std::string& name) {
    const std::string path = testsupport::tempDirectory() + "/" + name;
    return path;
}

inline bool fileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
}

struct SaveRun {
    int32_t result = 0;
    SaveBlock request{};
};

// Saves host's image at bits with formatCode; pageNumber above 1 or appendFlag append.
inline SaveRun saveImage(TestHost* host, const std::string& path, int32_t bits, int32_t formatCode,
                         int32_t pageNumber = 1, uint32_t flags = 0, uint32_t saveOptions = 0) {
    SaveRun run;
    run.request = saveRequest(host, path, bits, formatCode);
    run.request.pageNumber = pageNumber;
    run.request.flags = flags;
    run.request.saveOptions = saveOptions;
    run.result = fltSave(&run.request);
    return run;
}

// The rows of page pageNumber as the filter's load delivers them, each cut to the stored bytes.
inline std::vector<std::vector<uint8_t>> loadedRows(const std::string& path, int32_t pageNumber, int32_t bits,
                                                    int32_t* result = nullptr) {
    testhost::Loaded loaded = testhost::loadFile(path, pageNumber, bits == 16 ? 16 : bits);
    if (result != nullptr) *result = loaded.result;
    return loaded.image.rows;
}

// fltInfo on page pageNumber of path.
inline ImageInfo infoOf(const std::string& path, int32_t pageNumber, int32_t* result) {
    ImageInfo info{};
    InfoBlock request{};
    request.fileHandle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    request.info = &info;
    request.pageNumber = pageNumber;
    *result = fltInfo(&request);
    krnClose(request.fileHandle);
    return info;
}

// Row bytes with the bits beyond width cleared, for pages whose codes do not keep them.
inline std::vector<uint8_t> significantBits(std::vector<uint8_t> row, int32_t width, bool invert = false) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (invert) row[i] = static_cast<uint8_t>(~row[i]);
        const int64_t firstPixel = static_cast<int64_t>(i) * 8;
        if (firstPixel + 8 > width) {
            const int64_t used = width - firstPixel;
            row[i] = static_cast<uint8_t>(used <= 0 ? 0 : row[i] & (0xFF << (8 - used)));
        }
    }
    return row;
}

}  // namespace savetest
