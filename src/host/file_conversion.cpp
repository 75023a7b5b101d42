/*
 * Carries an input's pages one at a time from reading to a TIFF file. planConversion settles the
 * kind of input and the page range, and its failure must be empty before the plan is used.
 * convertInputToFile then passes each page through readInputPage and saveConvertedPage into a
 * temporary file, so one page's image is held at a time. Failures travel as text, where an empty
 * string means success, and losses gather in a set that is reported once at the end.
 */
#include "file_conversion.h"

#include "failure_cause.h"
#include "incomplete_page.h"
#include "lossy_save.h"
#include "tiff_probe.h"
#include "format_query.h"
#include "image_reader.h"
#include "page_image.h"
#include "page_load.h"
#include "page_save.h"
#include "result_codes.h"
#include "spooled_file.h"

namespace pxhost {

ConversionPlan planConversion(const std::string& input, int32_t firstPage, int32_t lastPage) {
    ConversionPlan plan;
    int32_t format = 0;
    if (const std::string unreadable = unreadableCause(input); !unreadable.empty()) {
        plan.failure = failureLine(input, unreadable);
        return plan;
    }
    // Both must hold: the query has to succeed before the format it gives means anything.
    plan.tiff = queryFileFormat(input.c_str(), &format) == 1 && format == tiffFormatCode;
    if (!plan.tiff) {
        // A BigTIFF file or a cut TIFF header is still a TIFF file, and its cause says so.
        const TiffHeader header = probeTiff(input, 1).header;
        if (header == TiffHeader::bigTiff || header == TiffHeader::tooShort) {
            plan.failure = input + ": " + tiffFailureCause(input, 1, 1);
            return plan;
        }
        // These are the exact texts signatureKind returns. Another kind it knows, such as a PDF,
        // is named in the refusal.
        const std::string kind = signatureKind(input);
        if (kind != "a PNG image" && kind != "a PNM image" && kind != "a BMP image") {
            plan.failure = input + ": not a TIFF, PNG, PNM or BMP file" + (kind.empty() ? "" : " (it is " + kind + ")");
            return plan;
        }
    }
    // An input that is not TIFF counts as a single page, so asking it for page 2 fails below like
    // a page beyond a TIFF file's end.
    int32_t count = 1;
    if (plan.tiff) {
        count = countPages(input);
        if (count < 1) {
            // A count below 1 doubles as the result code, which is why it is passed on as one.
            plan.failure = failureLine(input, tiffFailureCause(input, 1, count), count);
            return plan;
        }
    }
    plan.firstPage = firstPage;
    plan.lastPage = lastPage == 0 ? count : lastPage;
    if (plan.lastPage > count) plan.failure = noSuchPage(input, plan.lastPage, count);
    return plan;
}

bool readInputPage(const std::string& input, bool tiff, int32_t p, const ConversionSettings& settings,
                   ConvertedPage& converted, std::string* problem) {
    // Clears what an earlier page left, so its texts or resolution cannot reach this one.
    converted = ConvertedPage{};
    HostImage& image = converted.image;
    if (!tiff) {
        if (readImageFile(input, &image, problem) != 1) return false;
        // A resolution of 0 stands for none given.
        if (settings.strip) image.xResolution = image.yResolution = 0;
        return true;
    }
    PageBitmap page;
    const int32_t result = loadPage(input, p, page);
    const std::string where = input + ": page " + std::to_string(p);
    if (result != 1) {
        *problem = page.tooLarge ? where + ": more than the host holds"
                                 : failureLine(where, tiffFailureCause(input, p, result), result);
        return false;
    }
    // A page with rows missing is still converted unless strict is set; then the same line becomes
    // the failure instead of a warning.
    if (const std::string incomplete = incompletePageLine(where, page.stored, settings.strict); !incomplete.empty()) {
        if (settings.strict) {
            *problem = incomplete;
            return false;
        }
        if (settings.warn) settings.warn(incomplete);
    }
    if (imageOfPage(page, &image, problem) != 1) {
        *problem = where + ": " + *problem;
        return false;
    }
    // Returns before the texts are read, so with strip set, texts that cannot be read do not fail
    // the page.
    if (settings.strip) {
        image.xResolution = image.yResolution = 0;
        return true;
    }
    if (const int32_t read = readPageTexts(input, p, converted.texts); read != 1) {
        *problem = failureLine(where + ": its texts", tiffFailureCause(input, p, read), read);
        return false;
    }
    return true;
}

namespace {

// What was asked for, else Group 4 for black and white and LZW for the rest, at the smallest
// exact depth.
PageSaveSettings pageSettings(const ConversionSettings& settings, const HostImage& image) {
    PageSaveSettings save;
    save.bits = settings.bits;
    save.formatCode = settings.formatCode;
    // The depth is chosen here only when the format is open too. Asked for 1 bit and no format, a
    // page gets Group 4; asked for 8 bits, it gets LZW even if it is black and white. A given
    // format with bits 0 goes on unchanged, and saveDepthOf works out the depth.
    if (save.formatCode == 0) {
        if (save.bits == 0) save.bits = exactDepth(image);
        save.formatCode = save.bits == 1 ? saveFormatGroup4 : saveFormatLzw;
    }
    return save;
}

}  // namespace

bool saveConvertedPage(ConvertedPage& page, const std::string& target, bool append, const ConversionSettings& settings,
                       std::set<std::string>* losses, std::string* problem) {
    const HostImage& image = page.image;
    PageSaveSettings save = pageSettings(settings, image);
    save.append = append;
    // Points into the page, which must therefore outlive the save.
    save.comments = &page.texts.table;
    // Worked out before the save, so a loss is recorded even when the save then fails. The set
    // keeps a loss shared by many pages to one entry.
    if (const std::string lost = lossOfSave(image, saveDepthOf(image, save), save.formatCode); !lost.empty()) {
        losses->insert(lost);
    }
    const int32_t result = saveImagePage(image, target, save, problem);
    if (result == 1) return true;
    // A result of 0 leaves *problem as saveImagePage left it; any other code replaces it with the
    // code's meaning.
    if (result != 0) *problem = "result " + std::to_string(result) + ": " + resultMeaning(result);
    return false;
}

void warnOfLosses(const std::string& input, const std::set<std::string>& losses, const ConversionSettings& settings) {
    std::string line;
    for (const std::string& loss : losses) line += (line.empty() ? "" : "; ") + loss;
    if (!line.empty() && settings.warn) settings.warn(input + ": " + line);
}

std::string convertInputToFile(const std::string& input, const ConversionPlan& plan, const std::string& output,
                               const ConversionSettings& settings, const std::function<void()>& pageDone) {
    SpooledFile part;
    // A failure here skips both the loop and finishInto, as each runs only while problem is empty.
    std::string problem = part.createFor(output);
    std::set<std::string> losses;
    for (int32_t p = plan.firstPage; problem.empty() && p <= plan.lastPage; ++p) {
        ConvertedPage page;
        if (!readInputPage(input, plan.tiff, p, settings, page, &problem)) break;
        // The first planned page starts the file and the rest are appended: for pages 3 to 5, page
        // 3 is saved with append false, 4 and 5 with true.
        if (!saveConvertedPage(page, part.path(), p != plan.firstPage, settings, &losses, &problem)) {
            problem = output + ": " + problem;
            break;
        }
        if (pageDone) pageDone();
    }
    // Reached with an empty problem only when no page failed, so a partial file never takes the
    // output's name.
    if (problem.empty()) problem = part.finishInto(output);
    // Warns after a failure too, about the pages handled up to then.
    warnOfLosses(input, losses, settings);
    return problem;
}

}  // namespace pxhost
