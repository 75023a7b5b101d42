#include "fax_bit_reader.h"

#include "bit_reversal.h"
#include "pxtif/kernel.h"

namespace pxfax {

void faxStartStrip(FaxBitReader* reader, int32_t fileHandle, int32_t byteCount) {
    reader->window = 0;
    reader->bits = 0;
    reader->next = reader->buffer;
    reader->end = reader->buffer;
    reader->fileHandle = fileHandle;
    reader->bytesLeft = byteCount > 0 ? byteCount : 0;
}

void faxRefillSlow(FaxBitReader* reader) {
    if (reader->bits < 0) return;  // already past the end: only zeros follow
    while (reader->bits <= 56) {
        if (reader->next == reader->end) {
            if (reader->bytesLeft == 0) return;
            const int32_t want = reader->bytesLeft < reader->capacity ? reader->bytesLeft : reader->capacity;
            const int32_t got = krnRead(reader->fileHandle, reader->buffer, want);
            if (got <= 0) {
                // A read that brings nothing ends the strip here; the rows it leaves out stay white.
                reader->bytesLeft = 0;
                return;
            }
            const int32_t loaded = got < want ? got : want;
            reader->bytesLeft -= loaded;
            if (loaded < want) reader->bytesLeft = 0;  // the file ended early
            if (reader->reversed) pxcommon::reverseBitOrder(reader->buffer, loaded);
            reader->next = reader->buffer;
            reader->end = reader->buffer + loaded;
        }
        reader->window |= uint64_t{*reader->next++} << (56 - reader->bits);
        reader->bits += 8;
    }
}

}  // namespace pxfax
