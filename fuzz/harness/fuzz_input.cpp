/*
 * Decodes an optional kernel fault from an input's tail and brackets a run with it. faultFromTail
 * only reads the last three bytes and does not remove them, so they still count as the target's
 * data. AccountedRun arms the fault on construction and, on destruction, compares the kernel's
 * account with its snapshot; a mismatch goes to check, which aborts the process.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzharness {

FaultChoice faultFromTail(const uint8_t* data, size_t size) {
    FaultChoice fault;
    if (size < 3 || (data[size - 1] & 0xF8) != 0xF8) return fault;
    static constexpr KrnCall kinds[] = {KrnCall::alloc, KrnCall::read,  KrnCall::write, KrnCall::seek,
                                        KrnCall::open,  KrnCall::read,  KrnCall::write, KrnCall::allocEx};
    const int which = data[size - 1] & 7;
    fault.active = true;
    fault.kind = kinds[which];
    fault.nth = data[size - 2] + 1;
    fault.fromThenOn = (data[size - 3] & 1) != 0;
    // Tail bytes 0x09, 0x02, 0xFD pick entry 5, a read, with nth 3, fromThenOn true and shortTo 4.
    // The other entries keep shortTo at -1, which makes AccountedRun plan a failing call.
    if (which == 5 || which == 6) fault.shortTo = data[size - 3] >> 1;
    return fault;
}

AccountedRun::AccountedRun(const char* target, const FaultChoice& fault)
    : target_(target), before_{}, faulted_(fault.active) {
    krnTestReset();
    before_ = krnTestAccount();
    if (!fault.active) return;
    if (fault.shortTo >= 0) krnTestShortTransfer(fault.kind, fault.nth, fault.shortTo, fault.fromThenOn);
    else krnTestFailCall(fault.kind, fault.nth, fault.fromThenOn);
}

AccountedRun::~AccountedRun() {
    krnTestReset();
    const KrnAccount after = krnTestAccount();
    check(after.liveBlocks == before_.liveBlocks, target_, "a block was not released");
    check(after.openHandles == before_.openHandles, target_, "a file was not closed");
    check(after.badCloses == before_.badCloses, target_, "a file was closed twice");
}

void check(bool condition, const char* target, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

std::string memoryName(const char* target, const char* file) {
    return std::string("memory:") + target + "/" + file;
}

}  // namespace fuzzharness
