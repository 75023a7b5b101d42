// The one decoder of one-dimensional T.4 rows (Modified Huffman runs, white first), shared by the
// filter's Modified Huffman pages and the fax library's one-dimensional rows and horizontal modes.
// Where the two differ the Rules say so:
//   static constexpr bool eolEndsRow;     // an EOL code ends the row (t4RowEol); else no code fits
//   static constexpr bool overlongEndsRow;  // Modified Huffman: make-up codes of any sum are taken
//                                         // (held at the width + 1) and a run past the right edge
//                                         // ends the row where it began, undrawn; fax rows cut
//                                         // such a run at the edge and fail on make-up codes that
//                                         // add up to more than the row and one longest make-up
// The changes of the row (fax_changes.h in the fax library) go to a Sink:
//   bool add(int32_t position);           // false: no room, the row fails
//   bool hasRoom(int32_t count);          // room for count more changes
#pragma once

#include <cstdint>

#include "t4_bit_reader.h"
#include "t4_decode_tables.h"

namespace pxcommon {

enum T4RowStatus : int32_t {
    t4RowError = 0,  // a code that fits nowhere, or a run or position past the row
    t4RowDone = 1,   // the row is complete
    t4RowEol = 2,    // an EOL came before the row was complete (it has been taken)
};

// Decodes one run of a colour: make-up codes and the terminating code, summed into *run (on an
// error, the sum so far). limit: the width of the row.
template <typename Rules, typename Table, typename Source>
inline int32_t t4DecodeRun(T4BitReader& reader, Source& source, const Table& table, int32_t limit, int32_t* run) {
    int32_t total = 0;
    for (;;) {
        t4Refill(reader, source);
        T4RunEntry entry = table.entries[t4Peek(reader, Table::firstBits)];
        if (entry.kind == t4CodeLink) {
            const uint32_t low = t4Peek(reader, Table::longestCode) & ((1u << Table::secondBits) - 1);
            entry = table.entries[entry.value + low];
        }
        if (entry.kind == t4CodeTerminating) {
            t4Consume(reader, entry.length);
            *run = total + entry.value;
            return t4RowDone;
        }
        if (entry.kind == t4CodeMakeUp) {
            t4Consume(reader, entry.length);
            total += entry.value;
            if (Rules::overlongEndsRow) {
                // Only ever compared with the room left in the row, so it is held just past it.
                if (total > limit + 1) total = limit + 1;
            } else if (total > limit + t4LargestMakeUp) {
                // A stream of make-up codes cannot go on for long.
                *run = total;
                return t4RowError;
            }
            continue;
        }
        *run = total;
        if (Rules::eolEndsRow && entry.kind == t4CodeEol) {
            t4Consume(reader, entry.length);
            return t4RowEol;
        }
        return t4RowError;
    }
}

template <typename Rules, typename Source>
inline int32_t t4DecodeRunOfColour(T4BitReader& reader, Source& source, int32_t colour, int32_t limit, int32_t* run) {
    return colour == 0 ? t4DecodeRun<Rules>(reader, source, t4WhiteRunTable, limit, run)
                       : t4DecodeRun<Rules>(reader, source, t4BlackRunTable, limit, run);
}

// Where a one-dimensional row stopped.
struct T4RowEnd {
    int32_t reached = 0;  // pixels decoded: the row's end, or where the failing run began
    int32_t pending = 0;  // the sum of a run that did not end the row the usual way
};

// Decodes one row of width pixels, its changes into sink.
template <typename Rules, typename Sink, typename Source>
inline int32_t t4DecodeRunRow(T4BitReader& reader, Source& source, int32_t width, Sink& sink, T4RowEnd* end) {
    // A local copy that the sink's stores cannot alias stays in registers.
    T4BitReader in = reader;
    int32_t position = 0;
    int32_t colour = 0;
    int32_t status = t4RowDone;
    int32_t run = 0;
    while (position < width) {
        bool paired = false;
        if (colour == 0) {
            // A white and a black run in one look-up, where the white run ends inside the row (so
            // that the black code belongs to it) and the sink has room for both changes.
            t4Refill(in, source);
            const T4RunPair pair = t4RunPairs[0][t4Peek(in, t4PairBits)];
            if (pair.length != 0 && pair.first < width - position && sink.hasRoom(2)) {
                t4Consume(in, pair.length);
                position += pair.first;
                sink.add(position);
                colour = 1;
                run = pair.second;
                paired = true;
            }
        }
        if (!paired) {
            status = t4DecodeRunOfColour<Rules>(in, source, colour, width, &run);
            if (status != t4RowDone) break;
        }
        if (run > width - position) {
            if (Rules::overlongEndsRow) {
                // The rest of the row stays white: a black run begun here is closed at once.
                if (colour != 0) sink.add(position);
                break;
            }
            // Some writers miscount the last run: it ends at the right edge.
            position = width;
        } else {
            position += run;
            run = 0;
        }
        if (position < width && !sink.add(position)) {
            status = t4RowError;
            break;
        }
        colour ^= 1;
    }
    reader = in;
    end->reached = position;
    end->pending = run;
    return status;
}

}  // namespace pxcommon
