/*
 * Expands the T.4 run codes into one lookup per colour, so that a 13-bit window finds its code
 * index in a single read.
 */
#include "load/mh_tables.h"

#include <cstring>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

void fillLookup(uint8_t* lookup, int32_t colour) {
    // Indexes end at 103, so 255 cannot be mistaken for a code.
    std::memset(lookup, mhNoCode, mhLookupSize);
    for (int32_t i = 0; i < mhCodeCount; ++i) {
        const int32_t length = mhCodeTables.lengths[colour][static_cast<size_t>(i)];
        // A code leaves its unused low bits free and owns every entry they can form: the 4-bit
        // code 0111 claims 512 entries from 3584 on.
        const int32_t spread = 1 << (mhWindowBits - length);
        const int32_t first = mhCodeTables.bits[colour][static_cast<size_t>(i)] * spread;
        // The codes are prefix-free, so no entry is claimed twice.
        std::memset(lookup + first, i, static_cast<size_t>(spread));
    }
}

}  // namespace

int32_t buildMhTables(MhDecodeState* state) {
    state->whiteLengths = mhCodeTables.lengths[0].data();
    state->blackLengths = mhCodeTables.lengths[1].data();
    state->whiteLookup = static_cast<uint8_t*>(krnAlloc(mhLookupSize));
    state->blackLookup = static_cast<uint8_t*>(krnAlloc(mhLookupSize));
    // Checked after both allocations, so one release covers either failing.
    if (state->whiteLookup == nullptr || state->blackLookup == nullptr) {
        releaseMhTables(state);
        return pxNoMemory;
    }
    fillLookup(state->whiteLookup, 0);
    fillLookup(state->blackLookup, 1);
    return pxOk;
}

void releaseMhTables(MhDecodeState* state) {
    krnFree(state->whiteLookup);
    krnFree(state->blackLookup);
    state->whiteLookup = nullptr;
    state->blackLookup = nullptr;
}

}  // namespace pxtif
