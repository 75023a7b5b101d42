// Running the LZW codec on byte vectors for tests: the encoder writes into a temporary file, the
// decoder streams a code stream from one, and hand-made code streams are packed in either bit order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/stream_context.h"
#include "lzw/lzw_decoder.h"
#include "lzw/lzw_encoder.h"
#include "pxtif/kernel.h"
#include "support/file_span_feeder.h"
#include "support/tiff_builder.h"

namespace lzwtest {

using namespace pxtif;

using testsupport::Bytes;

struct Code {
    uint32_t value;
    uint32_t width;
};

// Packs codes most significant bit first, or from the least significant bit up.
inline Bytes packCodes(const std::vector<Code>& codes, bool lsbFirst = false) {
    Bytes out;
    uint64_t bits = 0;
    uint32_t count = 0;
    for (const Code& c : codes) {
        if (lsbFirst) {
            bits |= uint64_t{c.value} << count;
            count += c.width;
            while (count >= 8) {
                out.push_back(uint8_t(bits));
                bits >>= 8;
                count -= 8;
            }
        } else {
            bits = bits << c.width | c.value;
            count += c.width;
            while (count >= 8) {
                out.push_back(uint8_t(bits >> (count - 8)));
                count -= 8;
            }
        }
    }
    if (count > 0) out.push_back(lsbFirst ? uint8_t(bits) : uint8_t(bits << (8 - count)));
    return out;
}

// Nine-bit codes, enough for streams that define fewer than 253 entries.
inline Bytes packNineBit(const std::vector<uint32_t>& codes, bool lsbFirst = false) {
    std::vector<Code> withWidths;
    for (uint32_t v : codes) withWidths.push_back({v, 9});
    return packCodes(withWidths, lsbFirst);
}

// Codes that give every byte as its own literal after an opening clear code (valid LZW: the decoder
// defines an entry per code all the same). The width grows when the entry count passes 2^w - 2
// (most significant bit first) or 2^w - 1 (least significant bit first), up to 13 bits in both;
// width is left at the width of the code that would come next.
inline std::vector<Code> literalCodes(const Bytes& data, bool lsbFirst, uint32_t* width) {
    std::vector<Code> codes{{256, 9}};
    uint32_t w = 9;
    uint32_t nextCode = 258;
    for (size_t i = 0; i < data.size(); ++i) {
        codes.push_back({data[i], w});
        if (i > 0 && nextCode < 8191) {
            ++nextCode;
            if (nextCode > (1u << w) - (lsbFirst ? 1u : 2u) && w < 13u) ++w;
        }
    }
    *width = w;
    return codes;
}

inline Bytes literalStream(const Bytes& data, bool lsbFirst = false) {
    uint32_t width = 9;
    std::vector<Code> codes = literalCodes(data, lsbFirst, &width);
    codes.push_back({257, width});
    return packCodes(codes, lsbFirst);
}

// Codes data with our encoder through a buffer of bufferSize bytes, in pieces of pieceSize bytes.
inline Bytes encodeWithOurs(const Bytes& data, int32_t bufferSize = lzwEncodeBufferSize, size_t pieceSize = 0,
                            int32_t* result = nullptr) {
    const std::string path = testsupport::tempDirectory() + "/lzw-encoded.bin";
    const int32_t handle = krnOpen(path.c_str(), krnOpenForCreating, krnModeWrite | krnModeRead);
    EXPECT_GE(handle, 0);
    std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = buffer.data();
    lzwBytes.codeBufferLength = uint32_t(bufferSize);
    ThreadStreamContext* context = currentStreamContext();
    context->fileHandle = handle;
    LzwEncoder* encoder = nullptr;
    int32_t r = lzwEncodeInit(&lzwBytes, &encoder);
    const size_t piece = pieceSize == 0 ? (data.empty() ? 1 : data.size()) : pieceSize;
    for (size_t at = 0; r == 1 && at < data.size(); at += piece) {
        const size_t n = std::min(piece, data.size() - at);
        r = lzwEncode(&lzwBytes, data.data() + at, int32_t(n), encoder);
    }
    if (r == 1) r = lzwEncodeFinish(&lzwBytes, encoder);
    krnFree(encoder);
    krnClose(handle);
    if (result != nullptr) {
        *result = r;
    } else {
        EXPECT_EQ(r, 1);
    }
    return testsupport::readFileBytes(path);
}

struct DecodeOptions {
    int32_t bufferSize = 61440;  // the streaming buffer; the strip's first bytes are loaded into it
    size_t pieceSize = 0;        // bytes per lzwDecode call; 0: all at once
    bool boundStrip = true;      // tell the decoder where the strip ends
};

// Streams a code stream from a temporary file through our decoder and returns outputSize bytes.
inline Bytes decodeWithOurs(const Bytes& stream, size_t outputSize, DecodeOptions options = {}) {
    const std::string path = testsupport::writeTempFile("lzw-stream.bin", stream);
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    EXPECT_GE(handle, 0);
    std::vector<uint8_t> buffer(static_cast<size_t>(options.bufferSize));
    const int32_t loaded = krnRead(handle, buffer.data(), options.bufferSize);
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = buffer.data();
    lzwBytes.codeBytes = lzwBytes.codeBufferLength = uint32_t(std::max(loaded, 0));
    ThreadStreamContext* context = currentStreamContext();
    context->fileHandle = handle;
    context->buffer = buffer.data();
    context->bufferSize = options.bufferSize;
    testsupport::FileSpanFeeder feeder{handle, buffer.data(), options.bufferSize};
    LzwDecoder* decoder = nullptr;
    const uint32_t left = options.boundStrip ? uint32_t(stream.size() - lzwBytes.codeBytes) : lzwUnboundedStrip;
    EXPECT_EQ(lzwDecodeInit(&lzwBytes, &decoder, left, -1, feeder.feed()), 1);
    Bytes out(outputSize, 0xCD);
    const size_t piece = options.pieceSize == 0 ? std::max<size_t>(outputSize, 1) : options.pieceSize;
    for (size_t at = 0; at < outputSize; at += piece) {
        const size_t n = std::min(piece, outputSize - at);
        EXPECT_EQ(lzwDecode(&lzwBytes, out.data() + at, int32_t(n), decoder), 1);
    }
    krnFree(decoder);
    krnClose(handle);
    return out;
}

// Decodes a stream held wholly in memory (no file, no refill) from a buffer of exactly its size.
inline Bytes decodeInMemory(const Bytes& stream, size_t outputSize) {
    std::vector<uint8_t> exact(stream.begin(), stream.end());
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = exact.empty() ? nullptr : exact.data();
    lzwBytes.codeBytes = lzwBytes.codeBufferLength = uint32_t(exact.size());
    LzwDecoder* decoder = nullptr;
    EXPECT_EQ(lzwDecodeInit(&lzwBytes, &decoder, 0), 1);
    Bytes out(outputSize, 0xCD);
    if (outputSize > 0) {
        EXPECT_EQ(lzwDecode(&lzwBytes, out.data(), int32_t(outputSize), decoder), 1);
    }
    krnFree(decoder);
    return out;
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic pseudo-random bytes drawn from an alphabet of the given size.
inline Bytes randomBytes(size_t count, uint32_t alphabet = 256, uint32_t seed = 12345, uint8_t base = 0) {
    Bytes out(count);
    uint32_t state = seed;
    for (uint8_t& b : out) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(base + (state >> 16) % alphabet);
    }
    return out;
}

}  // namespace lzwtest
