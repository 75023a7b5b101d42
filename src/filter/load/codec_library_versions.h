// What the codec libraries linked into the filter say of themselves at run time: a build that took
// one library's header and another's archive (an amd64 header for an i386 library, a Windows prefix
// of another version) answers otherwise than its headers.
#pragma once

#include <cstdint>

namespace pxtif {

struct CodecLibraryVersions {
    const char* zlib = nullptr;  // zlibVersion()
    bool deflate = false;        // libdeflate made a decompressor
    bool jpeg = false;           // libjpeg made a decompressor for our JPEG_LIB_VERSION and record size
    uint32_t zstd = 0;           // ZSTD_versionNumber(): major * 10000 + minor * 100 + release
    uint32_t lzma = 0;           // lzma_version_number(): as LZMA_VERSION
    int32_t webp = 0;            // WebPGetDecoderVersion(): major << 16 | minor << 8 | revision
};

CodecLibraryVersions codecLibraryVersions();

}  // namespace pxtif
