// Decoding of one image file directory into a TiffDirectory.
#pragma once

#include <cstdint>

#include "tiff/directory_reader.h"
#include "tiff/tiff_cursor.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

// Decodes the directory named by cursor; the file position must be on its first entry, as
// readHeader and nextDirectory leave it. fullMode 0 reads only what describes the image as a whole
// and never allocates tables; any other value also reads what decoding the pixels needs, strip
// tables included, which then belong to the caller (release them with releaseStripTables). Expects
// directory->fileSize to hold the file's size. true on success, with the position on the directory's
// link; false on failure, with both tables null and nothing of the decoding left allocated.
bool decodeDirectory(int32_t handle, const TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode);

// The same decoding through reader, which reads every span at its own offset: the file position
// is left wherever the reader left it.
bool decodeDirectory(DirectoryReader& reader, const TiffCursor& cursor, TiffDirectory* directory, int32_t fullMode);

}  // namespace pxtif
