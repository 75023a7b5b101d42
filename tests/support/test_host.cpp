/*
 * Plays the host program for both directions of the filter: it collects the rows a load delivers
 * and serves a save from rows held in memory. For a load, loadRequest ties collectRows to the
 * caller's image record. For a save, describeSource or a fill function sets up the image first,
 * setRows may then replace its rows, and saveRequest ties in the three callbacks. prepareRows
 * hands out the work bitmap and row buffer, getRow fills that buffer one row per call, and
 * releaseRows takes it back. The callbacks share state through an integer that holds the record's
 * address, so the record must outlive the request.
 */
#include "support/test_host.h"

#include <algorithm>
#include <cstring>

namespace testhost {

HostBitmap hostBitmap(const BitmapSetup& setup) {
    HostBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.bitsPerPixel = setup.bits;
    // A width of 0 or less skips the kernel's setup and leaves the dimensions zero. Colour count
    // and flags are stored afterwards, so the setup's values stand whatever the kernel put there.
    if (setup.width > 0) krnInitBitmap(&bitmap, setup.width, setup.height, setup.bits);
    bitmap.colorCount = setup.colorCount;
    bitmap.flags = setup.flags;
    return bitmap;
}

int32_t usedRowBytes(const HostBitmap* bitmap) {
    // Rounds up to whole bytes without line padding: 13 pixels at 1 bit take (13 + 7) / 8 = 2
    // bytes. The product is formed in 64 bits so that a wide, deep row cannot overflow it.
    return static_cast<int32_t>((static_cast<int64_t>(bitmap->width) * bitmap->bitsPerPixel + 7) / 8);
}

int32_t PXTIF_CALL collectRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* image = reinterpret_cast<CollectedImage*>(userData);
    ++image->calls;
    if (image->keepRows) {
        image->rowCounts.push_back(rowCount);
        // A negative rowBytes means the width is worked out from the bitmap; 0 is a real setting
        // and keeps empty rows.
        const int32_t keep = image->rowBytes >= 0 ? image->rowBytes : usedRowBytes(bitmap);
        for (int32_t r = 0; r < rowCount; ++r) {
            // Rows lie bytesPerLine apart, padding included, while only the first keep bytes are
            // copied.
            const uint8_t* row = rows + static_cast<int64_t>(r) * bitmap->bytesPerLine;
            image->rows.emplace_back(row, row + keep);
        }
    }
    image->rowsSeen += rowCount;
    // Calls count from 1, so a stopAtCall of 0 never matches. The stopping call's rows have
    // already been recorded here.
    if (image->stopAtCall == image->calls) return image->stopValue;
    return 1;
}

// The request borrows the path's characters and the addresses inside loaded, so both must stay
// alive and in place until the load is over.
LoadBlock loadRequest(const std::string& path, int32_t pageNumber, Loaded* loaded) {
    LoadBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &loaded->bitmap;
    request.rowCallback = collectRows;
    request.userData = reinterpret_cast<uintptr_t>(&loaded->image);
    request.pageNumber = pageNumber;
    return request;
}

int32_t PXTIF_CALL prepareRows(HostBitmap* source, HostBitmap** workBitmap, int32_t bits, uint32_t* flags,
                               uint8_t** rowBuffer, int32_t, uintptr_t userData, uintptr_t, uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<RowSource*>(userData);
    ++host->prepareCalls;
    host->preparedBits = bits;
    host->flagsAtPrepare = *flags;
    *releaseToken = reinterpret_cast<uintptr_t>(host);  // the release callback's only way back
    // The token is already set at this point, so releaseRows can find the host even after a
    // refusal. onlyBits above 0 accepts just that depth.
    if (source != &host->source || (host->onlyBits > 0 && bits != host->onlyBits)) return -1000;
    *workBitmap = host->giveNoWorkBitmap ? nullptr : &host->work;
    const int32_t lineBytes = host->work.bytesPerLine > 0 ? host->work.bytesPerLine : 4;
    if (host->rowBufferFromKernel) {
        *rowBuffer = static_cast<uint8_t*>(krnAlloc(lineBytes));
    } else {
        // The host keeps ownership of this buffer, and the pointer handed out holds only until the
        // vector is next resized or assigned.
        host->ownRowBuffer.assign(static_cast<size_t>(lineBytes), 0);
        *rowBuffer = host->ownRowBuffer.data();
    }
    return host->prepareResult;
}

int32_t PXTIF_CALL getRow(HostBitmap*, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex, int32_t rowCount,
                          uint32_t, uintptr_t userData, uintptr_t) {
    auto* host = reinterpret_cast<RowSource*>(userData);
    host->requestedRows.push_back(rowIndex);
    // The call is recorded before this test, so failRowCall 1 fails the first request and 0 fails
    // none.
    if (host->failRowCall == static_cast<int32_t>(host->requestedRows.size())) return host->failRowResult;
    if (rowCount != 1 || workBitmap != &host->work || rowIndex < 0 ||
        rowIndex >= static_cast<int32_t>(host->rows.size()))
        return -999;
    const Row& row = host->rows[static_cast<size_t>(rowIndex)];
    // Copies the whole stored row, so no row may be longer than the line buffer prepareRows handed
    // out.
    std::memcpy(rowBuffer, row.data(), row.size());
    return 1;
}

int32_t PXTIF_CALL releaseRows(HostBitmap*, HostBitmap** workBitmap, uint32_t*, uint8_t** rowBuffer,
                               uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<RowSource*>(*releaseToken);
    ++host->releaseCalls;
    host->rowBufferAtRelease = *rowBuffer;
    // Only a kernel buffer is freed; the host's own vector keeps its memory.
    if (host->rowBufferFromKernel) krnFree(*rowBuffer);
    *rowBuffer = nullptr;
    *workBitmap = nullptr;
    return 1;
}

void describeSource(RowSource* host, int32_t width, int32_t height, int32_t bits) {
    const int32_t rowBytes = storedRowBytes(width, bits);
    host->source = HostBitmap{};
    host->source.width = width;
    host->source.height = height;
    host->source.bitsPerPixel = bits;
    // Lines are padded to a multiple of 4 bytes: 10 pixels at 24 bits use 30 bytes and get 32. The
    // stored rows stay unpadded.
    host->source.bytesPerLine = (rowBytes + 3) & ~3;
    host->source.xResolution = 300;
    host->source.yResolution = 200;
    // Copied before the palette is filled, so only the work bitmap carries the grey levels.
    host->work = host->source;
    for (int32_t i = 0; i < 256; ++i) {
        // At 4 bits, i * 17 spreads indexes 0 to 15 over 0 to 255.
        const auto level = static_cast<uint8_t>(bits == 1 ? (i == 0 ? 0 : 255) : bits == 4 ? i * 17 : i);
        host->work.palette[i] = PxRgbQuad{level, level, level, 0};
    }
    host->rows.assign(static_cast<size_t>(height), Row(static_cast<size_t>(rowBytes)));
}

// Replaces the rows only and leaves the dimensions alone, so it belongs after describeSource,
// which would overwrite them. With bottomUp, row index 0 is the bottom line of the picture.
void setRows(RowSource* host, const Rows& topFirst, bool bottomUp) {
    host->rows = topFirst;
    if (bottomUp) std::reverse(host->rows.begin(), host->rows.end());
}

void fillHostImage(RowSource* host, int32_t width, int32_t height, int32_t bits, uint32_t seed) {
    describeSource(host, width, height, bits);
    uint32_t state = seed * 2654435761u + 1;
    for (Row& row : host->rows) {
        for (uint8_t& byte : row) {
            state = state * 1103515245u + 12345u;
            // Takes bits 16 to 23, since the low bits of such a generator repeat after short
            // periods. Bits past the width in a row's last byte are random too.
            byte = static_cast<uint8_t>(state >> 16);
        }
    }
}

void fillBilevelRuns(RowSource* host, int32_t width, int32_t height, uint32_t seed) {
    describeSource(host, width, height, 1);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (Row& row : host->rows) {
        bool black = (next() & 1) != 0;
        for (int32_t x = 0; x < width;) {
            int32_t run = static_cast<int32_t>(next() % (next() % 4 == 0 ? 6000 : 40)) + 1;
            for (; run > 0 && x < width; --run, ++x) {
                // Sets black bits only, relying on describeSource having zeroed the rows. A run
                // that reaches the width is cut there, and the next row picks its first colour
                // afresh.
                if (black) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            black = !black;
        }
    }
}

SaveBlock saveRequest(RowSource* host, const std::string& path, int32_t bits, int32_t formatCode,
                      CommentTable* comments) {
    SaveBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &host->source;
    request.bitsPerPixel = bits;
    request.formatCode = formatCode;
    // prepareRows and getRow receive this address directly; releaseRows gets it through the token
    // instead.
    request.userData = reinterpret_cast<uintptr_t>(host);
    request.userData2 = 5;
    request.pageNumber = 1;
    request.prepareCallback = prepareRows;
    request.releaseCallback = releaseRows;
    request.getRowCallback = getRow;
    request.comments = comments;
    return request;
}

std::string savePath(const std::string& name) { return testsupport::tempDirectory() + "/" + name; }

Row significantBits(Row row, int32_t width, bool invert) {
    for (size_t i = 0; i < row.size(); ++i) {
        // Inverting comes before masking, so the unused bits end up zero either way.
        if (invert) row[i] = static_cast<uint8_t>(~row[i]);
        const int64_t firstPixel = static_cast<int64_t>(i) * 8;
        if (firstPixel + 8 > width) {
            const int64_t used = width - firstPixel;
            // With width 13, byte 1 starts at pixel 8 and has 5 used bits, so the mask 0xFF << 3
            // keeps the top five. Bytes wholly past the width become 0.
            row[i] = static_cast<uint8_t>(used <= 0 ? 0 : row[i] & (0xFF << (8 - used)));
        }
    }
    return row;
}

std::string firstDifference(const Rows& got, const Rows& expected) {
    // An empty result means equal. Checking the row count first, and each row's length later,
    // keeps the indexes valid for both sides.
    if (got.size() != expected.size()) {
        return std::to_string(got.size()) + " rows instead of " + std::to_string(expected.size());
    }
    for (size_t r = 0; r < got.size(); ++r) {
        if (got[r].size() != expected[r].size()) return "row " + std::to_string(r) + " has another length";
        for (size_t i = 0; i < got[r].size(); ++i) {
            if (got[r][i] != expected[r][i]) {
                return "row " + std::to_string(r) + " byte " + std::to_string(i) + ": " + std::to_string(got[r][i]) +
                       " instead of " + std::to_string(expected[r][i]);
            }
        }
    }
    return "";
}

}  // namespace testhost
