// The reader of Modified Huffman pages (compression 2).
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// Decodes every row of the page and hands it over. A page of several strips is read strip by
// strip; a page of one strip streams through a buffer of at most 31 KiB (strip_source.h). Rows
// that do not decode are handed over white (a strip as far as it decoded), so that every later row
// keeps its place; when the file ends, the remaining rows are white. pxOk, the host's stop value,
// pxNoMemory or pxBadHeader (tiles without geometry).
int32_t readMhPage(const PageLoad& page);

}  // namespace pxtif
