// The fuzz targets. Each takes one input, runs it through the filter or a codec with the kernel
// serving it from memory, and aborts on a find (a sanitizer does so by itself); the regression
// suite replays its files through every one of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzharness {

using TargetRun = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;
    TargetRun run;
};

int runRead(const uint8_t* data, size_t size);       // the input is a TIFF file
int runSave(const uint8_t* data, size_t size);       // page parameters, then the file appended to
int runRoundTrip(const uint8_t* data, size_t size);  // page parameters, then its pixels
int runPackBits(const uint8_t* data, size_t size);   // page options, then one PackBits stream
int runLzw(const uint8_t* data, size_t size);        // page options, then one LZW stream
int runMh(const uint8_t* data, size_t size);         // page options, then Modified Huffman data
int runFax(const uint8_t* data, size_t size);        // page and strip options, then fax data

// A whole file as a regression input: every read export without faults, and a small page appended
// to it in every way of writing (uncompressed only, unless everyWay), each read back with the
// file's old pages.
void replayFile(const uint8_t* data, size_t size, bool everyWay = true);

inline constexpr Target targets[] = {
    {"read", runRead}, {"save", runSave}, {"roundtrip", runRoundTrip}, {"packbits", runPackBits},
    {"lzw", runLzw},   {"mh", runMh},     {"fax", runFax},
};

}  // namespace fuzzharness
