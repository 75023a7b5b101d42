// Reading the images the host saves: PNG (any colour type, depth and interlace, with its pHYs
// resolution), PNM (P1 to P6, any maxval) and uncompressed BMP (1, 4, 8, 24 and 32 bits), into a
// HostImage.
#pragma once

#include <cstdint>
#include <string>

#include "host_image.h"

namespace pxhost {

// By the file's signature. 1 when read; 0 with *problem set otherwise.
int32_t readImageFile(const std::string& path, HostImage* image, std::string* problem);
int32_t readPng(const std::string& path, HostImage* image, std::string* problem);
int32_t readPnm(const std::string& path, HostImage* image, std::string* problem);
int32_t readBmp(const std::string& path, HostImage* image, std::string* problem);

// Checks that an image of this size fits the host's limit (at the given bytes per pixel).
bool imageSizeAllowed(uint32_t width, uint32_t height, uint32_t bytesPerPixel);

}  // namespace pxhost
