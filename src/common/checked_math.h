// Checked arithmetic for every count, offset and size that comes from a file. Each helper stores the
// result and returns true, or returns false (and leaves the result alone) when it does not fit.
#pragma once

#include <cstdint>
#include <limits>

#include "compiler.h"

namespace pxcommon {

template <typename T>
constexpr bool checkedAdd(T a, T b, T* result) {
    T sum;
    if (addOverflows(a, b, &sum)) return false;
    *result = sum;
    return true;
}

template <typename T>
constexpr bool checkedMul(T a, T b, T* result) {
    T product;
    if (mulOverflows(a, b, &product)) return false;
    *result = product;
    return true;
}

// value narrowed to T when it lies within T's range.
template <typename T, typename U>
constexpr bool checkedNarrow(U value, T* result) {
    if (value < static_cast<U>(0) && !std::numeric_limits<T>::is_signed) return false;
    if constexpr (std::numeric_limits<U>::is_signed) {
        if (static_cast<int64_t>(value) < static_cast<int64_t>(std::numeric_limits<T>::min())) return false;
    }
    if (value > static_cast<U>(0) &&
        static_cast<uint64_t>(value) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return false;
    *result = static_cast<T>(value);
    return true;
}

// True when [offset, offset + length) lies within a file of fileSize bytes.
constexpr bool spanInFile(int64_t offset, int64_t length, int64_t fileSize) {
    return offset >= 0 && length >= 0 && offset <= fileSize && length <= fileSize - offset;
}

}  // namespace pxcommon
