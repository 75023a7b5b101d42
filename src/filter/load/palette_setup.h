// The host bitmap's palette: the page's colour map, a grey or black-and-white ramp made up from
// PhotometricInterpretation, or nothing for colour pages.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"
#include "pxtif/filter.h"

namespace pxtif {

// Fills bitmap->palette and its flags from the page. A colour map of more than 256 colours gives
// its first 256. Sets directory->paletteColors for a made-up ramp. pxOk on success; for a colour
// map: pxSeekFailed when its offset cannot be sought, pxNoMemory without memory for it,
// pxShortRead when the file does not hold it whole.
int32_t setUpPalette(int32_t handle, char byteOrder, TiffDirectory* directory, HostBitmap* bitmap);

}  // namespace pxtif
