// What one run of one side gives back: whether it worked, and the digest of what it produced (the
// decoded page for loads, the page reached for the page walk).
#pragma once

#include <cstdint>
#include <string>

namespace compare {

struct Outcome {
    bool ok = false;
    uint64_t digest = 0;
    std::string failure;  // when not ok
};

inline Outcome failed(std::string why) { return Outcome{false, 0, std::move(why)}; }
inline Outcome succeeded(uint64_t digest) { return Outcome{true, digest, {}}; }

}  // namespace compare
