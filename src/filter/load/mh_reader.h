// The reader of Modified Huffman pages (compression 2).
#pragma once

#include <cstdint>

#include "load/page_load.h"

namespace pxtif {

// The largest input buffer of a page stored as one strip, which streams through it.
constexpr int32_t mhStreamBufferSize = 31744;

// Allocates the streaming input buffer: mhStreamBufferSize bytes, halving the size while the
// allocation fails down to 992 bytes. The block, with its size in *size, or null when even 992
// bytes cannot be had.
uint8_t* allocateMhStreamBuffer(int32_t* size);

// Decodes every row of the page and hands it over. A page of several strips is read strip by
// strip; a page of one strip streams through a buffer of at most mhStreamBufferSize bytes. Rows
// that do not decode are handed over white (a strip as far as it decoded), so that every later row
// keeps its place; when the file ends, the remaining rows are white. pxOk, the host's stop value,
// pxNoMemory or pxBadHeader (tiles without geometry).
int32_t readMhPage(const PageLoad& page);

}  // namespace pxtif
