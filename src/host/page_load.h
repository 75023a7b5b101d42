// Loading one page of a TIFF file through fltLoad into the host's bitmap, at the page's own depth,
// as a person sees it.
#pragma once

#include <cstdint>
#include <string>

#include "host_bitmap.h"

namespace pxhost {

// The number of pages of a TIFF file (fltInfo asked for the last possible page), or the filter's
// result when it cannot describe the file: 0 or a negative code; pxCannotOpen when the kernel does
// not open it.
int32_t countPages(const std::string& path);

// fltInfo on one page, with the file opened through the kernel as the filter expects of its host:
// the filter's result, or pxCannotOpen.
int32_t describePage(const std::string& path, int32_t pageNumber, ImageInfo* info);

// The depth to ask fltLoad for: the page's own, a 12-bit page as 8, and other depths a bitmap does
// not have (2 bits, 16-bit samples of colour) as the next one up, at most 32: the filter sets the
// bitmap up at the depth it delivers the page in. 8 when the page cannot be described, so that the
// load itself reports why the page cannot be read.
int32_t requestedDepth(const std::string& path, int32_t pageNumber);

// 1 when the page was delivered into `page`, in display order with its Orientation applied;
// otherwise the filter's result, or pageTooLarge with page.tooLarge set.
int32_t loadPage(const std::string& path, int32_t pageNumber, PageBitmap& page);

}  // namespace pxhost
