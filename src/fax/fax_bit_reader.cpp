#include "fax_bit_reader.h"

namespace pxfax {

void faxStartStrip(FaxBitReader* reader) {
    reader->window = 0;
    reader->bits = 0;
    reader->next = reader->input.buffer;
    reader->end = reader->input.buffer;
}

bool FaxStripInput::load(pxcommon::T4BitReader& reader) {
    // A read that brings nothing ends the strip here; the rows it leaves out stay white.
    const int32_t got = pxcommon::readStripSpan(fileHandle, strips, buffer, capacity);
    if (got <= 0) return false;
    reader.next = buffer;
    reader.end = buffer + got;
    return true;
}

}  // namespace pxfax
