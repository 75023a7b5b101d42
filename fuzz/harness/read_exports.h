// Every read export on one file: fltInfo of every page, fltLoad of pages 1 to 3 at every host depth
// with the host bitmap varied, and fltComment of every kind with null, tiny and ample buffers.
#pragma once

#include <cstdint>
#include <string>

namespace fuzzharness {

// What an input chooses about the host: the depth and bitmap variant of the second load of each
// page, and the row its callback stops at.
struct HostChoices {
    uint8_t depth = 0;
    uint8_t variant = 0;
    uint8_t stopRow = 0;
};

void readEveryExport(const std::string& fileName, const HostChoices& choices);

// fltInfo of the page through a handle of the caller's; the described page (0 when not described).
int32_t describedPage(const std::string& fileName, int32_t page);

}  // namespace fuzzharness
