// Saving one image as a TIFF page through fltSave: the compressions by name, the depth that holds
// the image exactly, the resolution to store, and the save request itself.
#pragma once

#include <cstdint>
#include <string>

#include "host_image.h"
#include "pxtif/filter.h"

namespace pxhost {

// The SaveBlock formatCode of a compression name (none, lzw, mh, g3, g3-2d, g4); false for others.
bool saveFormatOf(const std::string& name, int32_t* formatCode);
// Modified Huffman, Group 3 and Group 4 store only black and white.
bool isBilevelFormat(int32_t formatCode);
bool isFaxFormat(int32_t formatCode);
// The depths fltSave writes.
bool isSaveDepth(int32_t bits);

// The smallest depth that stores the image exactly: 1, 4, 8 or 24.
int32_t exactDepth(const HostImage& image);

struct PageSaveSettings {
    int32_t formatCode = 1;
    int32_t bits = 0;           // 0: 1 for the bilevel formats, otherwise the exact depth
    uint32_t dotsPerInch = 0;   // 0: the image's own resolution, or 72 when it has none
    bool append = false;
    uint32_t saveOptions = 0;   // saveOption* bits
    CommentTable* comments = nullptr;
};

// The depth a save with these settings stores the image at.
int32_t saveDepthOf(const HostImage& image, const PageSaveSettings& settings);

// 1 when the page was written; otherwise fltSave's result, or 0 with *problem set when the host
// refuses before calling it.
int32_t saveImagePage(const HostImage& image, const std::string& output, const PageSaveSettings& settings,
                      std::string* problem);

}  // namespace pxhost
