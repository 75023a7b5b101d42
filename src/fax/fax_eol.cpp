#include "fax/fax_eol.h"

namespace pxfax {
namespace {

constexpr int32_t eolZeros = 11;

// The window is zero below its valid bits, so a window of 0 holds only zeros.
inline void dropWindow(FaxBitReader& reader) {
    reader.window = 0;
    reader.bits = 0;
}

}  // namespace

bool faxTakeEol(FaxBitReader& reader) {
    int32_t zeros = 0;
    for (;;) {
        faxRefill(reader);
        if (reader.bits <= 0) return false;
        if (reader.window == 0) {
            // Only zeros left in a full window, or the strip ends in zeros: nothing valid is lost.
            zeros = zeros + reader.bits < eolZeros ? zeros + reader.bits : eolZeros;
            dropWindow(reader);
            continue;
        }
        const int32_t leading = __builtin_clzll(reader.window);
        if (zeros + leading < eolZeros) return false;
        faxConsume(reader, leading + 1);
        return true;
    }
}

bool faxFindEol(FaxBitReader& reader) {
    int32_t zeros = 0;
    for (;;) {
        faxRefill(reader);
        if (reader.bits <= 0) return false;
        if (reader.window == 0) {
            zeros = zeros + reader.bits < eolZeros ? zeros + reader.bits : eolZeros;
            dropWindow(reader);
            continue;
        }
        const int32_t leading = __builtin_clzll(reader.window);
        faxConsume(reader, leading + 1);
        if (zeros + leading >= eolZeros) return true;
        zeros = 0;
    }
}

}  // namespace pxfax
