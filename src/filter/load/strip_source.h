// The strip source: the one way the load readers take the bytes of a page's strips (or tiles), in
// the order of the strip table, through one buffer whose size each compression's policy gives.
//
// A reader takes its strips in one of these ways:
// - whole: one strip at a time into the buffer (nextWholeStrip, or stripHead for a decoder that
//   reads the rest of a long strip itself);
// - streamed rows: the strips as one stream of stored rows, read ahead in blocks (fillRow, takeRow,
//   skipStripRest);
// - streamed codes: the strips as one stream of coded bytes, whose rows may run past a strip's
//   end (readCodes, codeRowDone, skipCodeStrip);
// - plane rows: one row of one strip of a plane, where it lies (readPlaneRow).
// Each way keeps the kernel calls its reader made before they shared this source (the fault-plan
// tests see them); only the block sizes of the policy table below were chosen since.
#pragma once

#include <cstdint>

#include "kernel_guards.h"
#include "strip_walk.h"
#include "load/load_limits.h"
#include "load/page_load.h"
#include "load/span_feed.h"

namespace pxtif {

// How a compression's reader takes its strips, as data.
struct StripBufferPolicy {
    int32_t streamBytes;         // the buffer a streamed page reads through, at most
    int32_t smallestStream;      // on short memory the streamed buffer halves down to this; 0: it does not halve
    bool streamWholeRows;        // the streamed buffer holds a whole number of stored rows
    int32_t wholeStripSlack;     // whole strips: bytes the buffer has past the largest strip
    int32_t smallestWholeStrip;  // whole strips: the buffer has at least this
    int32_t largestWholeStrip;   // whole strips: at most this (a longer strip is read on by its decoder);
                                 // 0: the largest strip whole, within the load's bound
};

// Stored rows and PackBits codes are read ahead in blocks of 256 KiB: every read is a system call,
// whose fixed cost at 32 or 64 KiB a read made these loads about a tenth slower than at 128 KiB
// and more, while 256 KiB still stays in the second-level cache for the rows taken from it. The
// size is fixed, not cut to a small page's strips, so that a page's peak memory is the same
// whatever its height. Blocks of stored rows hold whole rows, so that no row straddles two blocks
// and is copied twice.
constexpr StripBufferPolicy uncompressedStrips{262144, 0, true, 0, 0, 0};
constexpr StripBufferPolicy packBitsStrips{262144, 0, false, 0, 0, 0};
// A one-strip page streams through 31 KiB (down to 992 bytes); other pages take each strip whole,
// with four bytes to spare for the decoder's look-ahead.
constexpr StripBufferPolicy mhStrips{31744, 992, false, 4, 0, 0};
// A one-strip plane streams through 60 KiB (down to 960 bytes); strips up to 1 MiB are read whole,
// longer ones read on by the decoder through the same buffer.
constexpr StripBufferPolicy lzwStrips{61440, 960, false, 0, 16, 1 << 20};

// Strips whose ends one block of streamed rows may hold; a refill stops at the last of them.
constexpr int32_t stripSourceEnds = 32;

// A read() copies from the page cache, whose bytes lie at (file offset mod 4096) in their page.
// When the destination sits a little past the source modulo 4096, the copy's loads falsely wait
// on its stores (4K aliasing) and the copy runs at a fraction of its speed; kernel blocks start 16
// bytes past malloc's, which itself starts large blocks 16 bytes into a page. So a streamed block
// is this much larger, and each refill puts its bytes where their address has the phase of their
// file offset. Only the address changes: the reads and their sizes stay as they were.
constexpr int32_t streamPhaseSpan = 4096;

// Bytes of a strip that the source put into its buffer.
struct StripSpan {
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    uint32_t bytesLeft = 0;     // stripHead: bytes of the strip behind the span, still in the file
    int32_t resumeOffset = -1;  // stripHead: where they begin (-1: not a 32-bit offset)
    bool reached = false;       // stripHead: the strip's offset could be sought
};

// Where the source stands in the strip table and the file (the strip walk's cursor, by its rules
// for a table fitted to the file).
using pxcommon::StripTableCursor;

struct StripSource {
    int32_t handle = -1;
    const TiffDirectory* directory = nullptr;
    pxcommon::KrnBlock block;
    int32_t blockSize = 0;  // bytes the source reads into at once (not counting phaseSlack)
    int32_t phaseSlack = 0;  // streamed rows and codes: bytes block has past blockSize to put data in phase
    uint8_t* data = nullptr;  // streamed rows and codes: where the last refill put its bytes in block
    int64_t streamAt = -1;    // streamed: the file offset the next read is expected at (-1: not known)
    int32_t wholeStripSlack = 0;  // the policy's
    StripTableCursor cursor;
    bool oneStrip = false;  // the page's only strip is read on from the file position, whatever its count says
    // Streamed rows: the block holds the strips' bytes as one stream, strip after strip. A read that
    // brings nothing ends the row that meets it; met while filling the block, it waits at the
    // block's end (pendingStop).
    int32_t position = 0;  // next unused byte of block
    int32_t filled = 0;    // bytes the last refill put into block
    bool ended = false;    // oneStrip: a read brought nothing, so the file holds no more
    bool pendingStop = false;
    int32_t endCount = 0;
    int32_t stripEnds[stripSourceEnds] = {};  // where in block each strip read whole by the refill ends
    // Streamed codes: strips that follow one another in the file are one stream.
    int64_t codeStripLeft = 0;  // coded bytes of the current strip not yet consumed by its rows
    int32_t nextCodeStrip = 1;  // the strip after the current one
    int32_t runLast = 0;        // the last strip of the run of following strips being read
    int64_t runUnread = 0;      // bytes from the file position to the end of that run
    bool seeksEachRead = false; // streamed codes: the file is shared with other streams (planes), so
                                // each read seeks to where this stream stands first
    bool reversesBits = false;  // whole strips and their feed: FillOrder 2 bytes are turned around as
                                // they are read, before a decoder sees them
};

// Sets the source up on the page's strips and obtains its buffer: policy.streamBytes (halving if
// the policy says so) when streamed, else one to hold the largest strip as the policy bounds it.
// pxOk or pxNoMemory.
int32_t beginStripSource(StripSource* source, const PageLoad& page, const StripBufferPolicy& policy, bool streamed);

// Sets the source up on the page's strip table without a buffer, for plane rows.
void openStripTable(StripSource* source, const PageLoad& page);

// Moves the file to a strip's offset; one that cannot be sought moves it to the end, so that what
// is read next comes from nothing instead of from unrelated bytes.
void seekStrip(int32_t handle, uint32_t stripOffset);

// --- whole strips

// Seeks strip index and reads its first bytes, as many as the buffer holds (boundedByCount) or as
// the buffer holds whatever the count says; the span also tells what of the strip is left behind
// it. An index past the table, or an offset that cannot be sought, gives an empty span (reached
// false).
StripSpan stripHead(StripSource* source, int64_t index, bool boundedByCount);

// The next strip in table order, read whole into the buffer (as far as the buffer, less the
// policy's slack, holds it), in as many reads as the file needs; no seek when it starts where the
// last read ended. An empty or unreadable strip gives an empty span and is done with, so that the
// n-th call always reads the n-th strip.
StripSpan nextWholeStrip(StripSource* source);

// A feed for a decoder that reads on through the source's buffer (after stripHead): each span is
// one krnRead into the buffer, after a krnSeek when the decoder names where its bytes resume.
SpanFeed stripFeed(StripSource* source);

// --- streamed rows (the caller has sought the strip of a one-strip page)

// Fills target with byteCount bytes of strip data, as far as the data reaches. The reads come
// exactly as if target were read on its own: a read that gives nothing (the file or the strip
// table ends, a strip is empty or cannot be sought) ends this fill, and the next fill goes on
// after it; on a page of one strip nothing more is read then. The bytes filled.
int32_t fillRow(StripSource* source, uint8_t* target, int32_t byteCount);

// The next byteCount bytes when the block holds them all: they are used up and handed out where
// they lie, so that a row needs no copy. nullptr otherwise (fillRow then fills the row).
inline uint8_t* takeRow(StripSource* source, int32_t byteCount) {
    if (byteCount <= 0 || source->filled - source->position < byteCount) return nullptr;
    uint8_t* at = source->data + source->position;
    source->position += byteCount;
    return at;
}

// True when the block is used up and the next fillRow of byteCount bytes would start by refilling
// it (no stop waits, and the row is shorter than the block).
inline bool rowBlockUsedUp(const StripSource& source, int32_t byteCount) {
    return source.position >= source.filled && !source.pendingStop && byteCount < source.blockSize;
}

// Refills the block with streamed rows, as fillRow does when the block is used up: on a page of
// several strips, strip after strip until the block is full; strips that follow on in the file
// come with one read. False when the first read brings nothing.
bool refillRows(StripSource* source);

// Drops what is left of the current strip, so that the next fill starts the next strip. A page of
// one strip has no next strip and is left as it is.
void skipStripRest(StripSource* source);

// True once no stored row byte is left to come: the block is used up and the strip table has
// ended (on a page of one strip, a read has brought nothing). Every later fill then leaves its
// target as it is and asks the file nothing.
inline bool rowsExhausted(const StripSource& source) {
    if (source.position < source.filled || source.pendingStop) return false;
    if (source.oneStrip) return source.ended;
    return source.cursor.tableEnded && source.cursor.stripBytesLeft <= 0;
}

// --- streamed codes

// Seeks the first strip and starts the stream there.
void startCodeStream(StripSource* source);

// Reads the next coded bytes into the block, in phase with their file offset (*bytes tells where),
// blockSize at most: up to the end of the run of strips that follow one another from the file
// position, or blockSize bytes once past it (a row's codes may run on past its strip). What
// krnRead returned.
int32_t readCodes(StripSource* source, uint8_t** bytes);

// Counts a row's consumed coded bytes against its strip and, when the strip is used up, moves to
// the next one: on with the buffered bytes when it follows on in the file and the row ended
// exactly there (true), else with a seek (false: the caller drops what it buffered).
bool codeRowDone(StripSource* source, int64_t consumed, bool inputEnded);

// The rest of the current strip is skipped (tile rows below the bitmap): the next row starts the
// next strip with a seek. False: the caller drops what it buffered.
bool skipCodeStrip(StripSource* source);

// --- plane rows

// Reads bytes of strip index from byte at of the strip into target, when the strip holds them
// (as far as it does); a strip that cannot be sought or holds nothing there leaves target as it is.
void readPlaneRow(const StripSource& source, int64_t index, int64_t at, uint8_t* target, int32_t bytes);

}  // namespace pxtif
