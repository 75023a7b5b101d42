// fltComment: one of the ten descriptive texts of a page, copied as the file stores it.
#include <algorithm>
#include <cstring>
#include <limits>

#include "byte_order.h"
#include "kernel_guards.h"
#include "tiff/comment_tags.h"
#include "tiff/directory_chain.h"
#include "tiff/header_reader.h"
#include "tiff/short_text.h"
#include "tiff/tiff_numbers.h"
#include "tiff/visited_directories.h"
#include "tiff/walk_memory.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

using namespace pxtif;

namespace {

// Steps from the first directory to page pageNumber without decoding. A link into the header, or
// one to a directory already reached, ends the chain on the directory before; unlike the page walk,
// this walk reads the link unsigned and follows one into the file's last bytes, and a link the
// kernel cannot seek to is reported, not taken as the end. It goes on from the thread's memory of
// its last walk of the file where that holds (walk_memory.h), and remembers the pages it reaches.
// 1 when the cursor names the page to search and the position is on its first entry, else the
// query's result code.
int32_t walkToCommentPage(int32_t handle, int32_t fileSize, TiffCursor* cursor, int32_t pageNumber) {
    WalkMemory& memory = walkMemory(WalkKind::comments);
    DirectoryReader reader(handle, fileSize, nullptr, 0);
    const int32_t wanted = pageNumber < 1 ? 1 : pageNumber;
    int32_t page = fileSize < 0 ? 0 : recallStart(memory, reader, cursor, wanted);
    if (page == 0) {
        uint64_t digest = 0;
        uint32_t link = 0;
        page = 1;
        if (fileSize >= 0 && readDirectoryDigest(reader, *cursor, &digest, &link)) {
            startWalk(memory, fileSize, *cursor, digest, link);
        } else {
            forgetWalk(memory);
        }
    }
    bool recording = memory.fileSize >= 0 && rememberedPages(memory) == page;
    VisitedDirectories visited;
    visitedAdd(&visited, cursor->directoryOffset);
    const auto reached = [&](int32_t offset) {
        return recording ? rememberedOffset(memory, offset) : visitedContains(visited, offset);
    };
    int32_t linkPosition = cursor->directoryOffset + 2;
    // The memory's reads moved the position; without them it is already on the first entry.
    if (fileSize >= 0 && krnSeek(handle, linkPosition, krnSeekSet) == -1) return pxSeekFailed;
    for (; page < wanted && !(recording && memory.chainEnded); ++page) {
        if (krnSeek(handle, entryBytes * directoryEntryCount(*cursor), krnSeekCurrent) == -1) return pxSeekFailed;
        uint8_t bytes[4];
        if (krnRead(handle, bytes, 4) != 4) return pxShortRead;
        const uint32_t link = pxcommon::readU32(bytes, cursor->byteOrder);
        const auto target = static_cast<int32_t>(link);
        if (linkIntoHeader(link) || reached(target)) {
            if (krnSeek(handle, linkPosition, krnSeekSet) == -1) return pxSeekFailed;
            memory.chainEnded = recording;
            break;
        }
        if (!recording && visitedAdd(&visited, target) < 0) return pxNoMemory;
        // A link beyond the signed range makes the seek fail, as any unreachable place does.
        if (krnSeek(handle, target, krnSeekSet) == -1) return pxSeekFailed;
        uint8_t count[2];
        if (krnRead(handle, count, 2) != 2) return pxShortRead;
        linkPosition = target + 2;
        cursor->directoryOffset = target;
        cursor->entryCount = static_cast<int16_t>(pxcommon::readU16(count, cursor->byteOrder));
        if (!recording) continue;
        uint64_t digest = 0;
        uint32_t stored = 0;
        if (!readDirectoryDigest(reader, *cursor, &digest, &stored) ||
            !rememberPage(memory, target, digest, stored)) {
            // Too long a chain, or a directory that cannot be read whole: the walk goes on by itself.
            for (const int32_t offset : memory.offsets) {
                if (visitedAdd(&visited, offset) < 0) return pxNoMemory;
            }
            forgetWalk(memory);
            recording = false;
        }
        if (krnSeek(handle, linkPosition, krnSeekSet) == -1) return pxSeekFailed;
    }
    return pxOk;
}

// Copies a text of at most four bytes from where it lies: the entry, or (files written in the
// earlier form) the offset the value field names. When that offset names bytes inside the file,
// they are read to tell the forms apart; a failing seek or read there is reported, never taken
// for the entry form.
int32_t copyShortText(int32_t handle, const uint8_t* valueField, uint32_t length, uint32_t offset,
                      int32_t fileSize, CommentBlock* request) {
    uint8_t atOffset[shortTextBytes] = {};
    // Without the file's size the offset is tried all the same.
    const bool inFile = fileSize < 0 || int64_t{offset} + length <= fileSize;
    if (inFile) {
        const auto at = static_cast<int32_t>(offset);
        if (krnSeek(handle, at, krnSeekSet) != at) return pxSeekFailed;
        if (krnRead(handle, atOffset, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) return pxShortRead;
    }
    const uint8_t* text = shortTextInEntry(valueField, length, inFile ? atOffset : nullptr) ? valueField : atOffset;
    std::memcpy(request->textBuffer, text, std::min(request->textBufferSize, length));
    return static_cast<int32_t>(length);
}

// Searches the directory at the current position for tag; copies its text into the host's buffer.
int32_t copyText(int32_t handle, const TiffCursor& cursor, uint16_t tag, int32_t fileSize, CommentBlock* request) {
    const int32_t entries = directoryEntryCount(cursor);
    for (int32_t i = 0; i < entries; ++i) {
        uint8_t entry[entryBytes];
        if (krnRead(handle, entry, entryBytes) != entryBytes) return pxShortRead;
        if (pxcommon::readU16(entry, cursor.byteOrder) != tag) continue;
        const uint32_t length = pxcommon::readU32(entry + 4, cursor.byteOrder);
        const uint32_t offset = pxcommon::readU32(entry + 8, cursor.byteOrder);
        // The length is the result: one beyond the signed range cannot be a text of any file.
        if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return pxShortRead;
        if (request->textBuffer == nullptr) return static_cast<int32_t>(length);
        if (length <= shortTextBytes) return copyShortText(handle, entry + 8, length, offset, fileSize, request);
        // Longer texts lie out of line; the bytes are copied as they stand.
        const auto at = static_cast<int32_t>(offset);
        if (krnSeek(handle, at, krnSeekSet) != at) return pxSeekFailed;
        const auto copied = static_cast<int32_t>(std::min(request->textBufferSize, length));
        if (krnRead(handle, request->textBuffer, copied) != copied) return pxShortRead;
        return static_cast<int32_t>(length);
    }
    return pxNotFound;
}

}  // namespace

int32_t PXTIF_CALL fltComment(CommentBlock* request) {
    if (request->kind < 0 || request->kind >= commentKindCount) return pxBadCommentKind;
    const uint16_t tag = commentTagFor[request->kind];
    int32_t formatCode = 0;
    const int32_t asked = request->formatQuery(request->fileName, &formatCode);
    if (asked != 1) return asked;
    if (formatCode != tiffFormatCode) return 1;

    pxcommon::KrnFile file(request->fileName, krnOpenForReading, krnModeRead);
    if (!file.isOpen()) return pxCannotOpen;
    const int32_t handle = file.handle();
    const int32_t fileSize = krnSeek(handle, 0, krnSeekEnd);
    krnSeek(handle, 0, krnSeekSet);
    TiffCursor cursor{};
    if (!readHeader(handle, &cursor)) return pxNotFound;
    const int32_t walked = walkToCommentPage(handle, fileSize, &cursor, request->pageNumber);
    if (walked != pxOk) return walked;
    return copyText(handle, cursor, tag, fileSize, request);
}
