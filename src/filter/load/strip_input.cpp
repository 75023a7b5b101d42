#include "load/strip_input.h"

#include <algorithm>
#include <cstring>

#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// One read of the strip data, never past the end of the current strip.
int32_t readStrips(StripInput* input, uint8_t* target, int32_t byteCount) {
    if (!input->oneStrip) return readStripChain(input->handle, &input->chain, byteCount, target);
    // Past the end of the data each row of a tall page would otherwise ask the file again.
    if (input->ended) return 0;
    const int32_t got = krnRead(input->handle, target, byteCount);
    input->ended = got <= 0;
    return got;
}

// Takes up the next strip without a seek when it starts where the file stands (true), or says
// that the chain must start it (false). A strip in progress is simply kept.
bool startFollowingStrip(StripChain* chain) {
    if (chain->stripBytesLeft > 0) return true;
    if (chain->offsetCursor == chain->offsetEnd || *chain->offsetCursor == 0) return false;
    if (chain->filePosition < 0 || *chain->offsetCursor != chain->filePosition) return false;
    int32_t count = 0;
    if (!pxcommon::checkedNarrow(*chain->countCursor, &count) || count <= 0) return false;
    chain->stripBytesLeft = count;
    ++chain->offsetCursor;
    ++chain->countCursor;
    return true;
}

// Bytes one read can take from where the file stands: the rest of the current strip and the
// strips after it that follow on in the file, at most strips of them and at most limit bytes.
int32_t runBytes(StripChain chain, int32_t limit, int32_t strips) {
    int64_t run = 0;
    for (; strips > 0 && run < limit && startFollowingStrip(&chain); --strips) {
        run += chain.stripBytesLeft;
        chain.filePosition += chain.stripBytesLeft;
        chain.stripBytesLeft = 0;
    }
    return static_cast<int32_t>(std::min<int64_t>(run, limit));
}

// Counts got bytes just read into the block against the strips of the run they came from.
void passRun(StripInput* input, int32_t got) {
    StripChain& chain = input->chain;
    for (int32_t left = got; left > 0;) {
        if (!startFollowingStrip(&chain)) break;
        const int32_t take = std::min(left, chain.stripBytesLeft);
        chain.stripBytesLeft -= take;
        chain.filePosition += take;
        input->filled += take;
        left -= take;
        if (chain.stripBytesLeft == 0) input->stripEnds[input->endCount++] = input->filled;
    }
}

// Refills the block: on a page of several strips, strip after strip until the block is full;
// strips that follow on in the file come with one read. False when the first read brings nothing.
bool refill(StripInput* input) {
    input->position = 0;
    input->filled = 0;
    input->endCount = 0;
    if (input->oneStrip) {
        const int32_t got = readStrips(input, input->block.get(), input->blockSize);
        input->filled = got > 0 ? got : 0;
        return got > 0;
    }
    // A block that starts a strip starts at a strip's end.
    if (input->chain.stripBytesLeft <= 0) input->stripEnds[input->endCount++] = 0;
    while (input->filled < input->blockSize && input->endCount < stripInputEnds) {
        uint8_t* target = input->block.get() + input->filled;
        const int32_t space = input->blockSize - input->filled;
        const int32_t run = runBytes(input->chain, space, stripInputEnds - input->endCount);
        if (run > 0) {
            startFollowingStrip(&input->chain);
            const int32_t got = krnRead(input->handle, target, run);
            if (got > 0) {
                passRun(input, got);
                continue;
            }
            // As in the chain: a strip that cannot be read any further is finished.
            input->chain.stripBytesLeft = 0;
            input->chain.filePosition = -1;
            input->pendingStop = input->filled > 0;
            break;
        }
        // The next strip needs a seek, or is empty, or the table has ended: the chain deals with it.
        const int32_t got = readStrips(input, target, space);
        if (got <= 0) {
            input->pendingStop = input->filled > 0;
            break;
        }
        input->filled += got;
        if (input->chain.stripBytesLeft == 0) input->stripEnds[input->endCount++] = input->filled;
    }
    return input->filled > 0;
}

// The bytes all strips of the page hold, counted up to the largest block.
int32_t pageStripBytes(const TiffDirectory& directory) {
    int64_t total = 0;
    for (int32_t i = 0; i < directory.stripCount && total < stripInputBytes; ++i) total += directory.stripByteCounts[i];
    return static_cast<int32_t>(std::min<int64_t>(total, stripInputBytes));
}

}  // namespace

int32_t startStripInput(const PageLoad& page, StripInput* input) {
    input->handle = page.handle;
    input->oneStrip = page.directory->stripCount == 1;
    input->chain = startStripChain(*page.directory);
    const int32_t held = input->oneStrip ? std::min(page.maxStripBytes, stripInputBytes) : pageStripBytes(*page.directory);
    input->blockSize = held > 0 ? held : stripInputBytes;
    input->position = 0;
    input->filled = 0;
    input->ended = false;
    input->pendingStop = false;
    input->endCount = 0;
    input->block.reset(krnAlloc(input->blockSize));
    return input->block ? pxOk : pxNoMemory;
}

void fillFromStrips(StripInput* input, uint8_t* target, int32_t byteCount) {
    int32_t done = 0;
    while (done < byteCount) {
        const int32_t missing = byteCount - done;
        if (input->position < input->filled) {
            const int32_t piece = std::min(missing, input->filled - input->position);
            std::memcpy(target + done, input->block.get() + input->position, static_cast<size_t>(piece));
            input->position += piece;
            done += piece;
            continue;
        }
        if (input->pendingStop) {
            input->pendingStop = false;
            break;
        }
        // A rest as long as the block gains nothing from it and goes straight into the target.
        if (missing >= input->blockSize) {
            input->position = input->filled = input->endCount = 0;
            const int32_t got = readStrips(input, target + done, missing);
            if (got <= 0) break;
            done += got;
            continue;
        }
        if (!refill(input)) break;
    }
}

void skipStripRest(StripInput* input) {
    if (input->oneStrip) return;
    for (int32_t i = 0; i < input->endCount; ++i) {
        // At a strip's end the rest is empty: the next strip is left whole.
        if (input->stripEnds[i] == input->position) return;
        if (input->stripEnds[i] > input->position) {
            // The strip ends inside the block: what follows it stays, a waiting stop included.
            input->position = input->stripEnds[i];
            return;
        }
    }
    // The strip goes on past the block (or the file ended inside it, and so its stop is dropped).
    input->position = input->filled = input->endCount = 0;
    input->pendingStop = false;
    input->chain.stripBytesLeft = 0;
}

}  // namespace pxtif
