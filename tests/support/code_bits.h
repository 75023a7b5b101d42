// Writing T.4 code words by hand for the decoder tests: bits most significant first, runs as the
// codes T.4 prescribes (putT4Run), rows padded to a byte boundary where asked.
#pragma once

#include <cstdint>
#include <vector>

#include "t4_run_lookup.h"

namespace testsupport {

struct CodeBitWriter {
    std::vector<uint8_t> bytes;
    int32_t bits = 0;

    void put(uint32_t code, int32_t length) {
        for (int32_t i = length - 1; i >= 0; --i) {
            if (bits % 8 == 0) bytes.push_back(0);
            if (code >> i & 1) bytes.back() |= uint8_t(0x80 >> (bits % 8));
            ++bits;
        }
    }
    void run(bool black, int32_t length) { pxcommon::putT4Run(*this, black, length); }
    // Runs from white, alternating.
    void runs(const std::vector<int32_t>& lengths) {
        for (size_t i = 0; i < lengths.size(); ++i) run(i % 2 == 1, lengths[i]);
    }
    void align() { bits = (bits + 7) / 8 * 8; }
};

}  // namespace testsupport
