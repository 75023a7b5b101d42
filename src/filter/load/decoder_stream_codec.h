// The stream codec of a decoder that keeps its state in one record with a `state` field (the
// Zstandard and LZMA decoders): set-up, decode and release, as the coded-strip reader drives them.
#pragma once

#include <cstdint>
#include <new>

#include "load/stream_codec.h"
#include "load/stream_decode_fill.h"

namespace pxtif {

template <typename Decoder, int32_t (*init)(Decoder*, const CodedInput&), int32_t (*decodeSome)(Decoder*, uint8_t*, int32_t),
          void (*end)(Decoder*)>
struct DecoderStreamCodec {
    static Decoder* of(void* state) { return static_cast<Decoder*>(state); }
    static void construct(void* state) { new (state) Decoder; }
    static void close(void* state) {
        end(of(state));
        of(state)->state = CodedStreamState::ended;
    }
    static void destroy(void* state) {
        close(state);
        of(state)->~Decoder();
    }
    static int32_t begin(void*, const PageLoad&, int32_t) { return pxOk; }
    static int32_t open(void* state, const CodedInput& input, int64_t) { return init(of(state), input); }
    static int32_t decode(void* state, uint8_t* output, int32_t count) {
        if (count <= 0) return pxOk;
        const int32_t written = decodeSome(of(state), output, count);
        return zeroFillPastData(of(state)->state, output, written, count);
    }
    static bool ended(const void* state) { return dataEnded(static_cast<const Decoder*>(state)->state); }

    static constexpr StreamCodec codec{&codedStrips, static_cast<int32_t>(sizeof(Decoder)), construct, begin, open, decode, ended, close, destroy};
};

}  // namespace pxtif
