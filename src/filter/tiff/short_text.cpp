/*
 * Decides where a short text lies by testing which candidate ends in a zero.
 */
#include "filter/tiff/short_text.h"

bool shortTextInEntry(const uint8_t* valueField, uint32_t count, const uint8_t* atOffset) {
    if (count == 0) return true;
    bool entryText = valueField[count - 1] == 0;
    bool printable = true;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        entryText = entryText && valueField[i] != 0;
        printable = printable && valueField[i] >= 0x20 && valueField[i] <= 0x7E;
    }
    const bool offsetText = atOffset != nullptr && atOffset[count - 1] == 0;
    if (entryText && offsetText) return printable;
    // At most one form holds here; with no text at the offset, the entry wins.
    return !offsetText;
}
