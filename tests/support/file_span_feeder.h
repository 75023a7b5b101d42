// A feeder for decoder tests: reads the next span from an open file into a buffer the test owns,
// with the kernel calls the strip source makes for a page load.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "load/span_feed.h"
#include "pxtif/kernel.h"

namespace testsupport {

struct FileSpanFeeder {
    int32_t handle = -1;
    uint8_t* buffer = nullptr;
    int32_t bufferSize = 0;

    static pxtif::FedSpan next(void* feeder, const uint8_t* carry, uint32_t keep, uint32_t most, int32_t seekTo) {
        auto* self = static_cast<FileSpanFeeder*>(feeder);
        pxtif::FedSpan span;
        if (self->buffer == nullptr || self->bufferSize <= static_cast<int32_t>(keep)) return span;
        if (keep > 0) std::memmove(self->buffer, carry, keep);
        span.bytes = self->buffer;
        span.ready = true;
        span.wanted = std::min(static_cast<uint32_t>(self->bufferSize) - keep, most);
        if (seekTo < 0 || krnSeek(self->handle, seekTo, krnSeekSet) == seekTo) {
            span.got = krnRead(self->handle, self->buffer + keep, static_cast<int32_t>(span.wanted));
        }
        return span;
    }
    pxtif::SpanFeed feed() { return pxtif::SpanFeed{next, this}; }
};

}  // namespace testsupport
