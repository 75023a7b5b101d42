// What the filter's result codes mean, for the host's one-line error reports.
#pragma once

#include <cstdint>

namespace pxhost {

const char* resultMeaning(int32_t result);

}  // namespace pxhost
