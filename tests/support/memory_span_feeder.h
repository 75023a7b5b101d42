// A feeder for the stream decoders' tests: hands out a strip held in memory a few bytes a span, as a
// strip longer than its buffer reaches its decoder, and counts the spans it gave.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "load/coded_input.h"

namespace testsupport {

struct MemorySpanFeeder {
    MemorySpanFeeder(std::vector<uint8_t> bytes, uint32_t span) : strip(std::move(bytes)), spanBytes(span) {}

    std::vector<uint8_t> strip;
    uint32_t spanBytes = 1;
    size_t at = 0;
    int32_t spans = 0;
    std::vector<uint8_t> buffer;  // the span handed out last; overwritten by the next

    static pxtif::FedSpan next(void* feeder, const uint8_t*, uint32_t, uint32_t most, int32_t) {
        auto* self = static_cast<MemorySpanFeeder*>(feeder);
        pxtif::FedSpan span;
        span.ready = true;
        span.wanted = std::min(self->spanBytes, most);
        const size_t got = std::min<size_t>(span.wanted, self->strip.size() - self->at);
        self->buffer.assign(self->strip.begin() + static_cast<std::ptrdiff_t>(self->at),
                            self->strip.begin() + static_cast<std::ptrdiff_t>(self->at + got));
        self->buffer.resize(std::max<size_t>(got, 1));
        self->at += got;
        span.bytes = self->buffer.data();
        span.got = static_cast<int32_t>(got);
        ++self->spans;
        return span;
    }

    // The strip's input with nothing loaded yet: every byte comes through the feed.
    pxtif::CodedInput input() {
        pxtif::CodedInput coded;
        coded.stripBytesLeft = static_cast<uint32_t>(strip.size());
        coded.feed = pxtif::SpanFeed{next, this};
        return coded;
    }
};

}  // namespace testsupport
