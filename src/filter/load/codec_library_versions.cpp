/*
 * Probes each linked codec library by calling it: zlib, zstd, lzma and webp report a version,
 * while libdeflate and libjpeg are judged by whether a decompressor can be made and freed again. A
 * failed probe leaves false in the returned record and does not stop the others.
 */
#include "load/codec_library_versions.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <webp/decode.h>
#include <zlib.h>
#include <zstd.h>

namespace pxtif {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
};

// libjpeg's default error exit ends the process; here it ends the probe.
[[noreturn]] void leaveProbe(j_common_ptr info) {
    std::longjmp(static_cast<JpegErrors*>(info->client_data)->exit, 1);
}

// The library refuses a caller built for another JPEG_LIB_VERSION or record size.
bool jpegDecompressorMade() {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveProbe;
    // Set before creation because the error exit finds its jump buffer through client_data;
    // jpeg_create_decompress keeps this field and err when it clears the record.
    info.client_data = &errors;
    if (setjmp(errors.exit) != 0) {
        // Creation may have failed before the memory manager existed; the zeroed record then gives
        // destroy nothing to free.
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool deflateDecompressorMade() {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) return false;
    libdeflate_free_decompressor(decompressor);
    return true;
}

}  // namespace

CodecLibraryVersions codecLibraryVersions() {
    CodecLibraryVersions versions;
    versions.zlib = zlibVersion();
    versions.deflate = deflateDecompressorMade();
    versions.jpeg = jpegDecompressorMade();
    versions.zstd = ZSTD_versionNumber();
    versions.lzma = lzma_version_number();
    versions.webp = WebPGetDecoderVersion();
    return versions;
}

}  // namespace pxtif
