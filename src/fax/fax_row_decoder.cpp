#include "fax_row_decoder.h"

#include "fax_code_tables.h"

namespace pxfax {
namespace {

// Decodes one run of the colour: make-up codes and the terminating code, summed. Runs far longer
// than the row fail at once, so a stream of make-up codes cannot go on for long.
template <typename Table>
inline int32_t decodeRun(FaxBitReader& reader, const Table& table, int32_t limit, int32_t* run) {
    int32_t total = 0;
    for (;;) {
        faxRefill(reader);
        FaxRunEntry entry = table.entries[faxPeek(reader, Table::firstBits)];
        if (entry.kind == faxCodeLink) {
            const uint32_t low = faxPeek(reader, Table::longestCode) & ((1u << Table::secondBits) - 1);
            entry = table.entries[entry.value + low];
        }
        switch (entry.kind) {
            case faxCodeTerminating:
                faxConsume(reader, entry.length);
                *run = total + entry.value;
                return faxRowDone;
            case faxCodeMakeUp:
                faxConsume(reader, entry.length);
                total += entry.value;
                if (total > limit) return faxRowError;
                break;
            case faxCodeEol:
                faxConsume(reader, entry.length);
                return faxRowEol;
            default:
                return faxRowError;
        }
    }
}

inline int32_t decodeRunOfColour(FaxBitReader& reader, int32_t colour, int32_t limit, int32_t* run) {
    limit += pxcommon::t4LargestMakeUp;
    return colour == 0 ? decodeRun(reader, whiteRunTable, limit, run) : decodeRun(reader, blackRunTable, limit, run);
}

inline bool addChange(FaxChanges& row, int32_t& count, int32_t position) {
    if (count >= row.capacity) return false;
    row.positions[count++] = position;
    return true;
}

}  // namespace

int32_t faxDecodeOneDRow(FaxBitReader& reader, int32_t width, FaxChanges& row) {
    int32_t position = 0;
    int32_t colour = 0;
    int32_t count = 0;
    int32_t status = faxRowDone;
    while (position < width) {
        int32_t run = 0;
        status = decodeRunOfColour(reader, colour, width, &run);
        if (status != faxRowDone) break;
        // A run past the right edge (some writers miscount the last run) ends the row there.
        position = run < width - position ? position + run : width;
        if (position < width && !addChange(row, count, position)) {
            status = faxRowError;
            break;
        }
        colour ^= 1;
    }
    row.count = count;
    row.reached = position;
    return status;
}

int32_t faxDecodeTwoDRow(FaxBitReader& reader, int32_t width, const FaxChanges& reference, FaxChanges& row) {
    const int32_t* ref = reference.positions;
    int32_t a0 = -1;  // before the first pixel
    int32_t colour = 0;
    int32_t b1Index = 0;  // ref[b1Index] > a0, of the colour opposite to a0's
    int32_t count = 0;
    int32_t status = faxRowDone;

    while (a0 < width) {
        faxRefill(reader);
        if (faxOverrun(reader)) {
            status = faxRowError;
            break;
        }
        const FaxModeEntry mode = modeTable[faxPeek(reader, faxModeBits)];
        if (mode.kind == faxModeVertical) {
            faxConsume(reader, mode.length);
            int32_t a1 = ref[b1Index] + mode.offset;
            // a1 may equal a0 (a run of length 0, which some writers code); left of it is an error.
            if (a1 < a0 || a1 < 0) {
                status = faxRowError;
                break;
            }
            // Some writers code the last change a pixel or two past the right edge: it ends the row.
            if (a1 > width) a1 = width;
            if (a1 < width && !addChange(row, count, a1)) {
                status = faxRowError;
                break;
            }
            a0 = a1;
            colour ^= 1;
            faxStepB1AfterVertical(reference, b1Index, mode.offset, a1, width);
        } else if (mode.kind == faxModeHorizontal) {
            faxConsume(reader, mode.length);
            const int32_t start = a0 < 0 ? 0 : a0;
            int32_t first = 0;
            int32_t second = 0;
            status = decodeRunOfColour(reader, colour, width, &first);
            if (status == faxRowDone) status = decodeRunOfColour(reader, colour ^ 1, width, &second);
            if (status != faxRowDone) break;
            const int32_t a1 = first < width - start ? start + first : width;
            const int32_t a2 = second < width - a1 ? a1 + second : width;
            if ((a1 < width && !addChange(row, count, a1)) || (a2 < width && !addChange(row, count, a2))) {
                status = faxRowError;
                break;
            }
            a0 = a2;
            faxSeekB1(reference, b1Index, a0, width);
        } else if (mode.kind == faxModePass) {
            faxConsume(reader, mode.length);
            const int32_t b2 = ref[b1Index + 1];
            // A pass lets a0's colour run on to below b2.
            a0 = b2;
            faxStepB1AfterPass(reference, b1Index, a0, width);
        } else if (mode.kind == faxModeZeros && faxPeek(reader, pxcommon::t4EolLength) == pxcommon::t4EolBits) {
            faxConsume(reader, pxcommon::t4EolLength);
            status = faxRowEol;
            break;
        } else {
            status = faxRowError;  // uncompressed-mode extensions are not supported
            break;
        }
    }
    row.count = count;
    row.reached = a0 < 0 ? 0 : (a0 > width ? width : a0);
    return status;
}

}  // namespace pxfax
