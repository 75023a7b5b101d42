// The host side of a save: the source bitmap that describes an image to the filter, and the three
// callbacks through which the filter obtains its rows at the depth it stores, one row at a time:
// 1 bit by a 50 % luminance threshold (a black-and-white palette image keeps its own two entries),
// 4 and 8 bits through a palette (the image's own colours when they fit, a grey ramp for grey
// images, a median-cut palette for colour), 16 bits as 5-5-5 words low byte first, 24 bits R, G, B.
#pragma once

#include <cstdint>

#include "host/host_image.h"
#include "pxtif/filter.h"

namespace pxhost {

// Results of the callbacks besides the filter's own codes.
constexpr int32_t badRowRequest = -100;  // a row outside the image, or a call out of order

struct RowConversion;

// userData of the SaveBlock is the address of this record.
struct SaveSource {
    const HostImage* image = nullptr;
    HostBitmap bitmap{};                // the source bitmap of the SaveBlock
    RowConversion* active = nullptr;    // between prepareCallback and releaseCallback
};

// Describes the image: its size, 8 bits (grey and palette images) or 24 bits (RGB), its palette,
// top row first, and the resolution in dots per inch.
void describeSource(SaveSource& source, const HostImage& image, uint32_t xResolution, uint32_t yResolution);

int32_t PXTIF_CALL prepareSaveRows(HostBitmap* source, HostBitmap** workBitmap, int32_t bitsPerPixel, uint32_t* flags,
                        uint8_t** rowBuffer, int32_t one, uintptr_t userData, uintptr_t userData2,
                        uintptr_t* releaseToken);
int32_t PXTIF_CALL getSaveRow(HostBitmap* source, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex,
                   int32_t rowCount, uint32_t flags, uintptr_t userData, uintptr_t userData2);
int32_t PXTIF_CALL releaseSaveRows(HostBitmap* source, HostBitmap** workBitmap, uint32_t* flags, uint8_t** rowBuffer,
                        uintptr_t* releaseToken);

}  // namespace pxhost
