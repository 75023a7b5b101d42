// The coded bytes of one strip or tile as a stream decoder takes them: the span in hand and, where
// the strip is longer than its buffer, the feed that reads the next span. The stream codecs (Deflate,
// Zstandard, LZMA, JPEG) keep what they need of earlier bytes in their own state, so each span is used
// up before the next is read, and the feed is asked for no carry.
#pragma once

#include <cstdint>

#include "load/span_feed.h"

namespace pxtif {

struct CodedInput {
    const uint8_t* next = nullptr;  // the span's unread bytes
    uint32_t available = 0;
    uint32_t stripBytesLeft = 0;  // bytes of the strip behind the span, still in the file
    int32_t resumeOffset = -1;    // where they begin, sought before each read; -1: read on where the file stands
    SpanFeed feed;                // none: the span is all there is
};

// The whole strip in memory.
inline CodedInput codedSpan(const uint8_t* bytes, uint32_t size) {
    CodedInput input;
    input.next = bytes;
    input.available = size;
    return input;
}

// Replaces a used-up span with the strip's next one from the feed. False when the strip has no
// bytes left, the feed has none to give, or the read brought nothing; the strip then has ended.
// The bytes of the last span stay where they are until the decoder has used them up: two decoders
// read side by side through one feeder only when each uses up its span before the other refills.
bool refillCodedInput(CodedInput* input);

}  // namespace pxtif
