// Which pages the load hands over at all, by their samples: the host receives grey, palette, RGB,
// RGBA and (converted) CMYK and grey-with-alpha pixels of unsigned integer samples, and nothing else.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"

namespace pxtif {

// 1 when the page's samples have a form the readers deliver (pages of the CCITT codings, which are
// bilevel, always). Otherwise, before any bitmap is set
// up: -29 for signed or floating-point samples; -31 for a colour space the filter does not convert
// (PhotometricInterpretation above 5, or separated inks other than four 8- or 16-bit samples); -30
// for samples per pixel that make no host pixel (grey with alpha of other depths, RGB of 4-bit
// samples, more than four samples); pxUnsupportedDepth for colour samples of depths other than 8
// and 16 bits and palette indices deeper than 8 bits.
int32_t checkPageSamples(const TiffDirectory& directory);

}  // namespace pxtif
