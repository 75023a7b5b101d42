// The set of directory offsets a walk has reached, so that a chain whose link points back at a
// directory already seen ends there instead of going round for ever. Open addressing with linear
// probing; a small table lives inside the record, larger ones come from krnAlloc and grow by
// doubling, so a long chain costs linear time and memory in the directories actually walked.
#pragma once

#include <cstdint>

namespace pxtif {

struct VisitedDirectories {
    static constexpr int32_t inlineSlots = 128;  // holds 64 directories without an allocation

    uint32_t inlineTable[inlineSlots];
    uint32_t* slots;   // inlineTable, or a block from krnAlloc
    uint32_t mask;     // slot count - 1; the slot count is a power of two
    int32_t size;      // offsets held

    VisitedDirectories();
    ~VisitedDirectories();
    VisitedDirectories(const VisitedDirectories&) = delete;
    VisitedDirectories& operator=(const VisitedDirectories&) = delete;
};

// True when offset was added before.
bool visitedContains(const VisitedDirectories& visited, int32_t offset);

// 1 when offset was added, 0 when it was already there, -1 when the table could not grow.
int32_t visitedAdd(VisitedDirectories* visited, int32_t offset);

}  // namespace pxtif
