#include "fax_eol.h"

#include "compiler.h"

namespace pxfax {
namespace {

constexpr int32_t eolZeros = 11;

// Passes over windows that hold only zeros (the window is zero below its valid bits, so a window of
// 0 has no 1 in it), counting them into *zeros (which stops growing at an EOL's worth). Returns the
// zeros before the next 1 of the window, or -1 when the strip ends first.
int32_t zerosBeforeNextOne(FaxBitReader& reader, int32_t* zeros) {
    for (;;) {
        faxRefill(reader);
        if (reader.bits <= 0) return -1;
        if (reader.window != 0) return pxcommon::leadingZeros(reader.window);
        *zeros = *zeros + reader.bits < eolZeros ? *zeros + reader.bits : eolZeros;
        reader.window = 0;
        reader.bits = 0;
    }
}

}  // namespace

bool faxTakeEol(FaxBitReader& reader) {
    // Zeros are only passed over whole when the window holds 32 or more of them (an EOL for sure) or
    // when the strip ends in zeros: no valid code is lost either way.
    int32_t zeros = 0;
    const int32_t leading = zerosBeforeNextOne(reader, &zeros);
    if (leading < 0 || zeros + leading < eolZeros) return false;
    pxcommon::t4ConsumeUpTo64(reader, leading + 1);
    return true;
}

bool faxFindEol(FaxBitReader& reader) {
    for (;;) {
        int32_t zeros = 0;
        const int32_t leading = zerosBeforeNextOne(reader, &zeros);
        if (leading < 0) return false;
        pxcommon::t4ConsumeUpTo64(reader, leading + 1);
        if (zeros + leading >= eolZeros) return true;
    }
}

}  // namespace pxfax
