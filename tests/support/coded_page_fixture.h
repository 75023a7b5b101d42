// Pages of a byte-stream codec (Deflate, Zstandard, LZMA) for the coded-strip reader's tests: rows
// cut into strips or tiles (or planes) as the LZW fixture cuts them, each coded by the codec's own
// library, and the reader run with the test host.
#pragma once

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <functional>
#include <string>
#include <vector>

#include "load/coded_strip_reader.h"
#include "load/deflate_reader.h"
#include "load/lzma_reader.h"
#include "load/zstd_reader.h"
#include "support/lzw_page_fixture.h"

namespace codedpage {

using lzwtest::Bytes;

struct Codec {
    const char* name;
    int32_t compression;
    const pxtif::StreamCodec* reader;
    std::function<Bytes(const Bytes&)> encode;
};

inline Bytes deflated(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes coded(size);
    compress2(coded.data(), &size, raw.data(), uLong(raw.size()), 6);
    coded.resize(size);
    return coded;
}

inline Bytes zstdCoded(const Bytes& raw) {
    Bytes coded(ZSTD_compressBound(raw.size()));
    coded.resize(ZSTD_compress(coded.data(), coded.size(), raw.data(), raw.size(), 3));
    return coded;
}

inline Bytes xzCoded(const Bytes& raw) {
    Bytes coded(lzma_stream_buffer_bound(raw.size()));
    size_t size = 0;
    lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, raw.data(), raw.size(), coded.data(), &size, coded.size());
    coded.resize(size);
    return coded;
}

inline std::vector<Codec> codecs() {
    return {{"Deflate", 8, &pxtif::deflateStreamCodec, deflated},
            {"Zstandard", 50000, &pxtif::zstdStreamCodec, zstdCoded},
            {"LZMA", 34925, &pxtif::lzmaStreamCodec, xzCoded}};
}

inline lzwtest::StoredPage storeChunks(const Codec& codec, const lzwtest::Geometry& g, const std::vector<Bytes>& chunks,
                                       const std::string& name) {
    return lzwtest::storeChunks(g, chunks, name, codec.encode, codec.compression);
}

// Loads the stored page through the codec's reader into a bitmap of the page's geometry.
inline testhost::Loaded loadStored(const Codec& codec, lzwtest::StoredPage& page) {
    testhost::Loaded out;
    testhost::BitmapSetup setup;
    setup.bits = page.directory.bitsPerPixel;
    setup.width = page.directory.width;
    setup.height = page.directory.height;
    out.bitmap = testhost::hostBitmap(setup);
    const int32_t handle = krnOpen(page.path.c_str(), krnOpenForReading, krnModeRead);
    EXPECT_GE(handle, 0);
    pxtif::PageLoad record;
    record.handle = handle;
    record.bitmap = &out.bitmap;
    record.rowCallback = testhost::collectRows;
    record.userData = reinterpret_cast<uintptr_t>(&out.image);
    record.directory = page.bound();
    record.rowBytes = page.rowBytes;
    record.maxStripBytes = page.maxStripBytes;
    completePageRecord(&record);
    out.result = pxtif::readCodedStripPage(record, *codec.reader);
    krnClose(handle);
    return out;
}

}  // namespace codedpage
