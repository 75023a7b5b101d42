#include "load/coded_input.h"

namespace pxtif {

bool refillCodedInput(CodedInput* input) {
    input->next = nullptr;
    input->available = 0;
    if (input->stripBytesLeft == 0 || input->feed.next == nullptr) return false;
    const FedSpan span = input->feed.next(input->feed.feeder, nullptr, 0, input->stripBytesLeft, input->resumeOffset);
    if (!span.ready || span.got <= 0) {
        input->stripBytesLeft = 0;
        return false;
    }
    // A feeder never gives more than it was asked for; should it, the strip's count still holds.
    uint32_t got = static_cast<uint32_t>(span.got);
    if (got > input->stripBytesLeft) got = input->stripBytesLeft;
    input->next = span.bytes;
    input->available = got;
    input->stripBytesLeft -= got;
    if (input->resumeOffset >= 0) {
        const int64_t resume = int64_t{input->resumeOffset} + got;
        input->resumeOffset = resume <= INT32_MAX ? static_cast<int32_t>(resume) : -1;
    }
    return true;
}

}  // namespace pxtif
