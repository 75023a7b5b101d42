// Deflate strips that the load reads whole: libdeflate decodes such a strip into its rows about
// twice as fast as zlib's streaming inflate (a measure of 2048 x 2048 RGB photographs in one strip:
// 32 against 62 ms, with predictor 2 14 against 37 ms), but only into a buffer that holds the whole
// strip. A strip that libdeflate cannot take whole (damaged, cut short, or longer than its rows) is
// decoded again by zlib, which gives every byte before the point where the stream fails.
#pragma once

#include <cstdint>

#include "load/coded_stream_state.h"

struct libdeflate_decompressor;

namespace pxtif {

// One decompressor for all the strips of a load. libdeflate takes its few kilobytes from the C heap
// (its allocator can only be set for the whole process, which other users of the library share).
class WholeStripInflater {
public:
    WholeStripInflater() = default;
    ~WholeStripInflater();
    WholeStripInflater(const WholeStripInflater&) = delete;
    WholeStripInflater& operator=(const WholeStripInflater&) = delete;

    // Decodes the strip's size coded bytes into output, which holds the strip's outputSize decoded
    // bytes. Returns the bytes written; *state says why they are fewer than outputSize (or `ended`
    // when the stream ended exactly there; `decoding` when the stream goes on past outputSize).
    int32_t inflate(const uint8_t* bytes, uint32_t size, uint8_t* output, int32_t outputSize, CodedStreamState* state);

private:
    libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace pxtif
