#include "page_array.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "page_load.h"
#include "page_orientation.h"
#include "stored_page.h"
#include "tiff_probe.h"
#include "pxtif/filter.h"

namespace pxpython {

namespace {

constexpr uint32_t photometricSeparated = 5;

uint8_t widen5(uint32_t value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }

// The state of one load, handed to the row callback as its userData.
struct Receiver {
    const std::string* path = nullptr;
    int32_t pageNumber = 1;
    const LoadRequest* request = nullptr;
    uint32_t orientation = 1;
    PageArray* array = nullptr;
    bool ready = false;
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    int32_t bits = 0;
    size_t rowBytes = 0;
    int32_t received = 0;
    uint8_t colour[256][3] = {};   // what each palette index shows as, in the array's channels
    bool identity = false;         // 8-bit indices that are their own grey level
    bool fourthByteDropped = false;  // 32-bit pixels shown as RGB
    uint64_t eightPixels[256] = {};  // a 1-bit grey byte as eight grey bytes
    std::vector<uint8_t> shownRow;  // one converted row, when it cannot go straight into place
    std::vector<uint8_t> storedRow; // one stored row, when the filter hands over less than a row
};

bool paletteIsGrey(const HostBitmap& bitmap, int32_t entries) {
    for (int32_t i = 0; i < entries; ++i) {
        const PxRgbQuad& e = bitmap.palette[i];
        if (e.rgbRed != e.rgbGreen || e.rgbRed != e.rgbBlue) return false;
    }
    return true;
}

// The array's form and memory, once the bitmap's geometry and palette are set.
int32_t prepare(Receiver& in, const HostBitmap& bitmap) {
    in.ready = true;
    PageArray& array = *in.array;
    in.storedWidth = std::max(bitmap.width, 0);
    in.storedHeight = std::max(bitmap.height, 0);
    in.bits = bitmap.bitsPerPixel;
    array.bitsPerPixel = in.bits;
    in.rowBytes = (static_cast<size_t>(in.storedWidth) * static_cast<size_t>(std::max(in.bits, 0)) + 7) / 8;
    switch (in.bits) {
        case 1:
        case 4:
        case 8: {
            const int32_t entries = 1 << in.bits;
            if (in.request->indices) {
                array.form = PixelForm::indices;
                array.paletteEntries = entries;
                for (int32_t i = 0; i < entries; ++i) {
                    array.palette[i][0] = bitmap.palette[i].rgbRed;
                    array.palette[i][1] = bitmap.palette[i].rgbGreen;
                    array.palette[i][2] = bitmap.palette[i].rgbBlue;
                    in.colour[i][0] = static_cast<uint8_t>(i);
                }
                in.identity = in.bits == 8;
            } else {
                array.form = paletteIsGrey(bitmap, entries) ? PixelForm::grey : PixelForm::rgb;
                in.identity = in.bits == 8 && array.form == PixelForm::grey;
                for (int32_t i = 0; i < entries; ++i) {
                    const PxRgbQuad& e = bitmap.palette[i];
                    in.colour[i][0] = e.rgbRed;
                    in.colour[i][1] = e.rgbGreen;
                    in.colour[i][2] = e.rgbBlue;
                    in.identity = in.identity && e.rgbRed == i;
                }
            }
            array.channels = array.form == PixelForm::rgb ? 3 : 1;
            if (in.bits == 1 && array.channels == 1) {
                for (uint32_t byte = 0; byte < 256; ++byte) {
                    uint8_t eight[8];
                    for (int bit = 0; bit < 8; ++bit) eight[bit] = in.colour[(byte >> (7 - bit)) & 1u][0];
                    std::memcpy(&in.eightPixels[byte], eight, 8);
                }
            }
            break;
        }
        case 16:
        case 24:
            if (in.request->indices) return pageWithoutPalette;
            array.form = PixelForm::rgb;
            array.channels = 3;
            break;
        case 32:
            if (in.request->indices) return pageWithoutPalette;
            // CMYK pages come as RGB with a fourth byte that is no alpha.
            in.fourthByteDropped = pxhost::probeTiff(*in.path, in.pageNumber).photometric == photometricSeparated;
            array.form = in.fourthByteDropped ? PixelForm::rgb : PixelForm::rgba;
            array.channels = in.fourthByteDropped ? 3 : 4;
            break;
        default:
            return pxUnsupportedDepth;
    }
    const bool transposed = in.orientation >= 5;
    array.width = transposed ? in.storedHeight : in.storedWidth;
    array.height = transposed ? in.storedWidth : in.storedHeight;
    const int64_t bytes = int64_t{array.width} * array.height * array.channels;
    if (bytes > pxhost::maxPageBytes) return pxhost::pageTooLarge;
    array.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(bytes, 1))]);
    if (!array.pixels) return pxNoMemory;
    in.shownRow.resize(static_cast<size_t>(in.storedWidth) * static_cast<size_t>(array.channels));
    in.storedRow.assign(in.rowBytes, 0);
    return 1;
}

// One stored row in the array's channels.
void convertRow(const Receiver& in, const uint8_t* stored, uint8_t* out) {
    const size_t width = static_cast<size_t>(in.storedWidth);
    const size_t channels = static_cast<size_t>(in.array->channels);
    switch (in.bits) {
        case 1:
            if (channels == 1) {
                for (size_t x = 0; x + 8 <= width; x += 8) std::memcpy(out + x, &in.eightPixels[stored[x / 8]], 8);
                for (size_t x = width & ~size_t{7}; x < width; ++x) out[x] = in.colour[(stored[x / 8] >> (7 - x % 8)) & 1u][0];
            } else {
                for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in.colour[(stored[x / 8] >> (7 - x % 8)) & 1u], 3);
            }
            break;
        case 4:
            for (size_t x = 0; x < width; ++x) {
                const uint32_t index = x % 2 == 0 ? stored[x / 2] >> 4 : stored[x / 2] & 0x0Fu;
                std::memcpy(out + channels * x, in.colour[index], channels);
            }
            break;
        case 8:
            if (in.identity) {
                std::memcpy(out, stored, width);
            } else if (channels == 1) {
                for (size_t x = 0; x < width; ++x) out[x] = in.colour[stored[x]][0];
            } else {
                for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in.colour[stored[x]], 3);
            }
            break;
        case 16:
            // 5-5-5 words, low byte first: bits 10-14 red, 5-9 green, 0-4 blue.
            for (size_t x = 0; x < width; ++x) {
                const uint32_t word = stored[2 * x] | uint32_t{stored[2 * x + 1]} << 8;
                out[3 * x] = widen5((word >> 10) & 31);
                out[3 * x + 1] = widen5((word >> 5) & 31);
                out[3 * x + 2] = widen5(word & 31);
            }
            break;
        default:
            if (in.fourthByteDropped) {
                for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, stored + 4 * x, 3);
            } else {
                std::memcpy(out, stored, width * channels);
            }
            break;
    }
}

// Converts stored row r and puts it where it is seen.
void placeRow(Receiver& in, const uint8_t* stored, int32_t r) {
    PageArray& array = *in.array;
    const size_t channels = static_cast<size_t>(array.channels);
    const size_t shownRowBytes = static_cast<size_t>(array.width) * channels;
    const int32_t w = in.storedWidth;
    const int32_t h = in.storedHeight;
    const uint32_t o = in.orientation;
    if (o <= 4) {
        const int32_t y = (o == 3 || o == 4) ? h - 1 - r : r;
        uint8_t* target = array.pixels.get() + static_cast<size_t>(y) * shownRowBytes;
        if (o == 1 || o == 4) {
            convertRow(in, stored, target);
            return;
        }
        // 2 and 3: mirrored left to right.
        convertRow(in, stored, in.shownRow.data());
        for (int32_t c = 0; c < w; ++c) {
            std::memcpy(target + static_cast<size_t>(w - 1 - c) * channels, in.shownRow.data() + static_cast<size_t>(c) * channels,
                        channels);
        }
        return;
    }
    // 5 to 8: the stored row is a column of the picture.
    convertRow(in, stored, in.shownRow.data());
    const int32_t x = (o == 5 || o == 8) ? r : h - 1 - r;
    const bool downwards = o == 5 || o == 6;
    for (int32_t c = 0; c < w; ++c) {
        const int32_t y = downwards ? c : w - 1 - c;
        std::memcpy(array.pixels.get() + static_cast<size_t>(y) * shownRowBytes + static_cast<size_t>(x) * channels,
                    in.shownRow.data() + static_cast<size_t>(c) * channels, channels);
    }
}

int32_t PXTIF_CALL receiveRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    Receiver& in = *reinterpret_cast<Receiver*>(userData);
    if (!in.ready) {
        const int32_t prepared = prepare(in, *bitmap);
        if (prepared != 1) return prepared;
    }
    if (rows == nullptr || rowCount <= 0) return 1;
    // A band's rows lie bytesPerLine apart; a single row is just the decoded row. No more than
    // one stored row is taken from each, and rows past the page are dropped.
    const int32_t stride = std::max(bitmap->bytesPerLine, 0);
    size_t taken = in.rowBytes;
    if (rowCount > 1 || stride > 0) taken = std::min(taken, static_cast<size_t>(stride));
    const int32_t take = std::min(rowCount, in.storedHeight - in.received);
    for (int32_t r = 0; r < take; ++r) {
        const uint8_t* row = rows + static_cast<size_t>(r) * static_cast<size_t>(stride);
        if (taken < in.rowBytes) {
            std::memcpy(in.storedRow.data(), row, taken);
            row = in.storedRow.data();
        }
        placeRow(in, row, in.received++);
    }
    return 1;
}

}  // namespace

int32_t loadPageArray(const std::string& path, int32_t pageNumber, const LoadRequest& request, PageArray* array) {
    *array = PageArray{};
    Receiver in;
    in.path = &path;
    in.pageNumber = pageNumber;
    in.request = &request;
    in.array = array;
    // One walk to the page tells the depth to ask for (a 12-bit page as 8) and its Orientation; a
    // page that cannot be described is asked for at 8 bits, and the load says why it fails.
    pxtif::StoredPage stored{};
    const bool known = pxtif::describeStoredPage(path.c_str(), pageNumber, &stored) == 1;
    if (request.oriented && known) {
        in.orientation = stored.orientation;
        if (in.orientation < 1 || in.orientation > 8) in.orientation = 1;
    }
    HostBitmap bitmap{};
    bitmap.bitsPerPixel = !known ? 8 : stored.bitsPerPixel == 12 ? 8 : stored.bitsPerPixel;
    LoadBlock load{};
    load.fileName = path.c_str();
    load.bitmap = &bitmap;
    load.rowCallback = receiveRows;
    load.userData = reinterpret_cast<uintptr_t>(&in);
    load.pageNumber = pageNumber;
    int32_t result = fltLoad(&load);
    if (result == 1 && !in.ready) result = prepare(in, bitmap);
    if (result != 1) {
        *array = PageArray{};
        return result;
    }
    // Rows the page's data does not reach are its zero bytes, as the reference host shows them.
    std::fill(in.storedRow.begin(), in.storedRow.end(), uint8_t{0});
    while (in.received < in.storedHeight) placeRow(in, in.storedRow.data(), in.received++);
    return 1;
}

}  // namespace pxpython
