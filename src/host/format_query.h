// The host's format query: tells a TIFF file by its first four bytes.
#pragma once

#include <cstdint>

#include "pxtif/platform.h"

namespace pxhost {

// 1 with *formatCode 3 for TIFF ("II*\0" or "MM\0*") and 0 for anything else; -10 when the file
// cannot be opened.
int32_t PXTIF_CALL queryFileFormat(const char* fileName, int32_t* formatCode);

}  // namespace pxhost
