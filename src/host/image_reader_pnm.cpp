// PNM input: P1 and P4 (bilevel, 1 is black) become a two-entry palette image, white first, so that
// the bits survive unchanged; P2 and P5 grey; P3 and P6 RGB. Samples of any maxval are scaled to
// 8 bits; two-byte samples (maxval above 255) are big-endian.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "colour_summary.h"
#include "image_reader.h"

namespace pxhost {

namespace {

struct PnmInput {
    std::FILE* file = nullptr;
};

// The next byte that is neither white space nor part of a comment, or EOF.
int firstAfterSpace(PnmInput& in) {
    int c = std::fgetc(in.file);
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#') {
            while (c != EOF && c != '\n' && c != '\r') c = std::fgetc(in.file);
        }
        c = std::fgetc(in.file);
    }
    return c;
}

// Skips white space and comments, then reads a decimal number (at most 9 digits).
bool readNumber(PnmInput& in, uint32_t* value) {
    int c = firstAfterSpace(in);
    if (c == EOF || !std::isdigit(c)) return false;
    uint64_t number = 0;
    int digits = 0;
    while (c != EOF && std::isdigit(c)) {
        if (++digits > 9) return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        c = std::fgetc(in.file);
    }
    // The one white-space byte after the header's last number is part of the header.
    if (c != EOF && !std::isspace(c)) std::ungetc(c, in.file);
    *value = static_cast<uint32_t>(number);
    return true;
}

// A plain-PBM digit: white space may or may not separate them.
bool readBit(PnmInput& in, uint8_t* bit) {
    const int c = firstAfterSpace(in);
    if (c != '0' && c != '1') return false;
    *bit = static_cast<uint8_t>(c - '0');
    return true;
}

bool readSample(PnmInput& in, bool plain, uint32_t maxval, uint8_t* sample) {
    uint32_t value = 0;
    if (plain) {
        if (!readNumber(in, &value)) return false;
    } else {
        const int high = std::fgetc(in.file);
        if (high == EOF) return false;
        value = static_cast<uint32_t>(high);
        if (maxval > 255) {
            const int low = std::fgetc(in.file);
            if (low == EOF) return false;
            value = value << 8 | static_cast<uint32_t>(low);
        }
    }
    if (value > maxval) return false;
    *sample = static_cast<uint8_t>((value * 255 + maxval / 2) / maxval);
    return true;
}

bool readRaster(PnmInput& in, int type, uint32_t maxval, HostImage* image) {
    const size_t width = static_cast<size_t>(image->width);
    const size_t height = static_cast<size_t>(image->height);
    uint8_t* p = image->pixels.data();
    if (type == 4) {
        std::vector<uint8_t> packed((width + 7) / 8);
        for (size_t y = 0; y < height; ++y) {
            if (std::fread(packed.data(), 1, packed.size(), in.file) != packed.size()) return false;
            for (size_t x = 0; x < width; ++x) *p++ = static_cast<uint8_t>((packed[x >> 3] >> (7 - (x & 7))) & 1);
        }
        return true;
    }
    if (type == 1) {
        for (size_t i = 0; i < width * height; ++i) {
            if (!readBit(in, p++)) return false;
        }
        return true;
    }
    const bool plain = type <= 3;
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        if (!readSample(in, plain, maxval, p++)) return false;
    }
    return true;
}

}  // namespace

int32_t readPnm(const std::string& path, HostImage* image, std::string* problem) {
    *image = HostImage{};
    PnmInput in;
    in.file = std::fopen(path.c_str(), "rb");
    if (in.file == nullptr) {
        *problem = path + ": " + std::strerror(errno);
        return 0;
    }
    const int p = std::fgetc(in.file);
    const int type = std::fgetc(in.file) - '0';
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxval = 1;
    bool ok = p == 'P' && type >= 1 && type <= 6 && readNumber(in, &width) && readNumber(in, &height);
    const bool bilevel = type == 1 || type == 4;
    if (ok && !bilevel) ok = readNumber(in, &maxval) && maxval >= 1 && maxval <= 65535;
    if (!ok) {
        std::fclose(in.file);
        *problem = path + ": no valid PNM header";
        return 0;
    }
    image->kind = bilevel ? ImageKind::palette : (type == 3 || type == 6) ? ImageKind::rgb : ImageKind::grey;
    if (!imageSizeAllowed(width, height, static_cast<uint32_t>(bytesPerPixel(image->kind)))) {
        std::fclose(in.file);
        *problem = path + ": a size the host cannot hold";
        return 0;
    }
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->pixels.assign(static_cast<size_t>(width) * height * static_cast<size_t>(bytesPerPixel(image->kind)), 0);
    if (bilevel) image->palette = {white, black};
    ok = readRaster(in, type, maxval, image);
    std::fclose(in.file);
    if (!ok) {
        *problem = path + ": truncated, or a sample above its maximum";
        *image = HostImage{};
        return 0;
    }
    return 1;
}

}  // namespace pxhost
