// The three DLLs as the platform's loader sees them: what each exports (by ordinal only, exactly
// the ordinals of the export list) and how the filter imports the other two (by ordinal only).
// Read from the loaded images' own export and import directories.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// "NAME=ORDINAL,NAME=ORDINAL,..." as the build's export list gives it.
std::map<std::string, uint32_t> ordinalsOf(const std::string& list) {
    // For example, "A=3,B=5" gives A the value 3 and B the value 5, and an empty list gives an
    // empty map. A name that comes twice keeps its last ordinal.
    std::map<std::string, uint32_t> result;
    std::stringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const size_t equals = entry.find('=');
        result[entry.substr(0, equals)] = static_cast<uint32_t>(std::stoul(entry.substr(equals + 1)));
    }
    return result;
}

// Drops the names, since the images are compared by ordinal alone; two names with one ordinal
// become a single element.
std::set<uint32_t> ordinalSet(const std::map<std::string, uint32_t>& byName) {
    std::set<uint32_t> result;
    for (const auto& [name, ordinal] : byName) result.insert(ordinal);
    return result;
}

// A module handle is the address the image is loaded at, and offsets in its headers count from
// there. The 32-bit header type fits only 32-bit images, because the 64-bit header places its data
// directories elsewhere. The reference points into the image and is valid only while the module
// stays loaded.
const IMAGE_DATA_DIRECTORY& directoryOf(HMODULE module, int which) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return nt->OptionalHeader.DataDirectory[which];
}

struct Exports {
    std::set<uint32_t> ordinals;
    DWORD names = 0;
};

Exports exportsOf(HMODULE module) {
    Exports result;
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& where = directoryOf(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    // A zero address means the image has no export directory, and the result stays empty.
    if (where.VirtualAddress == 0) return result;
    const auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + where.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + table->AddressOfFunctions);
    for (DWORD i = 0; i < table->NumberOfFunctions; ++i) {
        // The slot number plus Base is the ordinal, and unused ordinals leave a zero slot. With
        // Base 1 and exports 1 and 3 there are three slots, the middle one zero, and the set is 1
        // and 3.
        if (functions[i] != 0) result.ordinals.insert(table->Base + i);
    }
    result.names = table->NumberOfNames;
    return result;
}

struct DllCase {
    const char* file;
    const char* exportList;
};

class DllExports : public ::testing::TestWithParam<DllCase> {};

TEST_P(DllExports, ExactlyTheListedOrdinalsAndNoNames) {
    const DllCase c = GetParam();
    HMODULE module = LoadLibraryA(c.file);
    ASSERT_NE(module, nullptr) << c.file;
    const Exports exports = exportsOf(module);
    // Comparing whole sets fails both on a missing ordinal and on an extra one.
    EXPECT_EQ(exports.ordinals, ordinalSet(ordinalsOf(c.exportList)));
    EXPECT_EQ(exports.names, 0u) << "every export is by ordinal only";
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Dlls, DllExports,
                         ::testing::Values(DllCase{"PXTIF60N.dll", PXTIF_EXPORTS_PXTIF60N},
                                           DllCase{"PXKRN60N.dll", PXTIF_EXPORTS_PXKRN60N},
                                           DllCase{"PXFAX60N.dll", PXTIF_EXPORTS_PXFAX60N}),
                         [](const ::testing::TestParamInfo<DllCase>& info) {
                             // Test names may not contain a dot, so the extension is cut:
                             // PXTIF60N.dll becomes PXTIF60N.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Imports of the filter from the kernel and the fax library are ordinals, each one the other
// library exports; and the filter imports nothing else beside the system's own DLLs.
TEST(DllImports, FilterImportsTheOtherTwoByOrdinalOnly) {
    HMODULE module = LoadLibraryA("PXTIF60N.dll");
    ASSERT_NE(module, nullptr);
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& where = directoryOf(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(where.VirtualAddress, 0u);
    const std::map<std::string, std::set<uint32_t>> exported = {
        {"PXKRN60N.dll", ordinalSet(ordinalsOf(PXTIF_EXPORTS_PXKRN60N))},
        {"PXFAX60N.dll", ordinalSet(ordinalsOf(PXTIF_EXPORTS_PXFAX60N))}};
    std::set<std::string> importedFrom;
    // The descriptor array has no count; an entry with a zero Name ends it.
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + where.VirtualAddress);
         entry->Name != 0; ++entry) {
        const std::string dll = reinterpret_cast<const char*>(base + entry->Name);
        const auto own = exported.find(dll);
        if (own == exported.end()) {
            EXPECT_TRUE(dll == "KERNEL32.dll" || dll == "msvcrt.dll" || dll == "USER32.dll") << dll;
            continue;
        }
        importedFrom.insert(dll);
        // The loader overwrites the FirstThunk table with function addresses, so the ordinals are
        // read from the original table, which keeps them after loading.
        const auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + entry->OriginalFirstThunk);
        int count = 0;
        for (; thunk->u1.Ordinal != 0; ++thunk, ++count) {
            // The top bit marks an import by ordinal and the low 16 bits hold the number:
            // 0x80000005 is ordinal 5. Without the mark the value is the offset of a name, so the
            // test stops before looking it up.
            ASSERT_TRUE(IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) << dll << " import " << count << " is by name";
            EXPECT_EQ(own->second.count(IMAGE_ORDINAL32(thunk->u1.Ordinal)), 1u) << dll;
        }
        // An empty table would pass the loop without a single check.
        EXPECT_GT(count, 0) << dll;
    }
    // The loop sees only libraries that are present, so this catches one that is not imported at
    // all.
    EXPECT_EQ(importedFrom, (std::set<std::string>{"PXKRN60N.dll", "PXFAX60N.dll"}));
    FreeLibrary(module);
}

}  // namespace
