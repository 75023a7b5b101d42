// A test host for saves: it serves an image held in a vector (rows already at the stored depth)
// through the three save callbacks, and remembers how it was called.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace savetest {

inline int32_t storedRowBytes(int32_t width, int32_t bits) {
    return static_cast<int32_t>((int64_t{width} * bits + 7) / 8);
}

struct TestHost {
    HostBitmap source{};
    HostBitmap work{};
    std::vector<std::vector<uint8_t>> rows;  // indexed by source row, storedRowBytes each

    int32_t prepareResult = 1;
    int32_t failRowCall = 0;    // the getRowCallback call (from 1) that fails; 0: none
    int32_t failRowResult = 0;
    bool giveNoWorkBitmap = false;

    int32_t prepareCalls = 0;
    int32_t releaseCalls = 0;
    int32_t preparedBits = 0;
    uint32_t flagsAtPrepare = 0;
    uint8_t* givenRowBuffer = nullptr;
    uint8_t* rowBufferAtRelease = nullptr;
    std::vector<int32_t> requestedRows;
};

inline int32_t PXTIF_CALL testPrepare(HostBitmap*, HostBitmap** workBitmap, int32_t bits, uint32_t* flags, uint8_t** rowBuffer,
                           int32_t, uintptr_t userData, uintptr_t, uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<TestHost*>(userData);
    ++host->prepareCalls;
    host->preparedBits = bits;
    host->flagsAtPrepare = *flags;
    *workBitmap = host->giveNoWorkBitmap ? nullptr : &host->work;
    // The row buffer comes from the kernel: a Modified Huffman save hands it back with krnFree.
    const int32_t lineBytes = host->work.bytesPerLine > 0 ? host->work.bytesPerLine : 4;
    *rowBuffer = static_cast<uint8_t*>(krnAlloc(lineBytes));
    host->givenRowBuffer = *rowBuffer;
    *releaseToken = reinterpret_cast<uintptr_t>(host);  // the release callback's only way back
    return host->prepareResult;
}

inline int32_t PXTIF_CALL testGetRow(HostBitmap*, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex, int32_t rowCount,
                          uint32_t, uintptr_t userData, uintptr_t) {
    auto* host = reinterpret_cast<TestHost*>(userData);
    host->requestedRows.push_back(rowIndex);
    if (host->failRowCall == static_cast<int32_t>(host->requestedRows.size())) return host->failRowResult;
    if (rowCount != 1 || workBitmap != &host->work || rowIndex < 0 ||
        rowIndex >= static_cast<int32_t>(host->rows.size()))
        return -999;
    const std::vector<uint8_t>& row = host->rows[static_cast<size_t>(rowIndex)];
    std::memcpy(rowBuffer, row.data(), row.size());
    return 1;
}

inline int32_t PXTIF_CALL testRelease(HostBitmap*, HostBitmap** workBitmap, uint32_t*, uint8_t** rowBuffer,
                           uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<TestHost*>(*releaseToken);
    ++host->releaseCalls;
    host->rowBufferAtRelease = *rowBuffer;
    krnFree(*rowBuffer);
    *rowBuffer = nullptr;
    *workBitmap = nullptr;
    return 1;
}

// A host image of width x height at bits per pixel whose bytes follow a pattern of the seed, with a
// grey palette (black first) and 300 x 200 dots per inch.
inline void fillHostImage(TestHost* host, int32_t width, int32_t height, int32_t bits, uint32_t seed = 1) {
    const int32_t rowBytes = storedRowBytes(width, bits);
    host->source = HostBitmap{};
    host->source.width = width;
    host->source.height = height;
    host->source.bitsPerPixel = bits;
    host->source.bytesPerLine = (rowBytes + 3) & ~3;
    host->source.xResolution = 300;
    host->source.yResolution = 200;
    host->work = host->source;
    for (int32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(bits == 1 ? (i == 0 ? 0 : 255) : bits == 4 ? i * 17 : i);
        host->work.palette[i] = PxRgbQuad{level, level, level, 0};
    }
    host->rows.assign(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(rowBytes)));
    uint32_t state = seed * 2654435761u + 1;
    for (auto& row : host->rows) {
        for (auto& byte : row) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(state >> 16);
        }
    }
}

// A bilevel image of runs of random length, long ones among them, so that run codes of every
// kind (make-up codes up to 2560 and beyond) are needed.
inline void fillBilevelRuns(TestHost* host, int32_t width, int32_t height, uint32_t seed = 1) {
    fillHostImage(host, width, height, 1, seed);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (auto& row : host->rows) {
        std::fill(row.begin(), row.end(), 0);
        bool black = (next() & 1) != 0;
        for (int32_t x = 0; x < width;) {
            int32_t run = static_cast<int32_t>(next() % (next() % 4 == 0 ? 6000 : 40)) + 1;
            for (; run > 0 && x < width; --run, ++x) {
                if (black) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            black = !black;
        }
    }
}

// A request to save the host's image to path.
inline SaveBlock saveRequest(TestHost* host, const std::string& path, int32_t bits, int32_t formatCode) {
    SaveBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &host->source;
    request.bitsPerPixel = bits;
    request.formatCode = formatCode;
    request.userData = reinterpret_cast<uintptr_t>(host);
    request.userData2 = 5;
    request.pageNumber = 1;
    request.prepareCallback = testPrepare;
    request.releaseCallback = testRelease;
    request.getRowCallback = testGetRow;
    return request;
}

}  // namespace savetest
