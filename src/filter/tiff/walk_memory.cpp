/*
 * Lets a walk along a directory chain resume near the page it wants. startWalk clears a record and
 * enters the first page, and rememberPage appends further ones to three parallel vectors and to a
 * hash set of offsets that rememberedOffset searches. On a later call recallStart compares size
 * and header, reads the first directory and the one to start from again, and returns 0 if their
 * digests differ from those remembered.
 */
#include "tiff/walk_memory.h"

#include <algorithm>

#include "byte_order.h"
#include "tiff/directory_chain.h"
#include "tiff/tiff_numbers.h"

namespace pxtif {

namespace {

uint32_t slotOf(int32_t offset, size_t mask) {
    return static_cast<uint32_t>((static_cast<uint32_t>(offset) * 2654435761u) & mask);
}

// Needs a power-of-two table with a free slot, or the probe never ends. With 128 slots, offsets 8
// and 136 both hash to slot 8, so the second goes to slot 9.
void insertSlot(std::vector<int32_t>& slots, int32_t offset) {
    const size_t mask = slots.size() - 1;
    for (size_t i = slotOf(offset, mask);; i = (i + 1) & mask) {
        if (slots[i] == offset) return;
        if (slots[i] == 0) {
            slots[i] = offset;
            return;
        }
    }
}

// Keeps the set at most half full; grows by doubling.
void makeRoom(WalkMemory& memory) {
    // Counts the offset about to be added: 128 slots serve 64 offsets, and the 65th needs 130, so
    // the table doubles to 256. The new mask moves entries, hence the refill from offsets.
    if (memory.slots.size() >= 2 * (memory.offsets.size() + 1)) return;
    std::vector<int32_t> grown(memory.slots.empty() ? 128 : memory.slots.size() * 2, 0);
    for (const int32_t offset : memory.offsets) insertSlot(grown, offset);
    memory.slots.swap(grown);
}

}  // namespace

WalkMemory& walkMemory(WalkKind kind) {
    thread_local WalkMemory comments;
    thread_local WalkMemory hostPages;
    return kind == WalkKind::comments ? comments : hostPages;
}

void forgetWalk(WalkMemory& memory) {
    // This alone makes memoryFitsFile refuse the record; the old header stays in place.
    memory.fileSize = -1;
    memory.offsets.clear();
    memory.digests.clear();
    memory.links.clear();
    memory.slots.clear();
    memory.chainEnded = false;
}

void startWalk(WalkMemory& memory, int32_t fileSize, const TiffCursor& header, uint64_t digest, uint32_t link) {
    forgetWalk(memory);
    memory.fileSize = fileSize;
    memory.header = header;
    rememberPage(memory, header.directoryOffset, digest, link);
}

bool rememberPage(WalkMemory& memory, int32_t offset, uint64_t digest, uint32_t link) {
    // Checked before anything changes, so a refusal leaves the vectors and the set in step.
    if (rememberedPages(memory) >= maxRememberedPages) return false;
    makeRoom(memory);
    memory.offsets.push_back(offset);
    memory.digests.push_back(digest);
    memory.links.push_back(link);
    insertSlot(memory.slots, offset);
    return true;
}

bool rememberedOffset(const WalkMemory& memory, int32_t offset) {
    // Without this, size() - 1 would wrap and the probe would index an empty vector.
    if (memory.slots.empty()) return false;
    const size_t mask = memory.slots.size() - 1;
    for (size_t i = slotOf(offset, mask); memory.slots[i] != 0; i = (i + 1) & mask) {
        if (memory.slots[i] == offset) return true;
    }
    return false;
}

bool memoryFitsFile(const WalkMemory& memory, int32_t fileSize, const TiffCursor& header) {
    return memory.fileSize >= 0 && fileSize >= memory.fileSize && header.byteOrder == memory.header.byteOrder &&
           header.version == memory.header.version && header.directoryOffset == memory.header.directoryOffset &&
           header.entryCount == memory.header.entryCount;
}

bool readDirectoryDigest(DirectoryReader& reader, const TiffCursor& cursor, uint64_t* digest, uint32_t* link) {
    uint8_t chunk[entryBytes * 20];
    if (!reader.read(cursor.directoryOffset, chunk, 2)) return false;
    uint64_t hash = digestBytes(digestSeed, chunk, 2);
    const int64_t entries = int64_t{directoryEntryCount(cursor)} * entryBytes;
    // Up to 20 entries a read: 45 entries (540 bytes) take reads of 240, 240 and 60. The hash runs
    // byte by byte, so the split doesn't affect it.
    for (int64_t done = 0; done < entries;) {
        const auto bytes = static_cast<int32_t>(std::min<int64_t>(entries - done, sizeof chunk));
        if (!reader.read(int64_t{cursor.directoryOffset} + 2 + done, chunk, bytes)) return false;
        hash = digestBytes(hash, chunk, bytes);
        done += bytes;
    }
    int32_t at = 0;
    if (!directoryLinkPosition(cursor, &at) || !reader.read(at, chunk, 4)) return false;
    *digest = hash;
    *link = pxcommon::readU32(chunk, cursor.byteOrder);
    return true;
}

int32_t recallStart(WalkMemory& memory, DirectoryReader& reader, TiffCursor* cursor, int32_t wanted) {
    if (!memoryFitsFile(memory, reader.fileSize(), *cursor)) return 0;
    const int32_t count = rememberedPages(memory);
    // With 3 pages remembered, wanted 5 gives 3 and wanted 0 gives 1.
    const int32_t start = std::min(std::max(wanted, 1), count);
    TiffCursor at = *cursor;
    // The start page comes last, so that the cursor is left on it.
    for (const int32_t index : {0, start - 1}) {
        at = *cursor;
        uint64_t digest = 0;
        uint32_t link = 0;
        const auto i = static_cast<size_t>(index);
        if (!enterDirectory(reader, &at, memory.offsets[i]) || !readDirectoryDigest(reader, at, &digest, &link) ||
            digest != memory.digests[i]) {
            return 0;
        }
        if (link == memory.links[i]) continue;
        // Only the last directory's link may have changed: a page was appended behind it.
        if (index != count - 1) return 0;
        memory.links[i] = link;
        memory.chainEnded = false;
    }
    // A longer file may let the chain go on where it ended: the walk looks again from the last page.
    if (reader.fileSize() != memory.fileSize) memory.chainEnded = false;
    // Stored only after the comparison above; the next call measures growth from here.
    memory.fileSize = reader.fileSize();
    *cursor = at;
    return start;
}

uint64_t digestBytes(uint64_t seed, const uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) seed = (seed ^ bytes[i]) * 1099511628211ull;
    return seed;
}

}  // namespace pxtif
