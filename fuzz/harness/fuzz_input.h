// What every target shares: the options an input's leading bytes choose, the kernel fault its last
// bytes may choose, the memory file it is served from, and the check that a run left no block
// allocated, no file open and no handle closed twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pxtif/testing/kernel_testing.h"

namespace fuzzharness {

// Options read from the front of an input; past its end every byte reads as 0.
class OptionBytes {
public:
    OptionBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() {
        const uint32_t low = byte();
        return low | uint32_t{byte()} << 8;
    }
    // A value from 0 to count - 1.
    uint32_t pick(uint32_t count) { return byte() % count; }
    const uint8_t* rest() const { return data_ + (at_ < size_ ? at_ : size_); }
    size_t restSize() const { return at_ < size_ ? size_ - at_ : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The last byte of an input marks a kernel fault when its top five bits are set (one input in 32):
// its low three bits pick the call (alloc, read, write, seek, open, a short read, a short write,
// the per-thread context's allocEx), the byte before it the call's number, the one before that whether the
// fault holds from then on (bit 0) and how short a transfer comes (bits 1 to 7).
struct FaultChoice {
    bool active = false;
    KrnCall kind = KrnCall::alloc;
    int32_t nth = 0;
    bool fromThenOn = false;
    int32_t shortTo = -1;  // -1: the call fails
};
FaultChoice faultFromTail(const uint8_t* data, size_t size);

// Installs the plan for one run (none when the choice is inactive); the destructor clears it and
// checks the account against what it was before the run.
class AccountedRun {
public:
    AccountedRun(const char* target, const FaultChoice& fault);
    ~AccountedRun();
    AccountedRun(const AccountedRun&) = delete;
    AccountedRun& operator=(const AccountedRun&) = delete;
    bool faulted() const { return faulted_; }

private:
    const char* target_;
    KrnAccount before_;
    bool faulted_;
};

// Aborts with the message when the condition does not hold: a find.
void check(bool condition, const char* target, const char* what);

// The name under which the kernel serves a target's memory file.
std::string memoryName(const char* target, const char* file);

}  // namespace fuzzharness
