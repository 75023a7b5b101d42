// Reading back what the save side wrote, independently of the filter's own reader: the header, each
// directory's entries and link, and numbers at any offset, in either byte order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/tiff_builder.h"

namespace savetest {

using testsupport::Bytes;

inline uint32_t u16At(const Bytes& file, uint32_t at, char order) {
    if (at + 2 > file.size()) return 0xFFFFFFFF;
    return order == 'M' ? uint32_t(file[at]) << 8 | file[at + 1] : uint32_t(file[at + 1]) << 8 | file[at];
}

inline uint32_t u32At(const Bytes& file, uint32_t at, char order) {
    if (at + 4 > file.size()) return 0xFFFFFFFF;
    if (order == 'M') return u16At(file, at, order) << 16 | u16At(file, at + 2, order);
    return u16At(file, at + 2, order) << 16 | u16At(file, at, order);
}

struct SavedEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;  // a single SHORT from the first two bytes of the value field
};

struct SavedDirectory {
    uint32_t offset = 0;
    std::vector<SavedEntry> entries;  // in file order
    uint32_t linkPosition = 0;
    uint32_t link = 0;

    bool has(uint16_t tag) const { return find(tag) != nullptr; }
    const SavedEntry* find(uint16_t tag) const {
        for (const SavedEntry& e : entries) {
            if (e.tag == tag) return &e;
        }
        return nullptr;
    }
    // The entry's value; 0xFFFFFFFF when it is absent.
    uint32_t value(uint16_t tag) const {
        const SavedEntry* e = find(tag);
        return e != nullptr ? e->value : 0xFFFFFFFF;
    }
};

inline SavedDirectory directoryAt(const Bytes& file, uint32_t offset, char order) {
    SavedDirectory d;
    d.offset = offset;
    const uint32_t count = u16At(file, offset, order);
    if (count == 0xFFFFFFFF) return d;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = offset + 2 + 12 * i;
        if (at + 12 > file.size()) break;
        SavedEntry e;
        e.tag = uint16_t(u16At(file, at, order));
        e.type = uint16_t(u16At(file, at + 2, order));
        e.count = u32At(file, at + 4, order);
        e.value = e.type == 3 && e.count == 1 ? u16At(file, at + 8, order) : u32At(file, at + 8, order);
        d.entries.push_back(e);
    }
    d.linkPosition = offset + 2 + 12 * count;
    d.link = u32At(file, d.linkPosition, order);
    return d;
}

inline char byteOrderOf(const Bytes& file) { return file.size() >= 2 && file[0] == 'M' ? 'M' : 'I'; }

// Every directory of the chain, stopping at a link of 0, outside the file, or seen before.
inline std::vector<SavedDirectory> savedChain(const Bytes& file) {
    std::vector<SavedDirectory> chain;
    const char order = byteOrderOf(file);
    uint32_t offset = u32At(file, 4, order);
    while (offset != 0 && offset < file.size()) {
        for (const SavedDirectory& seen : chain) {
            if (seen.offset == offset) return chain;
        }
        chain.push_back(directoryAt(file, offset, order));
        offset = chain.back().link;
    }
    return chain;
}

inline std::vector<uint16_t> tagsOf(const SavedDirectory& d) {
    std::vector<uint16_t> tags;
    for (const SavedEntry& e : d.entries) tags.push_back(e.tag);
    return tags;
}

// The byte count of each strip and its data, from the directory's tables.
inline std::vector<Bytes> stripData(const Bytes& file, const SavedDirectory& d, char order) {
    std::vector<Bytes> strips;
    const SavedEntry* offsets = d.find(273);
    const SavedEntry* counts = d.find(279);
    if (offsets == nullptr || counts == nullptr) return strips;
    for (uint32_t i = 0; i < offsets->count; ++i) {
        const uint32_t offset = offsets->count == 1 ? offsets->value : u32At(file, offsets->value + 4 * i, order);
        const uint32_t count = counts->count == 1 ? counts->value : u32At(file, counts->value + 4 * i, order);
        if (offset > file.size() || count > file.size() - offset) return {};
        strips.emplace_back(file.begin() + offset, file.begin() + offset + count);
    }
    return strips;
}

}  // namespace savetest
