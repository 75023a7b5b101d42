// What a thread's last walk along a file's directory chain found: each page's directory offset,
// so that asking for page n + 1 after page n reads one directory, not n.
//
// The memory is used only while the file is plainly the one it was made from. On every use the
// file must be as long as it was or longer (a file appended to keeps its earlier directories where
// they were; one cut short forgets everything), its header must be the same, and the first
// directory and the one the walk starts from must hold the same entries and, but for the last,
// the same link. When the file grew, or the last directory's link changed, the walk steps on from
// the last page remembered, as a walk from the start would. Anything else starts afresh.
//
// Each walk with its own rule of where the chain ends has its own record: fltComment's walk, and
// the page walk of the host's look at a page (walkToPageRemembering). A record holds one file at a time and at most maxRememberedPages pages; a chain longer than
// that is walked from its start every time, as without the memory. The records live as long as
// the thread and hold their memory outside the kernel's blocks, which each call still gives back
// as it must.
#pragma once

#include <cstdint>
#include <vector>

#include "tiff/directory_reader.h"
#include "tiff/tiff_cursor.h"

namespace pxtif {

constexpr int32_t maxRememberedPages = 1 << 18;

struct WalkMemory {
    int32_t fileSize = -1;   // -1: nothing remembered
    TiffCursor header{};     // byte order, version, first directory and its entry count
    std::vector<int32_t> offsets;   // page n's directory at offsets[n - 1]
    std::vector<uint64_t> digests;  // of each directory's entry count and entries
    std::vector<uint32_t> links;    // each directory's link as stored
    bool chainEnded = false;        // offsets holds every page the walk reaches
    // The offsets as a set, for the rule that a link back to a page reached ends the chain:
    // open addressing, 0 for a free slot (no directory lies at 0).
    std::vector<int32_t> slots;
};

enum class WalkKind : uint8_t { comments, hostPages };

// The calling thread's record of that walk.
WalkMemory& walkMemory(WalkKind kind);

void forgetWalk(WalkMemory& memory);
// Starts remembering a new walk of this file at its first page.
void startWalk(WalkMemory& memory, int32_t fileSize, const TiffCursor& header, uint64_t digest, uint32_t link);
// Adds the next page reached; false when the chain is longer than the memory holds (the caller
// then forgets it).
bool rememberPage(WalkMemory& memory, int32_t offset, uint64_t digest, uint32_t link);
bool rememberedOffset(const WalkMemory& memory, int32_t offset);
inline int32_t rememberedPages(const WalkMemory& memory) { return static_cast<int32_t>(memory.offsets.size()); }

// Whether the memory may stand for this file, by the checks above that need no directory read:
// its size and header.
bool memoryFitsFile(const WalkMemory& memory, int32_t fileSize, const TiffCursor& header);

// The digest of the cursor's directory (its entry count and entries) and its link as stored; false
// when they cannot be read.
bool readDirectoryDigest(DirectoryReader& reader, const TiffCursor& cursor, uint64_t* digest, uint32_t* link);

// The page a walk to page `wanted` may go on from (the last remembered one when wanted lies past
// it), with *cursor on it: the memory fits the file by the checks above, and the first directory
// and that page's read the same. 0 when the walk must start afresh; *cursor is then unchanged.
// The header cursor comes in *cursor.
int32_t recallStart(WalkMemory& memory, DirectoryReader& reader, TiffCursor* cursor, int32_t wanted);

// FNV-1a over bytes, continued from seed; a directory's digest covers its count and entries.
constexpr uint64_t digestSeed = 14695981039346656037ull;
uint64_t digestBytes(uint64_t seed, const uint8_t* bytes, int32_t count);

}  // namespace pxtif
