// Texts of at most four bytes: TIFF keeps them in the entry's value field, where every reader looks
// for them; files written by this filter's earlier versions kept them at an offset, like longer
// texts. The bytes tell the two forms apart.
#pragma once

#include <cstdint>

constexpr uint32_t shortTextBytes = 4;

// Whether a short text of count bytes lies in the entry (true) or at the offset its value field
// names (false). valueField: the field's four bytes as stored; atOffset: the count bytes at that
// offset, or null when the offset names no such bytes inside the file.
//   The entry form holds when the count's last byte is the text's zero and no zero comes before it.
//   The offset form holds when the bytes at the offset end in a zero.
// One form holding decides; with neither the entry stands, as TIFF has it. With both the entry
// stands, unless a byte before its zero is no printable character (0x20 to 0x7E).
bool shortTextInEntry(const uint8_t* valueField, uint32_t count, const uint8_t* atOffset);
