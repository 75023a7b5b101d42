// Saving an image as a TIFF page for Python's imwrite: a new file, or a page added behind the last
// page of a TIFF file. Nothing is half-written: the file is written under a temporary name beside
// its own (a copy of it, for an added page) and renamed when complete; a link is followed and its
// target replaced; a device or other special file is written in place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host_image.h"
#include "pxtif/filter.h"

namespace pxpython {

struct SaveRequest {
    int32_t formatCode = 1;
    int32_t bits = 0;  // 0: 1 for the fax codings, otherwise the smallest exact depth
    bool append = false;
    std::array<std::string, commentKindCount> comments;  // "" for a kind not written
    std::array<bool, commentKindCount> hasComment{};
};

struct SaveFailure {
    std::string message;
    int32_t code = 1;  // the filter's result, 1 when the host refused before calling it
};

// true when the page was written; otherwise false with *failure set.
bool saveArrayPage(const std::string& path, const pxhost::HostImage& image, const SaveRequest& request,
                   SaveFailure* failure);

}  // namespace pxpython
