#include "load/palette_setup.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "checked_math.h"
#include "kernel_guards.h"
#include "load/row_form.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

constexpr int32_t paletteEntries = 256;

// Reads count 16-bit values at offset into values (the file position moves).
bool readMapValues(int32_t handle, int64_t offset, int32_t count, uint8_t* values) {
    int32_t position = 0;
    if (!pxcommon::checkedNarrow(offset, &position) || krnSeek(handle, position, 0) != position) return false;
    return krnRead(handle, values, 2 * count) == 2 * count;
}

int32_t takeColourMap(int32_t handle, char byteOrder, const TiffDirectory& directory, HostBitmap* bitmap) {
    int32_t offset = 0;
    if (!pxcommon::checkedNarrow(directory.colorMapOffset, &offset) || krnSeek(handle, offset, 0) != offset) return pxSeekFailed;
    const int64_t entries = directory.colorMapEntries;
    const int32_t colours = directory.paletteColors;
    // A map the file cannot hold whole is a short read, whatever its size; only then is it read.
    if (entries < 0 || colours <= 0 || !pxcommon::spanInFile(offset, 2 * entries, directory.fileSize)) return pxShortRead;
    const int32_t used = std::min(colours, paletteEntries);
    // Up to 256 colours the map is read whole, as stored. A larger map is read as the first 256
    // values of each of its three components, so that memory does not follow the file's count.
    const bool whole = entries <= 3 * paletteEntries;
    const int32_t held = whole ? static_cast<int32_t>(entries) : 3 * paletteEntries;
    pxcommon::KrnBlock block(2 * held);
    if (!block) return pxNoMemory;
    uint8_t* bytes = block.get();
    int32_t stride = colours;  // values from one component to the next in the block
    if (whole) {
        if (krnRead(handle, bytes, 2 * held) != 2 * held) return pxShortRead;
    } else {
        stride = paletteEntries;
        for (int32_t k = 0; k < 3; ++k) {
            if (!readMapValues(handle, offset + int64_t{2} * k * colours, paletteEntries, bytes + 2 * k * paletteEntries))
                return pxShortRead;
        }
    }
    bool anyHigh = false;
    for (int32_t i = 0; i < held; ++i) anyHigh = anyHigh || pxcommon::readU16(bytes + 2 * i, byteOrder) > 255;
    auto component = [&](int32_t index) {
        const uint16_t value = pxcommon::readU16(bytes + 2 * index, byteOrder);
        return static_cast<uint8_t>(anyHigh ? value >> 8 : value & 0xFF);
    };
    std::memset(bitmap->palette, 0, sizeof bitmap->palette);
    for (int32_t j = 0; j < used; ++j) {
        bitmap->palette[j].rgbRed = component(j);
        bitmap->palette[j].rgbGreen = component(stride + j);
        bitmap->palette[j].rgbBlue = component(2 * stride + j);
    }
    return pxOk;
}

void greyPalette(TiffDirectory* directory, HostBitmap* bitmap) {
    const bool blackIsZero = directory->photometric == photometric::blackIsZero;
    PxRgbQuad* palette = bitmap->palette;
    auto grey = [&](int32_t j, int32_t level) {
        const auto g = static_cast<uint8_t>(level);
        palette[j] = PxRgbQuad{g, g, g, 0};
    };
    if (directory->rowForm == rowFormWidened2) {
        // 2-bit grey delivered as 4-bit indices 0 to 3: the four levels as other readers show them.
        directory->paletteColors = 4;
        for (int32_t j = 0; j < 4; ++j) grey(j, blackIsZero ? 85 * j : 255 - 85 * j);
        return;
    }
    switch (directory->bitsPerPixel) {
        case 1:
            directory->paletteColors = 2;
            for (PxRgbQuad& entry : bitmap->palette) entry.rgbReserved = 0;
            grey(0, blackIsZero ? 0 : 255);
            grey(1, blackIsZero ? 255 : 0);
            break;
        case 4:
            directory->paletteColors = 16;
            for (int32_t j = 0; j < 16; ++j) grey(j, blackIsZero ? 8 + 16 * j : 247 - 16 * j);
            break;
        case 8:
            directory->paletteColors = paletteEntries;
            for (int32_t j = 0; j < paletteEntries; ++j) grey(j, blackIsZero ? j : 255 - j);
            break;
        default: break;  // deeper pages carry their colours in the pixels
    }
}

}  // namespace

int32_t setUpPalette(int32_t handle, char byteOrder, TiffDirectory* directory, HostBitmap* bitmap) {
    if (directory->colorMapEntries != 0) {
        bitmap->flags |= paletteValid;
        return takeColourMap(handle, byteOrder, *directory, bitmap);
    }
    if (directory->photometric <= 1) {
        bitmap->flags |= paletteValid;
        greyPalette(directory, bitmap);
        if (directory->bitsPerPixel <= 8) bitmap->flags |= greyRamp;
    }
    return pxOk;
}

}  // namespace pxtif
