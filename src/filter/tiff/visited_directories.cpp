#include "tiff/visited_directories.h"

#include <cstring>

#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// Directory offsets are never negative (a seek there fails), so all bits set marks a free slot.
constexpr uint32_t freeSlot = 0xFFFFFFFF;

uint32_t slotFor(uint32_t key, uint32_t mask) {
    // Fibonacci hashing, folded, spreads offsets that share their low bits (directories are word
    // aligned, and writers often space them evenly).
    uint32_t hash = key * 0x9E3779B1u;
    hash ^= hash >> 16;
    return hash & mask;
}

// The slot holding key, or the free slot where it belongs.
uint32_t probe(const uint32_t* slots, uint32_t mask, uint32_t key) {
    uint32_t slot = slotFor(key, mask);
    while (slots[slot] != freeSlot && slots[slot] != key) slot = (slot + 1) & mask;
    return slot;
}

bool grow(VisitedDirectories* visited) {
    const uint32_t oldCount = visited->mask + 1;
    int32_t newBytes = 0;
    if (oldCount > 0x40000000u || !pxcommon::checkedMul<int32_t>(static_cast<int32_t>(oldCount), 8, &newBytes))
        return false;
    auto* table = static_cast<uint32_t*>(krnAlloc(newBytes));
    if (table == nullptr) return false;
    const uint32_t newMask = oldCount * 2 - 1;
    std::memset(table, 0xFF, static_cast<size_t>(newBytes));
    for (uint32_t i = 0; i < oldCount; ++i) {
        const uint32_t key = visited->slots[i];
        if (key != freeSlot) table[probe(table, newMask, key)] = key;
    }
    if (visited->slots != visited->inlineTable) krnFree(visited->slots);
    visited->slots = table;
    visited->mask = newMask;
    return true;
}

}  // namespace

VisitedDirectories::VisitedDirectories() : slots(inlineTable), mask(inlineSlots - 1), size(0) {
    std::memset(inlineTable, 0xFF, sizeof inlineTable);
}

VisitedDirectories::~VisitedDirectories() {
    if (slots != inlineTable) krnFree(slots);
}

bool visitedContains(const VisitedDirectories& visited, int32_t offset) {
    if (offset < 0) return false;
    const auto key = static_cast<uint32_t>(offset);
    return visited.slots[probe(visited.slots, visited.mask, key)] == key;
}

int32_t visitedAdd(VisitedDirectories* visited, int32_t offset) {
    if (offset < 0) return 1;  // no directory can be entered there; nothing to remember
    const auto key = static_cast<uint32_t>(offset);
    if (visited->slots[probe(visited->slots, visited->mask, key)] == key) return 0;
    // Keep the table at most half full, so that probes stay short.
    if (static_cast<uint32_t>(visited->size + 1) * 2 > visited->mask + 1 && !grow(visited)) return -1;
    visited->slots[probe(visited->slots, visited->mask, key)] = key;
    ++visited->size;
    return 1;
}

}  // namespace pxtif
