// The reader of JPEG pages (compression 7): the coded-strip reader over the JPEG decoder, each
// strip's or tile's stream decoded after the page's JPEGTables into the page's stored rows (YCbCr
// pages as RGB). Planar pages decode each plane's stream as grey.
#pragma once

#include "load/stream_codec.h"

namespace pxtif {

// JPEGTables longer than this are no tables (a whole set of four quantisation and four Huffman
// tables takes under 1 KiB).
constexpr uint32_t jpegLargestTables = 64 * 1024;

extern const StreamCodec jpegStreamCodec;

}  // namespace pxtif
