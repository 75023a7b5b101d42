// libFuzzer's entry for the harness target this program is built for.
#include <cstring>

#include "targets.h"

namespace {

fuzzharness::TargetRun chosenTarget() {
    for (const fuzzharness::Target& target : fuzzharness::targets)
        if (std::strcmp(target.name, PXTIF_FUZZ_TARGET) == 0) return target.run;
    return nullptr;
}

const fuzzharness::TargetRun run = chosenTarget();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return run(data, size); }
