/*
 * Builds a reproducible source image and serves it row by row to a save. makeSource fills the
 * palette and rows, then saveRequest ties the host to the three callbacks through userData. The
 * callbacks record their calls in the same SaveHost, so it must outlive the request and start
 * fresh for each save.
 */
#include "save_host.h"

#include <algorithm>
#include <cstring>

#include "pxtif/kernel.h"

namespace fuzzharness {
namespace {

int32_t PXTIF_CALL prepare(HostBitmap*, HostBitmap** workBitmap, int32_t bits, uint32_t*, uint8_t** rowBuffer, int32_t,
                uintptr_t userData, uintptr_t, uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<SaveHost*>(userData);
    // Counted before the allocation, so a prepare that returns -1 still obliges the save to call
    // release once.
    ++host->prepareCalls;
    host->work = host->source;
    host->work.bitsPerPixel = bits;
    // Rounds up to a multiple of four: 9 pixels at 8 bits take 12 bytes, at 1 bit 4.
    host->work.bytesPerLine = (storedRowBytes(host->source.width, bits) + 3) & ~3;
    // The row buffer comes from the kernel: a Modified Huffman save hands it back with krnFree.
    *rowBuffer = static_cast<uint8_t*>(krnAlloc(host->work.bytesPerLine));
    *workBitmap = &host->work;
    *releaseToken = userData;
    return *rowBuffer != nullptr ? 1 : -1;
}

int32_t PXTIF_CALL getRow(HostBitmap*, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t,
               uintptr_t userData, uintptr_t) {
    auto* host = reinterpret_cast<SaveHost*>(userData);
    if (rowIndex < 0 || rowIndex >= static_cast<int32_t>(host->rows.size())) return -999;
    // The order matters: the read-back check pairs the k-th loaded row with the k-th row asked for
    // here.
    host->askedRows.push_back(rowIndex);
    const std::vector<uint8_t>& row = host->rows[static_cast<size_t>(rowIndex)];
    // Source rows carry no padding, so clearing first keeps the bytes behind the pixels at zero.
    std::memset(rowBuffer, 0, static_cast<size_t>(workBitmap->bytesPerLine));
    std::memcpy(rowBuffer, row.data(), std::min(row.size(), static_cast<size_t>(workBitmap->bytesPerLine)));
    return 1;
}

int32_t PXTIF_CALL release(HostBitmap*, HostBitmap** workBitmap, uint32_t*, uint8_t** rowBuffer, uintptr_t* releaseToken) {
    // This callback gets no userData; the host arrives through the token prepare stored, even when
    // its allocation failed.
    auto* host = reinterpret_cast<SaveHost*>(*releaseToken);
    ++host->releaseCalls;
    krnFree(*rowBuffer);
    *rowBuffer = nullptr;
    *workBitmap = nullptr;
    return 1;
}

}  // namespace

int32_t storedRowBytes(int32_t width, int32_t bits) { return static_cast<int32_t>((int64_t{width} * bits + 7) / 8); }

void makeSource(SaveHost* host, int32_t width, int32_t height, int32_t bits, uint8_t pattern, const uint8_t* bytes,
                size_t byteCount) {
    host->source = HostBitmap{};
    krnInitBitmap(&host->source, width, height, bits);
    host->source.xResolution = 300;
    host->source.yResolution = 200;
    host->source.viewPerspective = (pattern & 0x10) ? 2 : 1;
    size_t next = 0;
    // Palette and pixels share this cursor: a palette of given bytes takes 768 first, and the
    // pixels continue from there, wrapping at the end.
    auto given = [&] { return byteCount == 0 ? uint8_t{0} : bytes[next++ % byteCount]; };
    if (bits == 1) {
        const uint8_t first = (pattern & 0x20) ? 255 : 0;
        host->source.palette[0] = PxRgbQuad{first, first, first, 0};
        host->source.palette[1] = PxRgbQuad{uint8_t(255 - first), uint8_t(255 - first), uint8_t(255 - first), 0};
    } else {
        for (int32_t i = 0; i < 256; ++i) {
            // At 4 bits, 17 stretches indices 0 to 15 over 0 to 255; higher entries wrap but no
            // pixel can name them.
            const auto level = static_cast<uint8_t>(bits == 4 ? i * 17 : i);
            host->source.palette[i] = (pattern & 0x20) ? PxRgbQuad{given(), given(), given(), 0}
                                                       : PxRgbQuad{level, level, level, 0};
        }
    }
    const int32_t rowBytes = storedRowBytes(width, bits);
    host->rows.assign(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(rowBytes)));
    // Seeded by the pattern alone, so an input replays identically; the state runs on across rows,
    // so they differ.
    uint32_t state = pattern * 2654435761u + 1;
    auto noise = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>(state >> 16);
    };
    for (auto& row : host->rows) {
        switch (pattern & 3) {
            case 0:
                for (auto& b : row) b = given();
                break;
            case 1: {
                // Runs of random length, long ones among them, so that make-up codes are needed.
                uint8_t value = noise();
                for (size_t x = 0; x < row.size();) {
                    // One run in four is 1 to 766 bytes long, the others 1 to 8; the loop below
                    // clips them at the row's end.
                    size_t run = (noise() % 4 == 0 ? 1 + noise() * 3u : 1 + noise() % 8);
                    for (; run > 0 && x < row.size(); --run) row[x++] = value;
                    value = static_cast<uint8_t>(~value);
                }
                break;
            }
            case 2:
                for (auto& b : row) b = noise();
                break;
            default: std::memset(row.data(), pattern, row.size()); break;
        }
    }
}

SaveBlock saveRequest(SaveHost* host, const char* fileName, int32_t bits, int32_t formatCode) {
    SaveBlock request{};
    request.fileName = fileName;
    request.bitmap = &host->source;
    request.bitsPerPixel = bits;
    request.formatCode = formatCode;
    request.userData = reinterpret_cast<uintptr_t>(host);
    request.pageNumber = 1;
    request.prepareCallback = prepare;
    request.releaseCallback = release;
    request.getRowCallback = getRow;
    return request;
}

}  // namespace fuzzharness
