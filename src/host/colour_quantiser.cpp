#include "colour_quantiser.h"

#include <algorithm>

#include "colour_summary.h"

namespace pxhost {

namespace {

constexpr uint32_t cellCount = 32768;

struct Cell {
    uint64_t count = 0;
    uint64_t sum[3] = {0, 0, 0};
};

uint32_t cellComponent(uint32_t cell, int axis) { return (cell >> (10 - 5 * axis)) & 31; }

// A box of cells, as the list of the non-empty cells it holds.
struct Box {
    std::vector<uint32_t> cells;
    uint64_t count = 0;
    int longestAxis = 0;
    uint32_t extent = 0;  // of the longest axis
};

void measure(Box& box, const std::vector<Cell>& histogram) {
    uint32_t low[3] = {31, 31, 31};
    uint32_t high[3] = {0, 0, 0};
    box.count = 0;
    for (const uint32_t cell : box.cells) {
        box.count += histogram[cell].count;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], cellComponent(cell, axis));
            high[axis] = std::max(high[axis], cellComponent(cell, axis));
        }
    }
    box.extent = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const uint32_t extent = box.cells.empty() ? 0 : high[axis] - low[axis];
        if (extent > box.extent || axis == 0) {
            box.extent = extent;
            box.longestAxis = axis;
        }
    }
}

// Splits at the pixel median along the longest axis; false when the box is a single cell.
bool split(Box& box, Box* upper, const std::vector<Cell>& histogram) {
    if (box.cells.size() < 2) return false;
    const int axis = box.longestAxis;
    std::sort(box.cells.begin(), box.cells.end(),
              [axis](uint32_t a, uint32_t b) { return cellComponent(a, axis) < cellComponent(b, axis); });
    uint64_t seen = 0;
    size_t cut = 1;
    for (size_t i = 0; i + 1 < box.cells.size(); ++i) {
        seen += histogram[box.cells[i]].count;
        cut = i + 1;
        if (2 * seen >= box.count) break;
    }
    upper->cells.assign(box.cells.begin() + static_cast<long>(cut), box.cells.end());
    box.cells.resize(cut);
    measure(box, histogram);
    measure(*upper, histogram);
    return true;
}

uint32_t meanColour(const Box& box, const std::vector<Cell>& histogram) {
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (const uint32_t cell : box.cells) {
        count += histogram[cell].count;
        for (int axis = 0; axis < 3; ++axis) sum[axis] += histogram[cell].sum[axis];
    }
    if (count == 0) return black;
    return rgb(static_cast<uint32_t>((sum[0] + count / 2) / count), static_cast<uint32_t>((sum[1] + count / 2) / count),
               static_cast<uint32_t>((sum[2] + count / 2) / count));
}

}  // namespace

QuantisedPalette quantiseColours(const HostImage& image, int32_t colours) {
    std::vector<Cell> histogram(cellCount);
    std::vector<uint32_t> row(static_cast<size_t>(image.width));
    for (int32_t y = 0; y < image.height; ++y) {
        imageColourRow(image, y, row.data());
        for (const uint32_t colour : row) {
            Cell& cell = histogram[cellOf(colour)];
            ++cell.count;
            cell.sum[0] += red(colour);
            cell.sum[1] += green(colour);
            cell.sum[2] += blue(colour);
        }
    }
    std::vector<Box> boxes(1);
    for (uint32_t cell = 0; cell < cellCount; ++cell) {
        if (histogram[cell].count != 0) boxes[0].cells.push_back(cell);
    }
    measure(boxes[0], histogram);
    // Split the box that spreads the widest, weighted by how many pixels it holds, until there are
    // enough boxes or nothing is left to split.
    while (boxes.size() < static_cast<size_t>(colours)) {
        size_t best = boxes.size();
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const uint64_t score = boxes[i].cells.size() < 2 ? 0 : (boxes[i].extent + 1) * boxes[i].count;
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (best == boxes.size()) break;
        Box upper;
        if (!split(boxes[best], &upper, histogram)) break;
        boxes.push_back(std::move(upper));
    }

    QuantisedPalette result;
    for (const Box& box : boxes) result.palette.push_back(meanColour(box, histogram));
    // Every colour of the image lies in a cell of some box; cells the image does not use stay 0.
    result.nearest.assign(cellCount, 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (const uint32_t cell : boxes[i].cells) result.nearest[cell] = static_cast<uint8_t>(i);
    }
    return result;
}

}  // namespace pxhost
