/*
 * Picks the decoder by a file's leading bytes, not its extension, and passes on the path, so the
 * decoder opens the file again from the start. The size check here is what the decoders call
 * before they allocate pixels.
 */
#include "image_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pxhost {

int32_t readImageFile(const std::string& path, HostImage* image, std::string* problem) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *problem = path + ": " + std::strerror(errno);
        return 0;
    }
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got >= 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
        return readPng(path, image, problem);
    }
    if (got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return readPnm(path, image, problem);
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') return readBmp(path, image, problem);
    *problem = path + ": not a PNG, PNM or BMP file";
    return 0;
}

bool imageSizeAllowed(uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
    // With both sides at most INT32_MAX, the 64-bit product below cannot wrap for up to 4 bytes
    // per pixel.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
    return static_cast<uint64_t>(width) * height * bytesPerPixel <= static_cast<uint64_t>(maxImageBytes);
}

}  // namespace pxhost
