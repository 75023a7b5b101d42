// The strip (or tile) tables of a directory: file offsets and byte counts, each ended by a 0 entry.
#pragma once

#include <cstdint>

#include "tiff/directory_reader.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

// One StripOffsets/TileOffsets or StripByteCounts/TileByteCounts entry, its value field already
// taken by type (value, and second for a SHORT entry of count 2).
struct StripTableEntry {
    uint16_t type;
    uint32_t count;
    uint32_t value;
    uint32_t second;
};

// Builds the table of entry into *table (releasing a table the same directory named before) and
// the number of values it holds into *held. 1 on success; 0 when the values do not lie in the file,
// cannot be read whole, or no memory is left for the table (*table is then null).
int32_t readStripTable(DirectoryReader& reader, char byteOrder, const StripTableEntry& entry, uint32_t** table,
                       int32_t* held);

// Byte counts for a page that has none: one count per plane of width x height for planar pages
// (stripCount of them), else one strip holding the whole page at its bits per pixel. 0 when the
// count is negative (one dimension missing) or too large for a read, or no memory is left.
int32_t makeDefaultByteCounts(TiffDirectory* directory, int32_t* held);

// Releases both tables (each when not null) and sets them to null.
void releaseStripTables(TiffDirectory* directory);

}  // namespace pxtif
