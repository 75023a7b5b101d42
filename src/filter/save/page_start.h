// The start of every saved page: the target file opened (a new file, or an existing one with the
// new page linked behind its last page) and the page's directory written.
#pragma once

#include <cstdint>

#include "save/page_chain.h"
#include "pxtif/filter.h"

namespace pxtif {

// What the directory says about the page (see writeDirectory).
struct PageDescription {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    const uint8_t* palette;
    int32_t stripCount;
    const uint32_t* stripByteCounts;
    int32_t rowsPerStrip;
    int32_t compression;
    uint32_t xResolution;
    uint32_t yResolution;
};

// The open handle, positioned where the first strip's data goes, or a negative result of
// openTarget or writeDirectory (the file is then closed).
int32_t beginPage(const SaveBlock* request, const PageDescription& page, SaveTarget* target);

}  // namespace pxtif
