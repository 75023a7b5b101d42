#include "fax_bit_reader.h"

#include "pxtif/kernel.h"

namespace pxfax {

void faxStartStrip(FaxBitReader* reader, int32_t fileHandle, int32_t byteCount) {
    reader->window = 0;
    reader->bits = 0;
    reader->next = reader->input.buffer;
    reader->end = reader->input.buffer;
    reader->input.fileHandle = fileHandle;
    reader->input.bytesLeft = byteCount > 0 ? byteCount : 0;
}

bool FaxStripInput::load(pxcommon::T4BitReader& reader) {
    if (bytesLeft == 0) return false;
    const int32_t want = bytesLeft < capacity ? bytesLeft : capacity;
    const int32_t got = krnRead(fileHandle, buffer, want);
    if (got <= 0) {
        // A read that brings nothing ends the strip here; the rows it leaves out stay white.
        bytesLeft = 0;
        return false;
    }
    const int32_t loaded = got < want ? got : want;
    bytesLeft -= loaded;
    if (loaded < want) bytesLeft = 0;  // the file ended early
    reader.next = buffer;
    reader.end = buffer + loaded;
    return true;
}

}  // namespace pxfax
