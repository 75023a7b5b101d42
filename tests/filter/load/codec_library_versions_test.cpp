// The codec libraries the filter links answer as the headers it was compiled with say they should.
#include "load/codec_library_versions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <jpeglib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace pxtif {
namespace {

TEST(CodecLibraries, VersionsMatchTheHeaders) {
    const CodecLibraryVersions versions = codecLibraryVersions();
    ASSERT_NE(versions.zlib, nullptr);
    EXPECT_EQ(std::string(versions.zlib), ZLIB_VERSION);
    EXPECT_EQ(versions.zstd, static_cast<uint32_t>(ZSTD_VERSION_NUMBER));
    EXPECT_EQ(versions.lzma, static_cast<uint32_t>(LZMA_VERSION));
    EXPECT_EQ(JPEG_LIB_VERSION, 62) << "the 6.2 API, as Debian's libjpeg62-turbo";
    EXPECT_TRUE(versions.jpeg) << "libjpeg refused a decompressor made with our header";
    EXPECT_TRUE(versions.deflate);
    // The decoding calls the readers make (into a caller's buffer, incremental) are those of 1.x.
    EXPECT_EQ(versions.webp >> 16, 1) << std::hex << versions.webp;
}

}  // namespace
}  // namespace pxtif
