#include "load/strip_source.h"

#include <algorithm>
#include <cstring>

#include "bit_reversal.h"
#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// Reads up to byteCount bytes of strip data into buffer: the rest of the current strip, or the
// start of the next one (with a seek unless it starts where the last read ended) when the current
// one is used up. A read never passes the end of a strip; a strip that is empty or whose offset
// cannot be sought gives 0 and is done with, so that strip n is always the n-th strip started.
// What krnRead returned, or 0 when the strip table is exhausted.
int32_t readTable(int32_t handle, StripTableCursor* cursor, int32_t byteCount, uint8_t* buffer) {
    return pxcommon::readNextStripSpan(handle, cursor, buffer, byteCount);
}

// One read of streamed rows, never past the end of the current strip.
int32_t readRows(StripSource* source, uint8_t* target, int32_t byteCount) {
    if (!source->oneStrip) return readTable(source->handle, &source->cursor, byteCount, target);
    // Past the end of the data each row of a tall page would otherwise ask the file again.
    if (source->ended) return 0;
    const int32_t got = krnRead(source->handle, target, byteCount);
    source->ended = got <= 0;
    if (got > 0 && source->streamAt >= 0) source->streamAt += got;
    return got;
}

// Where bytes read from file offset at go in the block, so that their address has the phase of
// their offset (see streamPhaseSpan); the block's start when the offset is not known.
uint8_t* inPhase(const StripSource& source, int64_t at) {
    uint8_t* base = source.block.get();
    if (source.phaseSlack == 0 || at < 0) return base;
    const uintptr_t shift = (static_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(base)) & (streamPhaseSpan - 1);
    return base + shift;
}

// The file offset the next read of streamed rows starts at, as far as the source knows it.
int64_t nextRowOffset(const StripSource& source) {
    if (source.oneStrip) return source.streamAt;
    const StripTableCursor& cursor = source.cursor;
    if (cursor.stripBytesLeft > 0) return cursor.filePosition;
    if (cursor.offsetCursor == nullptr || cursor.offsetCursor == cursor.offsetEnd) return -1;
    return *cursor.offsetCursor;
}

// Takes up the next strip without a seek when it starts where the file stands (true), or says
// that readTable must start it (false). A strip in progress is simply kept.
bool startFollowingStrip(StripTableCursor* cursor) {
    if (cursor->stripBytesLeft > 0) return true;
    if (cursor->offsetCursor == cursor->offsetEnd || *cursor->offsetCursor == 0) return false;
    if (cursor->filePosition < 0 || *cursor->offsetCursor != cursor->filePosition) return false;
    int32_t count = 0;
    if (!pxcommon::checkedNarrow(*cursor->countCursor, &count) || count <= 0) return false;
    cursor->stripBytesLeft = count;
    ++cursor->offsetCursor;
    ++cursor->countCursor;
    return true;
}

// Bytes one read can take from where the file stands: the rest of the current strip and the
// strips after it that follow on in the file, at most strips of them and at most limit bytes.
int32_t runBytes(StripTableCursor cursor, int32_t limit, int32_t strips) {
    int64_t run = 0;
    for (; strips > 0 && run < limit && startFollowingStrip(&cursor); --strips) {
        run += cursor.stripBytesLeft;
        cursor.filePosition += cursor.stripBytesLeft;
        cursor.stripBytesLeft = 0;
    }
    return static_cast<int32_t>(std::min<int64_t>(run, limit));
}

// Counts got bytes just read into the block against the strips of the run they came from.
void passRun(StripSource* source, int32_t got) {
    StripTableCursor& cursor = source->cursor;
    for (int32_t left = got; left > 0;) {
        if (!startFollowingStrip(&cursor)) break;
        const int32_t take = std::min(left, cursor.stripBytesLeft);
        cursor.stripBytesLeft -= take;
        cursor.filePosition += take;
        source->filled += take;
        left -= take;
        if (cursor.stripBytesLeft == 0) source->stripEnds[source->endCount++] = source->filled;
    }
}

}  // namespace

bool refillRows(StripSource* source) {
    source->position = 0;
    source->filled = 0;
    source->endCount = 0;
    source->data = inPhase(*source, nextRowOffset(*source));
    if (source->oneStrip) {
        const int32_t got = readRows(source, source->data, source->blockSize);
        source->filled = got > 0 ? got : 0;
        return got > 0;
    }
    // A block that starts a strip starts at a strip's end.
    if (source->cursor.stripBytesLeft <= 0) source->stripEnds[source->endCount++] = 0;
    while (source->filled < source->blockSize && source->endCount < stripSourceEnds) {
        uint8_t* target = source->data + source->filled;
        const int32_t space = source->blockSize - source->filled;
        const int32_t run = runBytes(source->cursor, space, stripSourceEnds - source->endCount);
        if (run > 0) {
            startFollowingStrip(&source->cursor);
            const int32_t got = krnRead(source->handle, target, run);
            if (got > 0) {
                passRun(source, got);
                continue;
            }
            // As in readTable: a strip that cannot be read any further is finished.
            source->cursor.stripBytesLeft = 0;
            source->cursor.filePosition = -1;
            source->pendingStop = source->filled > 0;
            break;
        }
        // The next strip needs a seek, or is empty, or the table has ended: readTable deals with it.
        const int32_t got = readRows(source, target, space);
        if (got <= 0) {
            source->pendingStop = source->filled > 0;
            break;
        }
        source->filled += got;
        if (source->cursor.stripBytesLeft == 0) source->stripEnds[source->endCount++] = source->filled;
    }
    return source->filled > 0;
}

namespace {

// Streamed codes: true when strip strip begins where the strip before it ends in the file.
bool followsInFile(const TiffDirectory& directory, int32_t strip) {
    return static_cast<uint64_t>(directory.stripOffsets[strip - 1]) + directory.stripByteCounts[strip - 1] ==
           directory.stripOffsets[strip];
}

// Takes the strips that follow on in the file into the run, while it holds less than a buffer.
void extendCodeRun(StripSource* source) {
    const TiffDirectory& directory = *source->directory;
    while (source->runUnread < source->blockSize && source->runLast + 1 < directory.stripCount &&
           followsInFile(directory, source->runLast + 1)) {
        ++source->runLast;
        source->runUnread += directory.stripByteCounts[source->runLast];
    }
}

// The run starts at strip strip, where the file has just been sought; within the run read so far
// it never moves back.
void startCodeRun(StripSource* source, int32_t strip) {
    const TiffDirectory& directory = *source->directory;
    if (strip <= source->runLast) {
        source->runUnread = static_cast<int64_t>(directory.stripOffsets[source->runLast]) +
                            directory.stripByteCounts[source->runLast] - directory.stripOffsets[strip];
    } else {
        source->runLast = strip;
        source->runUnread = directory.stripByteCounts[strip];
    }
    extendCodeRun(source);
}

// Moves to the next strip once the current one is used up; see codeRowDone.
bool nextCodeStripWhenDone(StripSource* source, bool endedHere, bool inputEnded) {
    const TiffDirectory& directory = *source->directory;
    const int32_t next = source->nextCodeStrip;
    if (source->codeStripLeft > 0 || next >= directory.stripCount) return true;
    bool keepsBuffer = true;
    if (endedHere && source->codeStripLeft == 0 && !inputEnded && followsInFile(directory, next)) {
        if (next > source->runLast) {
            source->runLast = next;
            source->runUnread += directory.stripByteCounts[next];
        }
        extendCodeRun(source);
    } else {
        keepsBuffer = false;
        seekStrip(source->handle, directory.stripOffsets[next]);
        source->streamAt = directory.stripOffsets[next];
        startCodeRun(source, next);
    }
    source->codeStripLeft = directory.stripByteCounts[next];
    ++source->nextCodeStrip;
    return keepsBuffer;
}

}  // namespace

void openStripTable(StripSource* source, const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    source->handle = page.handle;
    source->directory = page.directory;
    source->oneStrip = directory.stripCount == 1;
    source->cursor = StripTableCursor{};
    source->cursor.offsetCursor = directory.stripOffsets;
    source->cursor.countCursor = directory.stripByteCounts;
    source->cursor.offsetEnd =
        directory.stripOffsets == nullptr ? nullptr : directory.stripOffsets + std::max(directory.stripCount, 0);
}

int32_t beginStripSource(StripSource* source, const PageLoad& page, const StripBufferPolicy& policy, bool streamed) {
    openStripTable(source, page);
    source->wholeStripSlack = policy.wholeStripSlack;
    int32_t size = 0;
    void* block = nullptr;
    if (!streamed) {
        int64_t want = page.maxStripBytes;
        if (policy.largestWholeStrip > 0) want = std::clamp<int64_t>(want, policy.smallestWholeStrip, policy.largestWholeStrip);
        if (!loadBlockSize(1, want, policy.wholeStripSlack, &size)) return pxNoMemory;
        block = krnAlloc(size);
    } else if (policy.smallestStream > 0) {
        block = pxcommon::allocateHalving(policy.streamBytes, policy.smallestStream, &size);
    } else {
        size = policy.streamBytes;
        if (policy.streamWholeRows && size > page.rowBytes && page.rowBytes > 0) size -= size % page.rowBytes;
        source->phaseSlack = streamPhaseSpan - 1;
        block = krnAlloc(size + source->phaseSlack);
        // A page of one strip is read on from its offset, where the caller has sought the file.
        if (source->oneStrip) source->streamAt = page.directory->stripOffsets[0];
    }
    source->block.reset(block);
    source->blockSize = size;
    source->data = source->block.get();
    return source->block ? pxOk : pxNoMemory;
}

void seekStrip(int32_t handle, uint32_t stripOffset) {
    int32_t offset = 0;
    if (!pxcommon::checkedNarrow(stripOffset, &offset) || krnSeek(handle, offset, krnSeekSet) != offset) {
        krnSeek(handle, 0, krnSeekEnd);
    }
}

StripSpan stripHead(StripSource* source, int64_t index, bool boundedByCount) {
    StripSpan span;
    const TiffDirectory& directory = *source->directory;
    if (index < 0 || index >= directory.stripCount) return span;
    const uint32_t offset = directory.stripOffsets[index];
    const uint32_t count = directory.stripByteCounts[index];
    if (offset > INT32_MAX || krnSeek(source->handle, static_cast<int32_t>(offset), krnSeekSet) != static_cast<int32_t>(offset)) {
        return span;
    }
    const int32_t wanted = boundedByCount
                               ? static_cast<int32_t>(std::min<uint32_t>(count, static_cast<uint32_t>(source->blockSize)))
                               : source->blockSize;
    const int32_t got = std::clamp(krnRead(source->handle, source->block.get(), wanted), 0, wanted);
    if (source->reversesBits) pxcommon::reverseBitOrder(source->block.get(), got);
    const int64_t resume = int64_t{offset} + got;
    span.bytes = source->block.get();
    span.size = got;
    span.bytesLeft = count > static_cast<uint32_t>(got) ? count - static_cast<uint32_t>(got) : 0;
    span.resumeOffset = resume > INT32_MAX ? -1 : static_cast<int32_t>(resume);
    span.reached = true;
    return span;
}

StripSpan nextWholeStrip(StripSource* source) {
    StripSpan span;
    const int32_t capacity = source->blockSize - source->wholeStripSlack;
    uint8_t* buffer = source->block.get();
    int32_t got = 0;
    do {
        const int32_t part = readTable(source->handle, &source->cursor, capacity - got, buffer + got);
        if (part <= 0) break;
        got += part;
    } while (source->cursor.stripBytesLeft > 0);
    span.bytes = buffer;
    span.size = got;
    return span;
}

int32_t fillRow(StripSource* source, uint8_t* target, int32_t byteCount) {
    int32_t done = 0;
    while (done < byteCount) {
        const int32_t missing = byteCount - done;
        if (source->position < source->filled) {
            const int32_t piece = std::min(missing, source->filled - source->position);
            std::memcpy(target + done, source->data + source->position, static_cast<size_t>(piece));
            source->position += piece;
            done += piece;
            continue;
        }
        if (source->pendingStop) {
            source->pendingStop = false;
            break;
        }
        // A rest as long as the block gains nothing from it and goes straight into the target.
        if (missing >= source->blockSize) {
            source->position = source->filled = source->endCount = 0;
            const int32_t got = readRows(source, target + done, missing);
            if (got <= 0) break;
            done += got;
            continue;
        }
        if (!refillRows(source)) break;
    }
    return done;
}

void skipStripRest(StripSource* source) {
    if (source->oneStrip) return;
    for (int32_t i = 0; i < source->endCount; ++i) {
        // At a strip's end the rest is empty: the next strip is left whole.
        if (source->stripEnds[i] == source->position) return;
        if (source->stripEnds[i] > source->position) {
            // The strip ends inside the block: what follows it stays, a waiting stop included.
            source->position = source->stripEnds[i];
            return;
        }
    }
    // The strip goes on past the block (or the file ended inside it, and so its stop is dropped).
    source->position = source->filled = source->endCount = 0;
    source->pendingStop = false;
    source->cursor.stripBytesLeft = 0;
}

void startCodeStream(StripSource* source) {
    const TiffDirectory& directory = *source->directory;
    seekStrip(source->handle, directory.stripOffsets[0]);
    source->streamAt = directory.stripOffsets[0];
    source->codeStripLeft = directory.stripByteCounts[0];
    source->nextCodeStrip = 1;
    source->runLast = 0;
    startCodeRun(source, 0);
}

int32_t readCodes(StripSource* source, uint8_t** bytes) {
    const int32_t capacity = source->blockSize;
    // The file is read on past the strip's end only when a row's codes run past it.
    const int32_t want = source->runUnread > 0 && source->runUnread < capacity ? static_cast<int32_t>(source->runUnread)
                                                                               : capacity;
    source->data = inPhase(*source, source->streamAt);
    *bytes = source->data;
    if (source->seeksEachRead && source->streamAt >= 0) {
        seekStrip(source->handle, static_cast<uint32_t>(std::min<int64_t>(source->streamAt, UINT32_MAX)));
    }
    const int32_t got = krnRead(source->handle, source->data, want);
    if (got > 0) {
        source->runUnread -= got;
        if (source->streamAt >= 0) source->streamAt += got;
    }
    return got;
}

bool codeRowDone(StripSource* source, int64_t consumed, bool inputEnded) {
    source->codeStripLeft -= consumed;
    return nextCodeStripWhenDone(source, true, inputEnded);
}

bool skipCodeStrip(StripSource* source) {
    source->codeStripLeft = 0;
    return nextCodeStripWhenDone(source, false, false);
}

void readPlaneRow(const StripSource& source, int64_t index, int64_t at, uint8_t* target, int32_t bytes) {
    const TiffDirectory& directory = *source.directory;
    const int64_t available = static_cast<int64_t>(directory.stripByteCounts[index]) - at;
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(bytes, available));
    int32_t position = 0;
    if (wanted <= 0 || !pxcommon::checkedNarrow(directory.stripOffsets[index] + at, &position)) return;
    if (krnSeek(source.handle, position, 0) != position) return;
    krnRead(source.handle, target, wanted);
}

namespace {

FedSpan readOn(void* feeder, const uint8_t* carry, uint32_t keep, uint32_t most, int32_t seekTo) {
    auto* source = static_cast<StripSource*>(feeder);
    uint8_t* buffer = source->block.get();
    FedSpan span;
    if (buffer == nullptr || source->blockSize <= static_cast<int32_t>(keep)) return span;
    if (keep > 0) std::memmove(buffer, carry, keep);
    span.bytes = buffer;
    span.ready = true;
    span.wanted = std::min(static_cast<uint32_t>(source->blockSize) - keep, most);
    if (seekTo < 0 || krnSeek(source->handle, seekTo, krnSeekSet) == seekTo) {
        span.got = krnRead(source->handle, buffer + keep, static_cast<int32_t>(span.wanted));
        if (source->reversesBits && span.got > 0) pxcommon::reverseBitOrder(buffer + keep, span.got);
    }
    return span;
}

}  // namespace

SpanFeed stripFeed(StripSource* source) { return SpanFeed{readOn, source}; }

}  // namespace pxtif
