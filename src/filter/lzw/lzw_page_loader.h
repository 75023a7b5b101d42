// Loading of LZW pages (compression 5), with the horizontal predictor undone.
#pragma once

#include <cstdint>

#include "filter/tiff/tiff_directory.h"
#include "pxtif/filter.h"

int32_t lzwLoadPage(int32_t fileHandle, HostBitmap* bitmap, RowCallback rowCallback, TiffDirectory* directory,
                    int32_t rowBytes, int32_t maxStripBytes, uintptr_t userData);
