// What the filter's static library offers its own reference host beyond the exports: the TIFF
// Orientation of a page, read through the filter's directory decoding, so that the host shows a
// page as the filter describes it. This folder is the only one of the filter a host can include.
#pragma once

#include <cstdint>

namespace pxtif {

// The Orientation of page pageNumber of the file at path (1 to 8); 1 when the file cannot be
// opened, the page cannot be described or the value is none of the eight.
uint32_t storedOrientation(const char* path, int32_t pageNumber);

}  // namespace pxtif
