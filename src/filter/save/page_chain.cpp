#include "save/page_chain.h"

#include "byte_order.h"
#include "kernel_guards.h"
#include "save/file_output.h"
#include "tiff/directory_chain.h"
#include "tiff/header_reader.h"
#include "tiff/page_walk.h"
#include "tiff/strip_tables.h"
#include "tiff/tiff_numbers.h"
#include "tiff/visited_directories.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

struct LastDirectory {
    int32_t linkPosition;
    char byteOrder;
};

// The walk also stops at a directory it reaches but does not take: one already walked, or one that
// does not decode (or not just now, for want of memory or a failed read). Putting the new page's
// link in place of such a link would cut pages off the chain, so only a link that ends the chain by
// itself is replaced: 0, or one that names no place where the chain step looks for a directory.
bool linkEndsTheChain(int32_t handle, char byteOrder, int32_t fileSize, int32_t linkPosition) {
    uint8_t bytes[4];
    if (krnSeek(handle, linkPosition, krnSeekSet) != linkPosition || krnRead(handle, bytes, 4) != 4) return false;
    const auto link = static_cast<int32_t>(pxcommon::readU32(bytes, byteOrder));
    return linkEndsChain(link, fileSize);
}

// In a file whose directories overlap, the last directory's link may lie inside an earlier
// directory of the chain, or inside the header (a directory that begins within its first eight
// bytes): the new page's offset would then overwrite that directory's entries or link, or the
// header's offset of the first directory, cutting the chain (and the new page) off while the save
// reports success. Goes along the chain again from the header to the directory whose link this is:
// described when neither the header nor a directory before it covers a byte of the link, notTiff
// when one does or the chain cannot be followed again, noMemory when no memory is left for the
// record of directories reached.
WalkResult linkBelongsToItsDirectory(int32_t handle, int32_t fileSize, int32_t linkPosition) {
    if (linkPosition < headerBytes) return WalkResult::notTiff;
    TiffCursor cursor{};
    if (krnSeek(handle, 0, krnSeekSet) != 0 || !readHeader(handle, &cursor)) return WalkResult::notTiff;
    VisitedDirectories visited;
    for (;;) {
        int32_t ownLink = 0;
        if (!directoryLinkPosition(cursor, &ownLink)) return WalkResult::notTiff;
        if (ownLink == linkPosition) return WalkResult::described;
        const bool covers = int64_t{linkPosition} < int64_t{ownLink} + 4 && int64_t{linkPosition} + 4 > cursor.directoryOffset;
        if (covers) return WalkResult::notTiff;
        const int32_t added = visitedAdd(&visited, cursor.directoryOffset);
        if (added < 0) return WalkResult::noMemory;
        if (added == 0) return WalkResult::notTiff;
        if (krnSeek(handle, ownLink, krnSeekSet) != ownLink || !nextDirectory(handle, &cursor, fileSize)) return WalkResult::notTiff;
    }
}

// Walks the whole chain of the open file; the walk never loops. described; notTiff when the file is
// not a TIFF file whose header and first directory read, or when its chain does not end cleanly;
// noMemory when no memory is left.
WalkResult findLastDirectory(int32_t handle, LastDirectory* last) {
    TiffCursor cursor{};
    TiffDirectory directory{};
    int32_t page = 0;
    const WalkResult walked = walkToPage(handle, &cursor, &directory, 1, 1, &page);
    if (walked != WalkResult::described) return walked;
    const WalkResult found = walkToLastDirectory(handle, &cursor, &directory, 1, &last->linkPosition);
    releaseStripTables(&directory);
    if (found != WalkResult::described) return found;
    last->byteOrder = cursor.byteOrder;
    if (!linkEndsTheChain(handle, cursor.byteOrder, directory.fileSize, last->linkPosition)) return WalkResult::notTiff;
    return linkBelongsToItsDirectory(handle, directory.fileSize, last->linkPosition);
}

// Points the last directory's link at the old end of the file, where the new directory begins.
int32_t linkNewPage(const SaveBlock* request, const LastDirectory& last, SaveTarget* target) {
    pxcommon::KrnFile file(request->fileName, krnOpenForAppending, krnModeWrite);
    if (!file.isOpen()) return pxCannotCreate;
    const int32_t handle = file.handle();
    const int32_t newDirectory = krnSeek(handle, 0, krnSeekEnd);
    if (newDirectory < 0 || krnSeek(handle, last.linkPosition, krnSeekSet) != last.linkPosition) return pxSeekFailed;
    uint8_t link[4];
    pxcommon::writeU32(link, static_cast<uint32_t>(newDirectory), last.byteOrder);
    if (pxtif::writeAll(handle, link, 4) != pxOk) return pxShortWrite;
    if (krnSeek(handle, newDirectory, krnSeekSet) != newDirectory) return pxSeekFailed;
    *target = SaveTarget{0, newDirectory, last.byteOrder};
    return file.release();
}

}  // namespace

int32_t openTarget(const SaveBlock* request, SaveTarget* target) {
    const bool appending = request->pageNumber > 1 || (request->flags & saveFlagAppend) != 0;
    if (appending) {
        pxcommon::KrnFile reader(request->fileName, krnOpenForReading, krnModeRead);
        if (reader.isOpen()) {
            LastDirectory last{};
            const WalkResult found = findLastDirectory(reader.handle(), &last);
            reader.close();
            if (found == WalkResult::noMemory) return pxNoMemory;
            if (found != WalkResult::described) return pxCannotCreate;  // not a TIFF file we may add a page to
            return linkNewPage(request, last, target);
        }
        if (reader.handle() == krnFileTooLarge) return pxCannotCreate;  // never empty a file we cannot read
        // A file that exists but does not open for reading is not ours to empty.
        pxcommon::KrnFile existing(request->fileName, krnOpenForAppending, krnModeWrite);
        if (existing.isOpen()) return pxCannotCreate;
    }
    const int32_t handle = krnOpen(request->fileName, krnOpenForCreating, krnModeWrite);
    if (handle < 0) return pxCannotCreate;
    *target = SaveTarget{1, 0, byteOrderIntel};
    return handle;
}

}  // namespace pxtif
