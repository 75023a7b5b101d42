// The compiler builtins and attributes the codecs rely on, in one place. g++ and clang++ (mingw-w64
// included) have them all; a compiler without them is to be served here, nowhere else.
#pragma once

#include <cstdint>

// Keeps a rarely taken path out of the loop that calls it, so that the loop stays in registers.
#define PXCOMMON_NOINLINE [[gnu::noinline]]

// A function the loader runs when the shared library is loaded, or unloaded.
#define PXCOMMON_RUNS_AT_LOAD [[gnu::constructor]]
#define PXCOMMON_RUNS_AT_UNLOAD [[gnu::destructor]]

namespace pxcommon {

// Leading zero bits of word, which must not be zero.
inline int32_t leadingZeros(uint64_t word) { return __builtin_clzll(word); }

inline uint64_t byteSwap(uint64_t word) { return __builtin_bswap64(word); }
inline uint32_t byteSwap(uint32_t word) { return __builtin_bswap32(word); }

// a + b and a * b into *result; true when the exact result did not fit T.
template <typename T>
constexpr bool addOverflows(T a, T b, T* result) {
    return __builtin_add_overflow(a, b, result);
}
template <typename T>
constexpr bool mulOverflows(T a, T b, T* result) {
    return __builtin_mul_overflow(a, b, result);
}

}  // namespace pxcommon
