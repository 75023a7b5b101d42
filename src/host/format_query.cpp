/*
 * Tells a classic TIFF file of either byte order by its signature; a file shorter than four bytes
 * gets code 0 rather than an error.
 */
#include "host/format_query.h"

#include <cstdio>
#include <cstring>

#include "pxtif/filter.h"

namespace pxhost {

int32_t PXTIF_CALL queryFileFormat(const char* fileName, int32_t* formatCode) {
    // On this result, as on a failed open, *formatCode is left unwritten.
    if (fileName == nullptr || formatCode == nullptr) return pxCannotOpen;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return pxCannotOpen;
    unsigned char magic[4] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    const bool little = got == 4 && std::memcmp(magic, "II\x2A\x00", 4) == 0;
    const bool big = got == 4 && std::memcmp(magic, "MM\x00\x2A", 4) == 0;
    *formatCode = little || big ? tiffFormatCode : 0;
    return 1;
}

}  // namespace pxhost
