#include "filter/load/strip_input.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

int32_t startStripInput(const PageLoad& page, StripInput* input) {
    input->handle = page.handle;
    input->oneStrip = page.directory->stripCount == 1;
    input->chain = startStripChain(*page.directory);
    input->blockSize = page.maxStripBytes > 0 ? std::min(page.maxStripBytes, stripInputBytes) : stripInputBytes;
    input->position = 0;
    input->filled = 0;
    input->ended = false;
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
        // A rest as long as the block gains nothing from it and goes straight into the target.
        if (missing >= input->blockSize) {
            const int32_t got = readStrips(input, target + done, missing);
            if (got <= 0) break;
            done += got;
            continue;
        }
        const int32_t got = readStrips(input, input->block.get(), input->blockSize);
        input->position = 0;
        input->filled = got > 0 ? got : 0;
        if (got <= 0) break;
    }
}

void skipStripRest(StripInput* input) {
    if (input->oneStrip) return;
    input->position = input->filled = 0;
    input->chain.stripBytesLeft = 0;
}

}  // namespace pxtif
