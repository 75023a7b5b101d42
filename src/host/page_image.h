// A loaded page as an image the host can save again: the page as a person sees it (top row first,
// colours resolved), with its resolution. Pages of up to 8 bits keep their palette indices, deeper
// pages become RGB.
#pragma once

#include <string>

#include "host_bitmap.h"
#include "host_image.h"

namespace pxhost {

// 1 when *image holds the page; 0 with *problem set when it is larger than the host reads in.
int32_t imageOfPage(const PageBitmap& page, HostImage* image, std::string* problem);

}  // namespace pxhost
