/*
 * Builds benchmark cases as closures that do their work only when the case is run. Generated load
 * and page-walk inputs are mostly written while the list is being built; save cases and the two
 * loads of converted samples write their files in setUp instead. Pictures are made at first use
 * and owned by the CaseList, and the save cases hold references to them, so the list must outlive
 * the running of its cases. The name filter is applied before a picture is made, and an input that
 * cannot be written here leaves an entry in skipped rather than ending the run.
 */
#include "compare/case_list.h"

#include <tiffio.h>

#include <filesystem>
#include <functional>

#include "compare/input_files.h"
#include "compare/libtiff_side.h"
#include "compare/our_side.h"
#include "compare/sample_form_cases.h"
#include "pxtif/filter.h"

namespace compare {

namespace {

constexpr int32_t saveFormatUncompressed = 1;

// A picture made on first use, so that a run of a few cases makes only what they need.
struct Picture {
    const char* name;
    std::function<Image()> make;
    // Takes ownership of the finished image, so it must point at the list that will hold the cases
    // using it.
    CaseList* list;
    // Null until the first image() call, then borrowed from list->pictures.
    const Image* made = nullptr;

    // Makes the image once and returns the same object afterwards. It sits behind a unique_ptr, so
    // its address stays good when the pictures vector grows or the CaseList is moved out to the
    // caller; the save closures rely on that.
    const Image& image() {
        if (made == nullptr) {
            list->pictures.push_back(std::make_unique<Image>(make()));
            made = list->pictures.back().get();
        }
        return *made;
    }
};

// The name ends both the case name and, with hyphens for spaces, the input's file name.
struct Storage {
    const char* name;
    StoredLayout layout;
};

// A case-sensitive substring match, so "g3" picks both "load text g3-1d" and "save dithered
// g3-2d"; an empty filter picks everything.
bool wanted(const std::string& name, const std::string& only) { return only.empty() || name.find(only) != std::string::npos; }

// The closures capture by value, so they hold their own copy of the path after the caller's string
// is gone.
BenchCase loadCase(const std::string& name, const std::string& path, int32_t bitsPerPixel, int64_t bytes) {
    BenchCase c;
    c.name = name;
    c.work = Work::load;
    c.bytes = bytes;
    c.ours = [=] { return loadOurs(path, bitsPerPixel); };
    c.libtiffRead = [=] { return loadLibtiff(path, libtiffRead); };
    c.libtiffMapped = [=] { return loadLibtiff(path, libtiffMapped); };
    return c;
}

// Leaves bytes at 0, since a walk decodes no pixels to give a rate for.
BenchCase walkCase(const std::string& name, const std::string& path, int32_t page, std::optional<uint64_t> expected) {
    BenchCase c;
    c.name = name;
    c.work = Work::pageWalk;
    c.ours = [=] { return infoOurs(path, page); };
    c.libtiffRead = [=] { return infoLibtiff(path, libtiffRead, page); };
    c.libtiffMapped = [=] { return infoLibtiff(path, libtiffMapped, page); };
    c.expected = expected;
    return c;
}

// libtiff writes what our save wrote, in the same strips; both files must show the picture.
BenchCase saveCase(const std::string& name, const Image& image, int32_t formatCode, bool libtiffOneStrip,
                   const std::string& folder) {
    // The save cases share these two file names, so they must run one after another, and
    // checkOutputs has to read the files before the next case overwrites them.
    const std::string ourPath = folder + "/saved-ours.tif";
    const std::string theirPath = folder + "/saved-libtiff.tif";
    // Filled by setUp and read later by libtiffRead. Both closures copy the pointer and so see one
    // layout; a plain SaveLayout captured by value would keep its defaults in the libtiff closure.
    auto layout = std::make_shared<SaveLayout>();
    BenchCase c;
    c.name = name;
    c.work = Work::save;
    c.bytes = image.bytes();
    // The image is captured by reference because [=] alone would copy it into the closure, at
    // least 36,000,000 bytes for a 4000 x 3000 RGB picture.
    c.ours = [=, &image] { return saveOurs(ourPath, image, formatCode); };
    c.libtiffRead = [=, &image] { return saveLibtiff(theirPath, image, *layout); };
    c.setUp = [=, &image]() -> std::string {
        // An untimed save, needed because the layout can only be read from a file that exists.
        const Outcome saved = saveOurs(ourPath, image, formatCode);
        if (!saved.ok) return "ours: " + saved.failure;
        if (!layoutOf(ourPath, layout.get())) return "libtiff cannot read our saved file";
        // Only the strip height is replaced; the compression and T.4 options found in our file
        // stay.
        if (libtiffOneStrip) layout->rowsPerStrip = uint32_t(image.height);
        return {};
    };
    c.checkOutputs = [=, &image]() -> std::string {
        // Each file is checked against the picture and not against the other file, so the message
        // can name the side that differs.
        const uint64_t shown = pixelsOf(image);
        for (const auto& [side, path] : {std::pair{"ours", ourPath}, std::pair{"libtiff's", theirPath}}) {
            const Outcome read = pixelsOf(path);
            if (!read.ok) return std::string(side) + " saved file: " + read.failure;
            if (read.digest != shown) return std::string(side) + " saved file does not show the picture";
        }
        return {};
    };
    return c;
}

// Writes one input for each wanted layout and adds its load case. The picture is asked for only
// after the name check, so a filter that matches none of its layouts costs no image.
void addLoads(CaseList& list, Picture& picture, const std::vector<Storage>& storages, const std::string& folder,
              const std::string& only) {
    for (const Storage& storage : storages) {
        const std::string name = std::string("load ") + picture.name + " " + storage.name;
        if (!wanted(name, only)) continue;
        std::string fileName = name;
        // "load grey none tiles-256" is stored as "load-grey-none-tiles-256.tif"; the case keeps
        // the name with spaces.
        for (char& c : fileName) c = c == ' ' ? '-' : c;
        const std::string path = folder + "/" + fileName + ".tif";
        const Image& image = picture.image();
        if (!writeStored(path, image, storage.layout)) {
            list.skipped.push_back(name + ": libtiff could not write the input");
            continue;
        }
        list.cases.push_back(loadCase(name, path, image.bitsPerPixel, image.bytes()));
    }
}

struct SaveWay {
    const char* name;
    int32_t formatCode;
    // When set, libtiff writes the page as one strip whatever strips our save chose.
    bool libtiffOneStrip = false;
};

// Writes no files: the paths are only captured, and saving starts with the case's setUp.
void addSaves(CaseList& list, Picture& picture, const std::vector<SaveWay>& ways, const std::string& folder,
              const std::string& only) {
    for (const SaveWay& way : ways) {
        const std::string name = std::string("save ") + picture.name + " " + way.name;
        if (wanted(name, only))
            list.cases.push_back(saveCase(name, picture.image(), way.formatCode, way.libtiffOneStrip, folder));
    }
}

}  // namespace

CaseList generatedCases(const std::string& folder, const Sizes& sizes, const std::string& only) {
    CaseList list;
    const Sizes z = sizes;
    Picture photos[] = {{"rgb", [z] { return photograph(z.photoWidth, z.photoHeight, 24); }, &list},
                        {"grey", [z] { return photograph(z.photoWidth, z.photoHeight, 8); }, &list}};
    Picture pages[] = {{"text", [z] { return textPage(z.pageWidth, z.pageHeight); }, &list},
                       {"dithered", [z] { return ditheredPage(z.pageWidth, z.pageHeight); }, &list}};

    // The values follow the order of StoredLayout's fields, so {COMPRESSION_LZW, 2, 0, 256} means
    // LZW with horizontal differencing in tiles of 256 by 256.
    const std::vector<Storage> photoStorages = {
        {"none strips-64", {COMPRESSION_NONE, 1, 64}},
        {"none one-strip", {COMPRESSION_NONE, 1, 0}},
        {"none tiles-256", {COMPRESSION_NONE, 1, 0, 256}},
        {"packbits strips-64", {COMPRESSION_PACKBITS, 1, 64}},
        {"lzw strips-64", {COMPRESSION_LZW, 1, 64}},
        {"lzw one-strip", {COMPRESSION_LZW, 1, 0}},
        {"lzw tiles-256", {COMPRESSION_LZW, 1, 0, 256}},
        {"lzw-predictor strips-64", {COMPRESSION_LZW, 2, 64}},
        {"lzw-predictor one-strip", {COMPRESSION_LZW, 2, 0}},
        {"lzw-predictor tiles-256", {COMPRESSION_LZW, 2, 0, 256}},
    };
    // Fax codings as fax software stores them, the whole page in one strip.
    const std::vector<Storage> pageStorages = {
        {"mh", {COMPRESSION_CCITTRLE}},
        {"g3-1d", {COMPRESSION_CCITTFAX3}},
        {"g3-2d", {COMPRESSION_CCITTFAX3, 1, 0, 0, GROUP3OPT_2DENCODING}},
        {"g4", {COMPRESSION_CCITTFAX4}},
        {"packbits strips-64", {COMPRESSION_PACKBITS, 1, 64}},
    };
    for (Picture& p : photos) addLoads(list, p, photoStorages, folder, only);
    for (Picture& p : pages) addLoads(list, p, pageStorages, folder, only);
    // Samples the host shows another way than stored, from the RGB photograph.
    if (const std::string name = "load rgb16 none strips-64"; wanted(name, only))
        list.cases.push_back(rgb16LoadCase(name, folder + "/rgb16.tif", photos[0].image(), 64));
    // As with the 16-bit case, the file is written by the case's setUp, so a failed write shows as
    // a failed case and not as a skipped one.
    if (const std::string name = "load ycbcr none strips-64"; wanted(name, only))
        list.cases.push_back(ycbcrLoadCase(name, folder + "/ycbcr.tif", photos[0].image(), 64));

    // libtiff stores a save in the strips ours chose, so that both do the same work; our Modified
    // Huffman pages have a strip a row, so those are also given with libtiff's page in one strip.
    const std::vector<SaveWay> photoSaves = {{"none", saveFormatUncompressed}, {"lzw", saveFormatLzw}};
    const std::vector<SaveWay> pageSaves = {{"none", saveFormatUncompressed},
                                            {"mh", saveFormatModifiedHuffman},
                                            {"mh libtiff-one-strip", saveFormatModifiedHuffman, true},
                                            {"g3-1d", saveFormatGroup3OneD},
                                            {"g3-2d", saveFormatGroup3TwoD},
                                            {"g4", saveFormatGroup4}};
    for (Picture& p : photos) addSaves(list, p, photoSaves, folder, only);
    for (Picture& p : pages) addSaves(list, p, pageSaves, folder, only);

    const std::string walk = "info of page " + std::to_string(sizes.pages) + " of " + std::to_string(sizes.pages);
    if (wanted(walk, only)) {
        const std::string path = folder + "/many-pages.tif";
        // The expected digest follows from the page number alone. For 10000 pages the last is 16 +
        // 10000 % 61 = 73 rows high, which gives 73 * 65536 + 10000 = 4794128.
        if (writeManyPages(path, sizes.pages))
            list.cases.push_back(walkCase(walk, path, sizes.pages,
                                          uint64_t(manyPagesHeight(sizes.pages)) * 65536 + uint64_t(sizes.pages)));
        else
            list.skipped.push_back(walk + ": libtiff could not write the input");
    }
    return list;
}

CaseList fileCases(const std::vector<std::string>& files, const std::string& only) {
    CaseList list;
    for (const std::string& path : files) {
        const std::string base = std::filesystem::path(path).filename().string();
        // The facts are needed before any name can be filtered by its page count, so each file is
        // examined even if no case of it is wanted.
        const FileFacts facts = describeFile(path);
        const std::string load = "load " + base;
        if (!facts.comparable) list.skipped.push_back(load + ": " + facts.whyNot);
        else if (wanted(load, only)) list.cases.push_back(loadCase(load, path, facts.bitsPerPixel, facts.decodedBytes));
        const std::string walk = "info of page " + std::to_string(facts.pages) + " of " + base;
        // A file with a single page gets no walk. One that cannot be compared row for row still
        // can, as a walk only checks the page reached and its height: 3 pages with a last page of
        // 3508 rows give 3508 * 65536 + 3.
        if (facts.pages > 1 && wanted(walk, only))
            list.cases.push_back(walkCase(walk, path, facts.pages,
                                          uint64_t(facts.lastPageHeight) * 65536 + uint64_t(facts.pages)));
    }
    return list;
}

}  // namespace compare
