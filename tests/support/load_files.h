// Loading files in tests: fltLoad on a file with a collecting host, and small pages built in memory.
#pragma once

#include <string>
#include <vector>

#include "support/load_test_host.h"
#include "pxtif/filter.h"
#include "support/tiff_builder.h"

namespace loadtest {

struct Loaded {
    int32_t result = 0;
    HostBitmap bitmap{};
    CollectedImage image;
};

// Loads page pageNumber of path into a fresh bitmap asking for requestedBits.
inline Loaded loadFile(const std::string& path, int32_t pageNumber = 1, int32_t requestedBits = 8,
                       uint32_t flags = 0) {
    Loaded loaded;
    loaded.bitmap = blankBitmap(requestedBits);
    loaded.bitmap.flags = flags;
    LoadBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &loaded.bitmap;
    request.rowCallback = collectRows;
    request.userData = reinterpret_cast<uintptr_t>(&loaded.image);
    request.pageNumber = pageNumber;
    loaded.result = fltLoad(&request);
    return loaded;
}

inline Loaded loadBytes(const std::string& name, const testsupport::Bytes& bytes, int32_t pageNumber = 1,
                        int32_t requestedBits = 8) {
    return loadFile(testsupport::writeTempFile(name, bytes), pageNumber, requestedBits);
}

// An 8-bit grey page whose pixel values are given row by row, as one strip.
inline testsupport::TiffBuilder& greyPage(testsupport::TiffBuilder& builder,
                                          const std::vector<std::vector<uint8_t>>& rows) {
    testsupport::Bytes strip;
    for (const auto& row : rows) strip.insert(strip.end(), row.begin(), row.end());
    builder.page().image(uint32_t(rows[0].size()), uint32_t(rows.size())).strips({strip});
    return builder;
}

}  // namespace loadtest
