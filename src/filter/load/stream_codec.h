// A byte-stream codec as the coded-strip reader drives it: Deflate, Zstandard and LZMA strips all
// decode to the strip's stored rows, byte after byte, and differ only in the decoder. Each reader
// names its codec by one of these records; the reader's strips, planes, predictor undo and row
// conversions are the same for all of them.
#pragma once

#include <cstdint>

#include "kernel_guards.h"
#include "load/coded_input.h"
#include "load/page_load.h"
#include "load/strip_source.h"
#include "pxtif/filter.h"

namespace pxtif {

// A one-strip plane streams through 60 KiB (down to 960 bytes); strips up to 1 MiB are read whole,
// longer ones read on by the decoder through the same buffer.
constexpr StripBufferPolicy codedStrips{61440, 960, false, 0, 16, 1 << 20};

struct StreamCodec {
    const StripBufferPolicy* strips;  // how the strip source reads the codec's strips
    int32_t stateBytes;  // the decoder record, obtained once per stream from the kernel
    // Builds the record in its block (nothing held yet).
    void (*construct)(void* state);
    // Once per load, before any strip: what the decoder takes from the page (its tables, its
    // colours), read from the file where the directory names it. pxOk, or the load's failure.
    int32_t (*begin)(void* state, const PageLoad& page, int32_t planeRowBytes);
    // Sets the decoder up on a strip: its first bytes (head) and the feed for the rest;
    // decodedBytes: the stored bytes the strip holds as the page's geometry gives them. pxOk or
    // pxNoMemory.
    int32_t (*open)(void* state, const CodedInput& input, int64_t decodedBytes);
    // Exactly count decoded bytes into output, zeros once the strip's data has ended (its end, its
    // bytes run out, or damage). pxOk, or pxNoMemory when the codec's memory ran short.
    int32_t (*decode)(void* state, uint8_t* output, int32_t count);
    // True once every further decode gives only zeros.
    bool (*ended)(const void* state);
    // Releases what the decoder holds for its strip; the record stays usable for the next open.
    void (*close)(void* state);
    // Releases everything and ends the record's life (its block is freed next).
    void (*destroy)(void* state);
};

// A decoder record and what it holds, released exactly once on every way out.
class StreamCodecState {
public:
    StreamCodecState() = default;
    ~StreamCodecState() { reset(); }
    StreamCodecState(const StreamCodecState&) = delete;
    StreamCodecState& operator=(const StreamCodecState&) = delete;

    // pxOk, or pxNoMemory when the record's block cannot be had.
    int32_t obtain(const StreamCodec& codec) {
        reset();
        block_.reset(krnAlloc(codec.stateBytes));
        if (!block_) return pxNoMemory;
        codec.construct(block_.get());
        codec_ = &codec;
        return pxOk;
    }
    void* get() const { return block_.get(); }
    void reset() {
        if (codec_ != nullptr) codec_->destroy(block_.get());
        codec_ = nullptr;
        block_.reset();
    }

private:
    pxcommon::KrnBlock block_;
    const StreamCodec* codec_ = nullptr;
};

// The coded input of a strip whose first bytes the strip source read (stripHead): the rest comes
// through the source's feed.
inline CodedInput stripInput(StripSource* source, const StripSpan& head) {
    CodedInput input;
    input.next = head.bytes;
    input.available = static_cast<uint32_t>(head.size > 0 ? head.size : 0);
    input.stripBytesLeft = head.bytesLeft;
    input.resumeOffset = head.resumeOffset;
    if (head.bytesLeft > 0) input.feed = stripFeed(source);
    return input;
}

}  // namespace pxtif
