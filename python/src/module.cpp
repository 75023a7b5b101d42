// The extension module pxtif._core: the filter's exports as Python sees them, through the reference
// host's own request records and callbacks. Every call releases the interpreter lock while the
// filter works; failures become HostFailure, which pxtif._errors turns into the right exception.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "array_save.h"
#include "comment_kinds.h"
#include "failure_cause.h"
#include "incomplete_page.h"
#include "file_conversion.h"
#include "format_query.h"
#include "output_names.h"
#include "page_array.h"
#include "page_comment.h"
#include "page_load.h"
#include "page_orientation.h"
#include "page_save.h"
#include "stored_page.h"
#include "pxtif/filter.h"

namespace py = pybind11;

namespace {

// A failure to report to Python: the line that names its cause, the filter's result (1 when the
// host refused by itself), the path concerned and what was asked of it.
struct HostFailure : std::exception {
    // Each kind crosses to Python as the word kindName gives it, so a new kind needs its case
    // there and handling in pxtif._errors.
    enum class Kind { reading, writing, argument, noSuchPage, memory };
    HostFailure(Kind k, std::string text, int32_t result, std::string file)
        : kind(k), message(std::move(text)), code(result), path(std::move(file)) {}
    // The pointer reaches into message, so it is valid only while this exception lives.
    const char* what() const noexcept override { return message.c_str(); }
    Kind kind;
    std::string message;
    int32_t code;
    std::string path;
};

// The words are the first argument of pxtif._errors.failure and so a contract with it; noSuchPage
// travels as "page". The return behind the switch covers a value outside the enum.
const char* kindName(HostFailure::Kind kind) {
    switch (kind) {
        case HostFailure::Kind::reading: return "reading";
        case HostFailure::Kind::writing: return "writing";
        case HostFailure::Kind::argument: return "argument";
        case HostFailure::Kind::noSuchPage: return "page";
        case HostFailure::Kind::memory: return "memory";
    }
    return "reading";
}

// The cause is looked up from path, page and result, while shown is only the text that heads the
// line: the bare path, or the path with ": page 3" added. It throws while the interpreter lock is
// released, which works because HostFailure holds no Python objects.
[[noreturn]] void failReading(const std::string& path, int32_t page, int32_t result, const std::string& shown) {
    throw HostFailure(HostFailure::Kind::reading, pxhost::failureLine(shown, pxhost::tiffFailureCause(path, page, result), result),
                      result, path);
}

// The page count, or the failure of a file that has none.
int32_t checkedPageCount(const std::string& path) {
    // One value serves as count and as result: from 1 up it is the number of pages, anything below
    // is passed on as the failure's code.
    const int32_t count = pxhost::countPages(path);
    if (count < 1) failReading(path, 1, count, path);
    return count;
}

// Pages count from 1. For a file of 2 pages, 0 and 3 both throw; code 1 marks the refusal as the
// host's own.
void checkPage(const std::string& path, int32_t page, int32_t count) {
    if (page < 1 || page > count) {
        throw HostFailure(HostFailure::Kind::noSuchPage, pxhost::noSuchPage(path, page, count), 1, path);
    }
}

// Walks the chain only up to the page: the whole file is counted only to say that it has fewer.
void checkPageReached(const std::string& path, int32_t page) {
    ImageInfo info{};
    // Success alone is not enough: the description must also be of the page asked for. If either
    // test fails the pages are counted, and a page within the count still returns normally, so
    // that the caller's own read reports what is wrong with it.
    if (page >= 1 && pxhost::describePage(path, page, &info) == 1 && info.describedPage == page) return;
    checkPage(path, page, checkedPageCount(path));
}

int32_t pageCount(const std::string& path) {
    py::gil_scoped_release unlocked;
    return checkedPageCount(path);
}

// Loads with the lock released, then wraps the finished memory as a numpy array with the lock held
// again. The result is the image alone, or a tuple of image and palette when indices were asked
// for.
py::object load(const std::string& path, int32_t page, bool oriented, bool indices) {
    pxpython::PageArray array;
    {
        py::gil_scoped_release unlocked;
        checkPageReached(path, page);
        pxpython::LoadRequest request;
        request.oriented = oriented;
        request.indices = indices;
        const int32_t result = pxpython::loadPageArray(path, page, request, &array);
        const std::string where = path + ": page " + std::to_string(page);
        // This result is the loader's own, not the filter's, so it is sorted out before
        // failReading would look for a cause in the file.
        if (result == pxpython::pageWithoutPalette) {
            throw HostFailure(HostFailure::Kind::argument, where + " has no palette: its pixels are colours", 1, path);
        }
        // loadPageArray empties the array whenever it fails, so the pixels are null here, and the
        // failure is reported as one of memory.
        if (result == pxhost::pageTooLarge && !array.pixels) {
            throw HostFailure(HostFailure::Kind::memory, where + ": more than the host holds", result, path);
        }
        if (result != 1) failReading(path, page, result, where);
    }
    // Grey and index images get two dimensions, others a third: a 100 high, 200 wide page is (100,
    // 200) in grey and (100, 200, 3) in RGB.
    std::vector<py::ssize_t> shape{array.height, array.width};
    if (array.channels > 1) shape.push_back(array.channels);
    uint8_t* pixels = array.pixels.release();
    // The capsule takes over the released pointer and becomes the array's base: numpy uses the
    // memory without copying it, and it is freed when the last array or view is gone. delete[]
    // matches the loader's new uint8_t[].
    py::capsule owner(pixels, [](void* memory) { delete[] static_cast<uint8_t*>(memory); });
    py::array_t<uint8_t> image(shape, pixels, owner);
    if (array.form != pxpython::PixelForm::indices) return image;
    // The palette lives inside the local PageArray, so it is copied into an array of its own: a
    // 4-bit page has 16 entries, 48 bytes.
    py::array_t<uint8_t> palette({static_cast<py::ssize_t>(array.paletteEntries), py::ssize_t{3}});
    std::memcpy(palette.mutable_data(), array.palette, static_cast<size_t>(array.paletteEntries) * 3);
    return py::make_tuple(image, palette);
}

// Creates Python objects throughout, so the caller must hold the interpreter lock.
py::dict pageDict(int32_t page, const ImageInfo& info, const pxtif::StoredPage& stored) {
    // Orientations 5 to 8 store the picture's columns as rows: the load gives it the other way round.
    const uint32_t orientation = stored.width > 0 ? stored.orientation : 1;
    const bool turned = orientation >= 5;
    const std::string incomplete = pxhost::incompleteDataText(stored);
    py::dict d;
    d["page"] = page;
    d["formatCode"] = info.formatCode;
    d["width"] = info.width;
    d["height"] = info.height;
    d["bitsPerPixel"] = info.bitsPerPixel;
    d["imageSize"] = info.imageSize;
    // The length is bounded by the field's size, since a name that fills it need not end in a
    // zero.
    const size_t nameLength = strnlen(info.compressionName, sizeof info.compressionName);
    d["compressionName"] = nameLength == 0 ? py::object(py::none()) : py::object(py::str(info.compressionName, nameLength));
    d["viewPerspective"] = info.viewPerspective;
    d["orientation"] = pxhost::orientationText(orientation);
    d["lowDepth"] = info.lowDepth;
    d["describedPage"] = info.describedPage;
    d["xResolution"] = info.xResolution;
    d["yResolution"] = info.yResolution;
    const bool stated = info.xResolution != 0 || info.yResolution != 0;
    d["resolutionUnit"] = stated ? py::object(py::str("inch")) : py::object(py::none());
    d["grayResponseUnit"] = info.grayResponseUnit;
    d["tiffOrientation"] = orientation;
    // A page of width 200 and height 100 with orientation 6 is shown 100 wide and 200 high.
    d["shownWidth"] = turned ? info.height : info.width;
    d["shownHeight"] = turned ? info.width : info.height;
    d["incomplete"] = incomplete.empty() ? py::object(py::none()) : py::object(py::str(incomplete));
    return d;
}

// Gathers plain C++ records for the pages first, without the lock, and builds the Python dicts
// from them afterwards. onlyPage 0 means every page.
py::list describe(const std::string& path, int32_t onlyPage) {
    std::vector<ImageInfo> infos;
    std::vector<pxtif::StoredPage> stored;
    int32_t first = 1;
    {
        py::gil_scoped_release unlocked;
        const int32_t count = checkedPageCount(path);
        int32_t last = count;
        if (onlyPage != 0) {
            checkPage(path, onlyPage, count);
            first = last = onlyPage;
        }
        for (int32_t p = first; p <= last; ++p) {
            ImageInfo info{};
            const int32_t result = pxhost::describePage(path, p, &info);
            // One page that cannot be described fails the whole call; no partial list is returned.
            if (result != 1) failReading(path, p, result, path + ": page " + std::to_string(p));
            infos.push_back(info);
            // The result of describeStoredPage is not looked at: the record starts zeroed, and
            // pageDict tests its width instead.
            pxtif::StoredPage facts{};
            pxtif::describeStoredPage(path.c_str(), p, &facts);
            stored.push_back(facts);
        }
    }
    py::list pages;
    // infos starts at the first page described, so index 0 is page 3 when only page 3 was asked
    // for.
    for (size_t i = 0; i < infos.size(); ++i) pages.append(pageDict(first + static_cast<int32_t>(i), infos[i], stored[i]));
    return pages;
}

// The text's bytes up to its zero, or None when the page has none.
py::object comment(const std::string& path, int32_t kind, int32_t page) {
    std::optional<std::string> text;
    {
        py::gil_scoped_release unlocked;
        // fltComment answers 1 for a file that is not TIFF, which could also be a text's length: ask first.
        int32_t format = 0;
        if (pxhost::queryFileFormat(path.c_str(), &format) != 1 || format != tiffFormatCode) failReading(path, page, 1, path);
        checkPageReached(path, page);
        std::string found;
        const int32_t length = pxhost::readPageComment(path, kind, page, &found);
        if (length < 0) failReading(path, page, length, path);
        // A length of 0 leaves text unset, which becomes None below.
        if (length > 0) text = std::move(found);
    }
    if (!text) return py::none();
    // Handed over as bytes, so that no encoding is assumed and undecodable text cannot fail here.
    return py::bytes(*text);
}

// The empty path in this failure reaches Python as None, as no file is concerned yet.
int32_t formatOf(const std::string& compression) {
    int32_t formatCode = 0;
    if (!pxhost::saveFormatOf(compression, &formatCode)) {
        throw HostFailure(HostFailure::Kind::argument,
                          "compression is none, lzw, mh, g3, g3-2d or g4, not '" + compression + "'", 1, "");
    }
    return formatCode;
}

// pixels: C-contiguous uint8, height × width (grey or palette indices) or height × width × 3.
void save(const std::string& path, const py::array_t<uint8_t, py::array::c_style>& pixels, const std::string& kind,
          const std::vector<uint32_t>& palette, const std::string& compression, int32_t bits, bool append,
          const std::map<int32_t, std::string>& comments, uint32_t xResolution, uint32_t yResolution) {
    pxpython::SaveRequest request;
    request.formatCode = formatOf(compression);
    // 0 is let through as "not stated"; the saver then picks the depth.
    if (bits != 0 && !pxhost::isSaveDepth(bits)) {
        throw HostFailure(HostFailure::Kind::argument, "bits is 1, 4, 8, 16 or 24, not " + std::to_string(bits), 1, "");
    }
    request.bits = bits;
    request.append = append;
    for (const auto& [commentKind, text] : comments) {
        // Checked before the cast, as the kind indexes fixed arrays.
        if (commentKind < 0 || commentKind >= commentKindCount) {
            throw HostFailure(HostFailure::Kind::argument, "comment kinds are 0 to 9", 1, "");
        }
        request.comments[static_cast<size_t>(commentKind)] = text;
        request.hasComment[static_cast<size_t>(commentKind)] = true;
    }
    pxhost::HostImage image;
    // The number of dimensions is tested first because shape(0) and shape(1) need both to exist;
    // the upper limits keep the casts below from overflowing.
    if (pixels.ndim() < 2 || pixels.shape(0) > INT32_MAX || pixels.shape(1) > INT32_MAX) {
        throw HostFailure(HostFailure::Kind::argument, "the image is larger than a TIFF page can be", 1, "");
    }
    image.height = static_cast<int32_t>(pixels.shape(0));
    image.width = static_cast<int32_t>(pixels.shape(1));
    // Any word other than "rgb" and "palette" is taken as grey.
    image.kind = kind == "rgb" ? pxhost::ImageKind::rgb : kind == "palette" ? pxhost::ImageKind::palette : pxhost::ImageKind::grey;
    image.palette = palette;
    image.xResolution = xResolution;
    image.yResolution = yResolution;
    // Copied while the lock is held, so other Python threads may change the array during the save.
    // The c_style argument makes the elements contiguous, which this pointer range relies on.
    image.pixels.assign(pixels.data(), pixels.data() + pixels.size());
    pxpython::SaveFailure failure;
    bool saved = false;
    {
        py::gil_scoped_release unlocked;
        saved = pxpython::saveArrayPage(path, image, request, &failure);
    }
    // Thrown after the block has taken the lock back, with the message and code the saver set.
    if (!saved) throw HostFailure(HostFailure::Kind::writing, failure.message, failure.code, path);
}

// Converts pages firstPage to lastPage (0: to the last) of the input into output, as pxtif convert
// does: the pages written, and "" or the failure's line.
py::tuple convertFile(const std::string& input, const std::string& output, const std::optional<std::string>& compression,
                      int32_t bits, int32_t firstPage, int32_t lastPage) {
    pxhost::ConversionSettings settings;
    if (compression) settings.formatCode = formatOf(*compression);
    if (bits != 0 && !pxhost::isSaveDepth(bits)) {
        throw HostFailure(HostFailure::Kind::argument, "bits is 1, 4, 8, 16 or 24, not " + std::to_string(bits), 1, "");
    }
    settings.bits = bits;
    // With a bilevel coding named and bits left at 0, the depth becomes 1; without a coding
    // (formatCode 0) bits stays 0.
    if (settings.formatCode != 0 && settings.bits == 0 && pxhost::isBilevelFormat(settings.formatCode)) settings.bits = 1;
    std::string problem;
    int32_t pages = 0;
    {
        py::gil_scoped_release unlocked;
        const pxhost::ConversionPlan plan = pxhost::planConversion(input, firstPage, lastPage);
        problem = plan.failure;
        // A plan that failed skips the conversion and keeps its own line. The callback counts the
        // pages as they are done.
        if (problem.empty()) problem = pxhost::convertInputToFile(input, plan, output, settings, [&] { ++pages; });
        // The count so far is dropped on failure, so the tuple is either pages and "" or 0 and a
        // line.
        if (!problem.empty()) pages = 0;
    }
    return py::make_tuple(pages, problem);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The TIFF filter's exports for pxtif: use the functions of the pxtif package.";
    // Only HostFailure is caught; any other exception leaves the function again and goes to the
    // next registered translator.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const HostFailure& f) {
            // Imported when a failure occurs, so loading _core does not itself need pxtif._errors.
            // failure returns the exception object rather than raising it.
            const py::object error = py::module_::import("pxtif._errors").attr("failure")(
                kindName(f.kind), f.message, f.code, f.path.empty() ? py::object(py::none()) : py::object(py::str(f.path)));
            // The exception's class is read from the object, so pxtif._errors alone decides which
            // one is raised. PyErr_SetObject takes its own references, so error may go out of
            // scope.
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
    });
    m.def("page_count", &pageCount, py::arg("path"));
    m.def("load", &load, py::arg("path"), py::arg("page"), py::arg("oriented"), py::arg("indices"));
    // Without a page the default 0 describes the whole file.
    m.def("describe", &describe, py::arg("path"), py::arg("page") = 0);
    m.def("comment", &comment, py::arg("path"), py::arg("kind"), py::arg("page"));
    // Bound without a wrapper here, so it runs with the interpreter lock held.
    m.def("comment_kind", &parseCommentKind, py::arg("name"));
    m.def("save", &save, py::arg("path"), py::arg("pixels"), py::arg("kind"), py::arg("palette"), py::arg("compression"),
          py::arg("bits"), py::arg("append"), py::arg("comments"), py::arg("x_resolution"), py::arg("y_resolution"));
    m.def("convert_file", &convertFile, py::arg("input"), py::arg("output"), py::arg("compression"), py::arg("bits"),
          py::arg("first_page"), py::arg("last_page"));
    m.def("comment_kind_name", &commentKindName, py::arg("kind"));
    m.def("base_name", &baseNameOf, py::arg("path"));
}
