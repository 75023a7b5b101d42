// Bytes held on the C heap, counted by replacing malloc and its kin for the whole process (libtiff
// and the C++ run-time included), so that libtiff's peak memory can be given beside the kernel
// account of the filter.
#pragma once

#include <cstdint>

namespace compare {

// Starts a new peak at the bytes held now.
void resetHeapPeak();
// The most the heap held beyond the bytes of the last resetHeapPeak.
int64_t heapPeakGrowth();

}  // namespace compare
