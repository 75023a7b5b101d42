// The three ways of writing a saved page, chosen by fltSave from the request's formatCode once the
// depth has been checked.
#pragma once

#include <cstdint>

#include "pxtif/filter.h"

namespace pxtif {

// Uncompressed pages (strips of about 8 KB) and LZW pages (one strip), at any depth saved.
int32_t saveRowPage(SaveBlock* request);

// Modified Huffman pages, one row per strip, 1 bit per pixel.
int32_t saveModifiedHuffmanPage(SaveBlock* request);

// Group 3 and Group 4 fax pages, coded by the fax library as one strip.
int32_t saveFaxPage(SaveBlock* request);

}  // namespace pxtif
