// Loads of pages whose samples are not the host's pixels: RGB of 16-bit samples (shown by their
// most significant bytes) and YCbCr (shown as RGB). libtiff decodes the same file and does what a
// program showing it must: takes the high bytes of the decoded samples, or converts through its
// RGBA interface.
#pragma once

#include <string>

#include "compare/bench_case.h"
#include "compare/images.h"

namespace compare {

// A 16-bit RGB file of the 24-bit picture (each sample v stored as 257 v) and its load case.
BenchCase rgb16LoadCase(const std::string& name, const std::string& path, const Image& rgb, uint32_t rowsPerStrip);

// A YCbCr file (no subsampling, the default coefficients and range) of the 24-bit picture and its
// load case. The two sides round the conversion apart, so each repeats its own result.
BenchCase ycbcrLoadCase(const std::string& name, const std::string& path, const Image& rgb, uint32_t rowsPerStrip);

}  // namespace compare
