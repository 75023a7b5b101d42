// BMP input: uncompressed Windows bitmaps of 1, 4 and 8 bits (palette images) and 24 and 32 bits
// (blue, green, red, the fourth byte of 32 unused), stored bottom row first or, with a negative
// height, top row first; the resolution from pixels per metre. Run-length and bit-field bitmaps
// are refused by name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image_reader.h"

namespace pxhost {

namespace {

constexpr uint32_t fileHeaderBytes = 14;
constexpr uint32_t noCompression = 0;
constexpr uint32_t bitFields = 3;  // allowed at 32 bits when the masks are the plain ones

uint32_t le16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// An inch is 0.0254 metre, and the 5000 rounds to nearest: 2835 per metre gives 725090 / 10000 =
// 72. The product is taken in 64 bits because it can pass 32, and 0 stays 0, meaning no
// resolution.
uint32_t dotsPerInch(uint32_t perMetre) { return static_cast<uint32_t>((uint64_t{perMetre} * 254 + 5000) / 10000); }

// Closes the file on every way out of readBmp, its many refusals included.
struct BmpFile {
    std::FILE* file = nullptr;
    ~BmpFile() {
        if (file != nullptr) std::fclose(file);
    }
    bool readAt(uint64_t offset, uint8_t* bytes, size_t count) const {
        // Offsets count from the start of the file, so reads may come in any order; a short read
        // counts as a failure.
        return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(bytes, 1, count, file) == count;
    }
};

// Returns the 0 that readBmp reports on failure, so a refusal is a single return statement.
int32_t refuse(const std::string& path, const std::string& why, std::string* problem) {
    *problem = path + ": " + why;
    return 0;
}

// Pixel x of a row of 1, 4 or 8 bits, the first pixel in the high bits.
uint8_t indexAt(const uint8_t* row, uint32_t x, uint32_t bits) {
    if (bits == 8) return row[x];
    if (bits == 4) return static_cast<uint8_t>((x & 1) == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
    // For x = 10 this takes byte 1 and shifts it right by 5, which leaves the third bit from the
    // top.
    return static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
}

}  // namespace

// On a result of 0 the image may already hold a size, a palette and some rows, so callers must go
// by the result.
int32_t readBmp(const std::string& path, HostImage* image, std::string* problem) {
    *image = HostImage{};
    BmpFile in;
    in.file = std::fopen(path.c_str(), "rb");
    if (in.file == nullptr) return refuse(path, std::strerror(errno), problem);
    uint8_t head[fileHeaderBytes + 40] = {};
    if (!in.readAt(0, head, sizeof head)) return refuse(path, "truncated: the BMP header is cut short", problem);
    const uint32_t dataOffset = le32(head + 10);
    const uint8_t* info = head + fileHeaderBytes;
    const uint32_t infoBytes = le32(info);
    // Longer headers begin with the same 40 bytes, so those are accepted and only their common
    // part is used.
    if (infoBytes < 40) return refuse(path, "a BMP file with an OS/2 header, which the host does not read", problem);
    const auto width = static_cast<int32_t>(le32(info + 4));
    const auto storedHeight = static_cast<int32_t>(le32(info + 8));
    const uint32_t bits = le16(info + 14);
    const uint32_t compression = le32(info + 16);
    const bool topDown = storedHeight < 0;
    // Widened before the sign is turned, since the negative of INT32_MIN does not fit 32 bits; the
    // resulting 2147483648 is then refused by imageSizeAllowed.
    const int64_t height = topDown ? -int64_t{storedHeight} : storedHeight;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return refuse(path, "a BMP file of " + std::to_string(bits) + " bits per pixel, which the host does not read", problem);
    }
    if (compression != noCompression && !(compression == bitFields && bits == 32)) {
        return refuse(path, "a compressed BMP file (compression " + std::to_string(compression) + "), which the host does not read",
                      problem);
    }
    const bool indexed = bits <= 8;
    // The signs are tested before the casts to unsigned. The limit applies to the pixels as kept
    // in memory, 1 or 3 bytes each, not to the bytes in the file.
    if (width <= 0 || height <= 0 ||
        !imageSizeAllowed(static_cast<uint32_t>(width), static_cast<uint32_t>(height), indexed ? 1 : 3)) {
        return refuse(path, "a BMP file of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels, which is no size the host reads",
                      problem);
    }
    if (compression == bitFields) {
        uint8_t masks[12];
        // The masks lie at byte 54 in either layout: right after a 40-byte header, or as the next
        // fields of a longer one.
        if (!in.readAt(fileHeaderBytes + 40, masks, sizeof masks)) return refuse(path, "truncated: its colour masks are cut short", problem);
        // These masks describe the same blue, green, red byte order as an uncompressed 32-bit
        // file, so the pixel loop needs no case of its own.
        if (le32(masks) != 0xFF0000 || le32(masks + 4) != 0xFF00 || le32(masks + 8) != 0xFF) {
            return refuse(path, "a BMP file with colour masks other than 8 bits each, which the host does not read", problem);
        }
    }
    image->width = width;
    image->height = static_cast<int32_t>(height);
    image->kind = indexed ? ImageKind::palette : ImageKind::rgb;
    image->xResolution = dotsPerInch(le32(info + 24));
    image->yResolution = dotsPerInch(le32(info + 28));
    if (indexed) {
        const uint32_t stated = le32(info + 32);
        // A count of 0 stands for the full palette, and a count too large for the depth is cut to
        // it: at 4 bits both 0 and 300 give 16 entries. A smaller count is kept, so pixels may
        // hold indices past the palette.
        const uint32_t entries = stated == 0 || stated > (1u << bits) ? 1u << bits : stated;
        std::vector<uint8_t> quads(size_t{entries} * 4);
        if (!in.readAt(fileHeaderBytes + infoBytes, quads.data(), quads.size())) {
            return refuse(path, "truncated: its palette is cut short", problem);
        }
        for (uint32_t i = 0; i < entries; ++i) image->palette.push_back(rgb(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]));
    }
    // Rows in the file are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and
    // 151 / 32 * 4 gives 16 bytes for 15 used.
    const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
    // imageSizeAllowed has bounded the width, so a row's bytes fit a size_t on 32-bit builds too.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    const size_t outBytes = static_cast<size_t>(width) * (indexed ? 1 : 3);
    image->pixels.resize(outBytes * static_cast<size_t>(height));
    for (int64_t r = 0; r < height; ++r) {
        // Rows are found from the header's data offset, so bytes between the palette and the
        // pixels are skipped.
        if (!in.readAt(dataOffset + static_cast<uint64_t>(r) * rowBytes, row.data(), row.size())) {
            return refuse(path, "truncated: row " + std::to_string(r + 1) + " of " + std::to_string(height) + " is cut short",
                          problem);
        }
        // In a bottom-up file of 3 rows, stored row 0 becomes row 2 of the image.
        const int64_t y = topDown ? r : height - 1 - r;
        uint8_t* out = image->pixels.data() + static_cast<size_t>(y) * outBytes;
        for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
            if (indexed) {
                out[x] = indexAt(row.data(), x, bits);
                continue;
            }
            const uint8_t* pixel = row.data() + size_t{x} * (bits / 8);
            out[3 * x] = pixel[2];
            out[3 * x + 1] = pixel[1];
            out[3 * x + 2] = pixel[0];
        }
    }
    return 1;
}

}  // namespace pxhost
