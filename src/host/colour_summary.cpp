/*
 * Builds a ColourSummary in one of two ways. Pixels in bulk go through startCount, then
 * countColours for each run of pixels, then finishCount, all sharing one ColourCounter whose bits
 * recall the colours already met; a list goes through summariseList in one call and is sorted
 * instead. Both ways ignore the top byte of a colour and hand back distinct colours in ascending
 * order.
 */
#include "colour_summary.h"

#include <algorithm>

namespace pxhost {

void startCount(ColourCounter& counter, size_t limit) {
    counter.seen.assign(size_t{1} << 18, 0);
    counter.summary = ColourSummary{};
    counter.limit = limit;
}

ColourSummary summariseList(std::vector<uint32_t> colours, size_t limit) {
    ColourSummary summary;
    for (uint32_t& colour : colours) {
        colour &= 0xFFFFFF;
        if (colour != black && colour != white) {
            summary.blackAndWhite = false;
            if (!isGrey(colour)) summary.allGrey = false;
        }
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() > limit) {
        // As the counter does: the first `limit` colours met; here, in order.
        summary.tooMany = true;
        colours.resize(limit);
    }
    summary.colours = std::move(colours);
    return summary;
}

void countColours(ColourCounter& counter, const uint32_t* colours, int32_t count) {
    ColourSummary& summary = counter.summary;
    uint64_t* seen = counter.seen.data();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t colour = colours[i] & 0xFFFFFF;
        if (colour != black && colour != white) {
            summary.blackAndWhite = false;
            if (!isGrey(colour)) summary.allGrey = false;
        }
        // The upper 18 bits of the colour pick the word and the lower 6 the bit: 0x000041 is bit 1
        // of word 1.
        uint64_t& word = seen[colour >> 6];
        const uint64_t bit = uint64_t{1} << (colour & 63);
        if ((word & bit) != 0) continue;
        word |= bit;
        if (summary.colours.size() < counter.limit) {
            summary.colours.push_back(colour);
        } else {
            // Reached only by a colour not met before, so an image with exactly limit colours
            // leaves tooMany false.
            summary.tooMany = true;
        }
    }
}

// Frees the bit table, so startCount has to run again before the counter takes more pixels.
ColourSummary finishCount(ColourCounter& counter) {
    ColourSummary summary = std::move(counter.summary);
    std::sort(summary.colours.begin(), summary.colours.end());
    counter.seen.clear();
    counter.seen.shrink_to_fit();
    return summary;
}

}  // namespace pxhost
