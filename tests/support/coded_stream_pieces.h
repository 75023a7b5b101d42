// Stream decoders' test helpers: photograph-like sample rows, and a decode in requests of any size.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "load/coded_input.h"
#include "load/coded_stream_state.h"
#include "pxtif/filter.h"

namespace codedtest {

using Bytes = std::vector<uint8_t>;

// Rows of a small photograph-like page: smooth ramps and a little noise, so that the codecs make
// literals, matches and several blocks of it.
inline Bytes samplePixels(size_t size) {
    Bytes pixels(size);
    uint32_t noise = 12345;
    for (size_t i = 0; i < size; ++i) {
        noise = noise * 1103515245u + 12345u;
        pixels[i] = static_cast<uint8_t>((i % 251) / 3 + ((noise >> 16) & 7) + (i / 4096) * 9);
    }
    return pixels;
}

// Decodes input through the decoder in requests of pieceBytes, up to wanted bytes or the first
// request that comes short; *state is the decoder's last state.
template <typename Codec>
Bytes decodeInPieces(const pxtif::CodedInput& input, size_t wanted, int32_t pieceBytes, pxtif::CodedStreamState* state) {
    typename Codec::Decoder decoder;
    Bytes out;
    EXPECT_EQ(Codec::init(&decoder, input), pxOk);
    Bytes piece(static_cast<size_t>(pieceBytes));
    while (out.size() < wanted) {
        const int32_t asked = static_cast<int32_t>(std::min<size_t>(piece.size(), wanted - out.size()));
        const int32_t got = Codec::decode(&decoder, piece.data(), asked);
        EXPECT_GE(got, 0);
        out.insert(out.end(), piece.begin(), piece.begin() + got);
        if (got < asked) break;
    }
    *state = decoder.state;
    Codec::end(&decoder);
    return out;
}

}  // namespace codedtest
