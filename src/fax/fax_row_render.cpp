#include "fax_row_render.h"

#include <cstring>

namespace pxfax {

void faxSetBits(uint8_t* row, int32_t start, int32_t end) {
    if (start >= end) return;
    const int32_t first = start >> 3;
    const int32_t last = (end - 1) >> 3;
    const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (start & 7));
    const uint8_t tailMask = static_cast<uint8_t>(0xFFu << (7 - ((end - 1) & 7)));
    if (first == last) {
        row[first] |= static_cast<uint8_t>(headMask & tailMask);
        return;
    }
    row[first] |= headMask;
    const int32_t middle = last - first - 1;
    if (middle > 0) std::memset(row + first + 1, 0xFF, static_cast<size_t>(middle));
    row[last] |= tailMask;
}

void faxRenderRow(const FaxChanges& changes, int32_t width, uint8_t* row) {
    std::memset(row, 0, static_cast<size_t>((width + 7) >> 3));
    const int32_t* positions = changes.positions;
    const int32_t count = changes.count;
    for (int32_t i = 0; i < count; i += 2) {
        // The entry after the last change is the width, which ends a row that ends black.
        faxSetBits(row, positions[i], positions[i + 1]);
    }
}

}  // namespace pxfax
