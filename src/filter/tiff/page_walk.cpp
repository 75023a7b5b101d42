#include "tiff/page_walk.h"

#include "tiff/directory_chain.h"
#include "tiff/directory_decoder.h"
#include "tiff/header_reader.h"
#include "tiff/strip_tables.h"
#include "tiff/visited_directories.h"
#include "tiff/walk_memory.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// An unreadable link, a repeated directory and one that does not decode all count as chainEnded,
// so damage after a good page shortens the chain instead of failing the walk.
enum Step : int32_t { stepped = 1, chainEnded = 0, noMemory = -1 };

// The directories a walk has reached: those of this walk alone, or the thread's memory of the file,
// which holds every page before the one the walk goes on from.
struct ReachedDirectories {
    VisitedDirectories local;
    const WalkMemory* remembered = nullptr;  // when set, the walk's pages are the memory's

    bool contains(int32_t offset) const {
        return remembered != nullptr ? rememberedOffset(*remembered, offset) : visitedContains(local, offset);
    }
    // The memory adds its pages itself, once they decoded.
    int32_t add(int32_t offset) { return remembered != nullptr ? 1 : visitedAdd(&local, offset); }
};

// One page further: follow the link, decode the directory into a scratch record, and take it only
// when it decoded. The cursor and directory are unchanged unless the step succeeds.
int32_t stepToNextPage(DirectoryReader& reader, TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode,
                       ReachedDirectories* reached) {
    int32_t link = 0;
    if (!readDirectoryLink(reader, *cursor, &link)) return chainEnded;
    if (reached->contains(link)) return chainEnded;
    if (reached->add(link) < 0) return noMemory;

    TiffCursor next = *cursor;
    if (!enterDirectory(reader, &next, link)) return chainEnded;
    TiffDirectory scratch = *directory;  // carries the fields decoding leaves alone
    if (!decodeDirectory(reader, next, &scratch, fullMode)) return chainEnded;
    releaseStripTables(directory);
    *directory = scratch;
    *cursor = next;
    return stepped;
}

// Steps on from page `page` (held by cursor and directory) until page `wanted` or the end of the
// chain, adding each page reached to the memory while it keeps up with the walk. The page reached,
// or noMemory.
int32_t walkOn(DirectoryReader& reader, WalkMemory& memory, TiffCursor* cursor, TiffDirectory* directory,
               int32_t fullMode, int32_t page, int32_t wanted) {
    ReachedDirectories reached;
    bool recording = memory.fileSize >= 0 && rememberedPages(memory) == page;
    if (recording) {
        reached.remembered = &memory;
    } else {
        visitedAdd(&reached.local, cursor->directoryOffset);  // the first offset always fits the inline table
    }
    while (page < wanted) {
        if (recording && memory.chainEnded) break;
        const int32_t step = stepToNextPage(reader, cursor, directory, fullMode, &reached);
        if (step == noMemory) return noMemory;
        if (step == chainEnded) {
            memory.chainEnded = recording;
            break;
        }
        ++page;
        if (!recording) continue;
        uint64_t digest = 0;
        uint32_t link = 0;
        if (readDirectoryDigest(reader, *cursor, &digest, &link) && rememberPage(memory, cursor->directoryOffset, digest, link)) {
            continue;
        }
        // A chain longer than the memory holds, or a directory that cannot be read twice: the walk
        // goes on by itself, knowing every page reached so far.
        for (const int32_t offset : memory.offsets) {
            if (visitedAdd(&reached.local, offset) < 0) return noMemory;
        }
        if (visitedAdd(&reached.local, cursor->directoryOffset) < 0) return noMemory;
        reached.remembered = nullptr;
        forgetWalk(memory);
        recording = false;
    }
    return page;
}

// Starts the memory afresh at the first page (which the cursor names); forgets it when the page's
// directory cannot be read for its digest.
void rememberFirstPage(WalkMemory& memory, DirectoryReader& reader, const TiffCursor& header) {
    uint64_t digest = 0;
    uint32_t link = 0;
    if (readDirectoryDigest(reader, header, &digest, &link)) startWalk(memory, reader.fileSize(), header, digest, link);
    else forgetWalk(memory);
}

// In full mode, the page reached decoded again with its strip tables.
WalkResult decodeReachedPage(DirectoryReader& reader, const TiffCursor& cursor, TiffDirectory* directory, int32_t fullMode,
                             int32_t page) {
    if (fullMode == 0) return WalkResult::described;
    TiffCursor reached = cursor;
    if (!enterDirectory(reader, &reached, cursor.directoryOffset) || !decodeDirectory(reader, reached, directory, fullMode)) {
        return page == 1 ? WalkResult::notTiff : WalkResult::pageUnreadable;
    }
    return WalkResult::described;
}

}  // namespace

WalkResult walkToPage(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t pageNumber,
                   int32_t fullMode, int32_t* describedPage) {
    directory->fileSize = krnSeek(handle, 0, krnSeekEnd);
    uint8_t window[directoryWindowBytes];
    DirectoryReader reader(handle, directory->fileSize, window, directoryWindowBytes);
    if (!readHeader(reader, cursor)) return WalkResult::notTiff;
    if (!decodeDirectory(reader, *cursor, directory, 0)) return WalkResult::notTiff;

    ReachedDirectories visited;
    visitedAdd(&visited.local, cursor->directoryOffset);  // the first offset always fits the inline table
    int32_t page = 1;
    while (page < pageNumber) {
        const int32_t step = stepToNextPage(reader, cursor, directory, 0, &visited);
        if (step == noMemory) return WalkResult::noMemory;
        if (step == chainEnded) break;
        ++page;
    }
    *describedPage = page;
    return decodeReachedPage(reader, *cursor, directory, fullMode, page);
}

WalkResult walkToPageRemembering(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t pageNumber,
                   int32_t fullMode, int32_t* describedPage) {
    directory->fileSize = krnSeek(handle, 0, krnSeekEnd);
    uint8_t window[directoryWindowBytes];
    DirectoryReader reader(handle, directory->fileSize, window, directoryWindowBytes);
    if (!readHeader(reader, cursor)) return WalkResult::notTiff;
    const TiffCursor header = *cursor;
    WalkMemory& memory = walkMemory(WalkKind::hostPages);
    const int32_t wanted = pageNumber < 1 ? 1 : pageNumber;
    int32_t page = recallStart(memory, reader, cursor, wanted);
    if (page > 0 && !decodeDirectory(reader, *cursor, directory, 0)) page = 0;
    if (page == 0) {
        *cursor = header;
        if (!decodeDirectory(reader, *cursor, directory, 0)) {
            forgetWalk(memory);
            return WalkResult::notTiff;
        }
        rememberFirstPage(memory, reader, header);
        page = 1;
    }
    page = walkOn(reader, memory, cursor, directory, 0, page, wanted);
    if (page == noMemory) return WalkResult::noMemory;
    *describedPage = page;
    return decodeReachedPage(reader, *cursor, directory, fullMode, page);
}

WalkResult walkToLastDirectory(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode,
                            int32_t* linkPosition) {
    uint8_t window[directoryWindowBytes];
    DirectoryReader reader(handle, directory->fileSize, window, directoryWindowBytes);
    ReachedDirectories visited;
    visitedAdd(&visited.local, cursor->directoryOffset);
    for (;;) {
        const int32_t step = stepToNextPage(reader, cursor, directory, fullMode, &visited);
        if (step == noMemory) {
            releaseStripTables(directory);
            return WalkResult::noMemory;
        }
        if (step == chainEnded) break;
    }
    return directoryLinkPosition(*cursor, linkPosition) ? WalkResult::described : WalkResult::linkOutOfRange;
}

}  // namespace pxtif
