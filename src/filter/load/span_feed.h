// How a decoder that reads on past its first span asks for more: its caller hands it a feeder
// (for a page load, the strip source) that reads the next span into its own bounded buffer, so
// that decoders make no kernel calls of their own.
#pragma once

#include <cstdint>

namespace pxtif {

// The next span: bytes is the front of the feeder's buffer, which holds the carry and, behind it,
// what the read brought. wanted: what was asked of the read; got: what it returned (0 when the seek
// failed). ready false: no read was made (no buffer, or the carry fills it).
struct FedSpan {
    uint8_t* bytes = nullptr;
    uint32_t wanted = 0;
    int32_t got = 0;
    bool ready = false;
};

// next moves keep bytes from carry to the front of the feeder's buffer and reads behind them as
// many bytes as the buffer has room for, most at the most; it seeks to seekTo first unless that is
// negative. A feed without next has nothing more to give.
struct SpanFeed {
    FedSpan (*next)(void* feeder, const uint8_t* carry, uint32_t keep, uint32_t most, int32_t seekTo) = nullptr;
    void* feeder = nullptr;
};

}  // namespace pxtif
