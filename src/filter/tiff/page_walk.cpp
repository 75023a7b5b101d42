/*
 * Follows the directory chain, decoding one directory a page. walkToPage starts at the header and
 * counts pages, while walkToLastDirectory goes on from a directory already decoded and needs its
 * fileSize set. Both advance through stepToNextPage, so they share its rule for where a chain ends
 * and its record of visited offsets, which must hold the starting directory before the first step.
 */
#include "tiff/page_walk.h"

#include "tiff/directory_chain.h"
#include "tiff/directory_decoder.h"
#include "tiff/header_reader.h"
#include "tiff/strip_tables.h"
#include "tiff/visited_directories.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// An unreadable link, a repeated directory and one that does not decode all count as chainEnded,
// so damage after a good page shortens the chain instead of failing the walk.
enum Step : int32_t { stepped = 1, chainEnded = 0, noMemory = -1 };

// One page further: follow the link, decode the directory into a scratch record, and take it only
// when it decoded. The cursor and directory are unchanged unless the step succeeds.
int32_t stepToNextPage(DirectoryReader& reader, TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode,
                       VisitedDirectories* visited) {
    int32_t link = 0;
    if (!readDirectoryLink(reader, *cursor, &link)) return chainEnded;
    if (visitedContains(*visited, link)) return chainEnded;
    if (visitedAdd(visited, link) < 0) return noMemory;

    TiffCursor next = *cursor;
    if (!enterDirectory(reader, &next, link)) return chainEnded;
    TiffDirectory scratch = *directory;  // carries the fields decoding leaves alone
    if (!decodeDirectory(reader, next, &scratch, fullMode)) return chainEnded;
    // The old tables go first, since the assignment below overwrites the pointers to them.
    releaseStripTables(directory);
    *directory = scratch;
    *cursor = next;
    return stepped;
}

}  // namespace

WalkResult walkToPage(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t pageNumber,
                   int32_t fullMode, int32_t* describedPage) {
    directory->fileSize = krnSeek(handle, 0, krnSeekEnd);
    uint8_t window[directoryWindowBytes];
    DirectoryReader reader(handle, directory->fileSize, window, directoryWindowBytes);
    if (!readHeader(reader, cursor)) return WalkResult::notTiff;
    if (!decodeDirectory(reader, *cursor, directory, 0)) return WalkResult::notTiff;

    VisitedDirectories visited;
    visitedAdd(&visited, cursor->directoryOffset);  // the first offset always fits the inline table
    int32_t page = 1;
    // With pageNumber 5 and a chain of three directories, the third step finds the chain ended and
    // page stays 3.
    while (page < pageNumber) {
        const int32_t step = stepToNextPage(reader, cursor, directory, 0, &visited);
        if (step == noMemory) return WalkResult::noMemory;
        if (step == chainEnded) break;
        ++page;
    }
    *describedPage = page;
    if (fullMode == 0) return WalkResult::described;

    // The steps above decoded without strip tables, so the page reached is entered again and
    // decoded in the caller's mode; the copy leaves *cursor as the walk set it.
    TiffCursor reached = *cursor;
    if (!enterDirectory(reader, &reached, cursor->directoryOffset) ||
        !decodeDirectory(reader, reached, directory, fullMode)) {
        return page == 1 ? WalkResult::notTiff : WalkResult::pageUnreadable;
    }
    return WalkResult::described;
}

WalkResult walkToLastDirectory(int32_t handle, TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode,
                            int32_t* linkPosition) {
    uint8_t window[directoryWindowBytes];
    DirectoryReader reader(handle, directory->fileSize, window, directoryWindowBytes);
    VisitedDirectories visited;
    visitedAdd(&visited, cursor->directoryOffset);
    for (;;) {
        const int32_t step = stepToNextPage(reader, cursor, directory, fullMode, &visited);
        if (step == noMemory) {
            releaseStripTables(directory);
            return WalkResult::noMemory;
        }
        if (step == chainEnded) break;
    }
    // A failed step leaves cursor on the last directory that decoded, so this is the position of
    // that directory's link.
    return directoryLinkPosition(*cursor, linkPosition) ? WalkResult::described : WalkResult::linkOutOfRange;
}

}  // namespace pxtif
