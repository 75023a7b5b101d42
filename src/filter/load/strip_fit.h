// Makes a page's strip tables safe to read before any reader touches them. StripOffsets and
// StripByteCounts come from separate entries whose counts may disagree with each other and with
// stripCount, and their values may point anywhere.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"

namespace pxtif {

// Keeps the leading strips that both tables hold with a non-zero offset and count, ends both
// tables after them with a 0 entry and sets stripCount to their number (0 when a table is
// missing). Cuts every count to the bytes the file has from its offset (0 for an offset at or past
// the end). *maxStripBytes receives the largest count that remains.
void fitStripTables(TiffDirectory* directory, int32_t fileSize, int32_t* maxStripBytes);

}  // namespace pxtif
