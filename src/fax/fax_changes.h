// A row as its changing elements: the positions, from left to right, at which the row turns from
// white to black or back (the first is always white to black). Positions are below the width; a
// row ending black has an odd count; zero-length runs give repeated positions. Decoder and encoder
// both walk a reference line through b1, as T.4 defines it, with the helpers here.
#pragma once

#include <cstdint>

namespace pxfax {

struct FaxChanges {
    int32_t* positions;
    int32_t count;
    int32_t capacity;  // positions that may be stored; the array holds 1 + faxSentinels more
    int32_t reached;   // how far a row was decoded (meaningful after an error)
};

// Entries after the last change that hold the width, so that searches along a line stop there
// (enough for faxStepB1AfterVertical to look three steps ahead from any index a seek leaves).
constexpr int32_t faxSentinels = 6;

// Entries an array for rows of the width needs.
constexpr int32_t faxChangeEntries(int32_t width) { return width + 2 + 1 + faxSentinels; }

inline void faxCloseChanges(FaxChanges& changes, int32_t width) {
    for (int32_t i = 0; i < faxSentinels; ++i) changes.positions[changes.count + i] = width;
}

// b1 is the first change of the reference line right of a0 whose colour is the opposite of a0's;
// its index therefore has the parity of a0's colour (0 white, 1 black). Moves b1 on past a0.
template <typename Index>
inline void faxSeekB1(const FaxChanges& reference, Index& b1Index, int32_t a0, int32_t width) {
    const int32_t* ref = reference.positions;
    // Past the last change every entry is the width; keep the index within the sentinels.
    if (b1Index > reference.count + 1) b1Index = reference.count + ((b1Index - reference.count) & 1);
    while (ref[b1Index] <= a0 && ref[b1Index] < width) b1Index += 2;
}

// After a vertical mode put a1 at b1 + offset, a0 = a1 and the colour changed: the next b1 is the
// change after the old b1, or the one before it when a1 fell left of that. As the line's changes
// never decrease, both are found by stepping from the one before the old b1 past the changes at or
// left of passed (a1 within the row). On dense pages the number of steps is what the predictor
// misses, so the first three are counted without a branch, from three loads that do not wait on
// each other (the sentinels stop the count at the line's end, as passed is below the width); only
// a longer walk loops. b1Index is at most the line's count + 1 here, as every seek leaves it.
template <typename Index>
inline void faxStepB1Past(const FaxChanges& reference, Index& b1Index, int32_t passed) {
    const int32_t* ref = reference.positions;
    Index index = b1Index > 0 ? b1Index - 1 : 1;
    const Index steps = static_cast<Index>(ref[index] <= passed) + static_cast<Index>(ref[index + 2] <= passed) +
                        static_cast<Index>(ref[index + 4] <= passed);
    index += 2 * steps;
    if (steps == 3) {
        while (ref[index] <= passed) index += 2;
    }
    b1Index = index;
}

// The same for an a1 that may be the row's end.
template <typename Index>
inline void faxStepB1AfterVertical(const FaxChanges& reference, Index& b1Index, int32_t a1, int32_t width) {
    faxStepB1Past(reference, b1Index, a1 < width ? a1 : width - 1);
}

// After a pass mode a0 moved to b2: b1 moves two changes on.
template <typename Index>
inline void faxStepB1AfterPass(const FaxChanges& reference, Index& b1Index, int32_t a0, int32_t width) {
    b1Index += 2;
    faxSeekB1(reference, b1Index, a0, width);
}

}  // namespace pxfax
