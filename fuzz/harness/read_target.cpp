// The read target: the input is a TIFF file; its last bytes choose the host's variations and may
// choose a kernel fault.
#include "fuzz_input.h"
#include "read_exports.h"
#include "targets.h"

namespace fuzzharness {

int runRead(const uint8_t* data, size_t size) {
    static const std::string name = memoryName("read", "input.tif");
    krnTestMemoryFile(name.c_str(), data, static_cast<int32_t>(size));
    HostChoices choices;
    if (size >= 4) choices = HostChoices{data[size - 2], data[size - 3], data[size - 4]};
    {
        AccountedRun run("fuzz_read", faultFromTail(data, size));
        readEveryExport(name, choices);
    }
    return 0;
}

}  // namespace fuzzharness
