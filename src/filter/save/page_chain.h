// Opening the file a page is saved into: a new file, or an existing TIFF file whose last directory
// is linked to the place where the new page's directory will begin (the old end of the file).
#pragma once

#include <cstdint>

#include "pxtif/filter.h"

namespace pxtif {

struct SaveTarget {
    int32_t writeHeader;        // 1 for a new file, 0 for a page appended to an existing one
    int32_t directoryPosition;  // where the page's directory begins; 0 in a new file (after the header)
    char byteOrder;             // 'I' for a new file, else the existing file's own byte order
};

// A page with pageNumber above 1 or the append flag goes behind the last page of the file when
// the file exists; when it does not, and for every other page, a new file is created (an existing
// one is emptied). Returns the open handle, positioned where the page's directory must begin, or:
// -14 when the file cannot be created or reopened for writing, or when a file to be appended to
// does not open for reading, is not a TIFF file whose header and first directory read, or has a
// chain that does not end with a link of its own (a loop, a directory that does not decode, or a
// last link that lies inside the header or an earlier directory of the chain):
// that file is left untouched; -1 when no memory is left for the walk (file untouched); -4 or -5 when the
// link to the new page cannot be written.
int32_t openTarget(const SaveBlock* request, SaveTarget* target);

}  // namespace pxtif
