// Every way a pxtif command fails: exit status 2 and one line on standard error that names the
// cause; and no command writes over the file it reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/cli_run.h"

namespace {

using clitest::runPxtif;
using testsupport::Bytes;
using testsupport::TiffBuilder;

// Provokes pxtif failures with small damaged or unsuitable files and checks the exit status and
// the message. The fixtures are built once and shared; the cases refer to them by words in braces,
// which withFixtures turns into paths when a test runs. One suite matches the cause on a single
// error line. The other gives the command a copy of a fixture, aims the output at that same copy,
// and compares its bytes before and after.
std::string work() { return testsupport::tempDirectory(); }

// The files of the cases, by the word that stands for them in the arguments.
struct Fixtures {
    std::string sample, png, pgm, empty, folder, jpeg, deflate, cutShort, shortHeader, bigTiff, twoBit, negativeSize;
};

// The local static is filled on the first call and kept for the rest of the process, so later
// cases reuse the same files. Cases must therefore leave them unchanged.
const Fixtures& fixtures() {
    static const Fixtures f = [] {
        Fixtures made;
        made.sample = clitest::samplePath();
        made.png = work() + "/page.png";
        // The PNG is made by pxtif's own load command, so the sample path has to be set first.
        clitest::runShell(clitest::pxtifPath() + " load " + made.sample + " -o " + made.png);
        // The largest value is 3 * 60 + 1 = 181, which fits a byte.
        made.pgm = clitest::writePgm("page.pgm", 4, 2, [](int x, int y) { return static_cast<uint8_t>(x * 60 + y); });
        made.empty = testsupport::writeTempFile("empty.tif", {});
        made.folder = work() + "/folder.tif";
        // The folder carries a .tif name, so its name alone does not give it away.
        mkdir(made.folder.c_str(), 0700);
        TiffBuilder jpeg;
        // Tag 259 is the compression and 7 is JPEG. The strip holds 4 x 2 zero bytes, not JPEG
        // data, so the case rests on the tag alone.
        jpeg.page().image(4, 2).shorts(259, {7}).strips({Bytes(8, 0)});
        made.jpeg = testsupport::writeTempFile("jpeg.tif", jpeg.bytes());
        TiffBuilder deflate;
        // Only page 2 is marked as Deflate (8); page 1 stays readable, so the case has to ask for
        // --page 2 to meet the failure.
        deflate.page().image(4, 2).strips({Bytes(8, 0)}).page().image(4, 2).shorts(259, {8}).strips({Bytes(8, 0)});
        made.deflate = testsupport::writeTempFile("deflate-page-2.tif", deflate.bytes());
        // The first directory lies past the end of what is left of the file.
        TiffBuilder cut;
        cut.page().image(4, 2).strips({Bytes(8, 0)}).firstDirectoryAt(4000);
        made.cutShort = testsupport::writeTempFile("cut-short.tif", cut.bytes());
        // A classic TIFF header takes 8 bytes: byte order, 42 and a four-byte directory offset.
        // This one stops after the offset's first byte, which gives the "5 bytes" of the message.
        made.shortHeader = testsupport::writeTempFile("short-header.tif", {'I', 'I', 42, 0, 8});
        TiffBuilder twoBit;
        // Four pixels of 2 bits fill one byte: 0x1B is 00 01 10 11, so each of the four levels
        // appears once. The file is well formed and only its depth is refused.
        twoBit.page().image(4, 1, 2).strips({Bytes(1, 0x1B)});
        made.twoBit = testsupport::writeTempFile("two-bit.tif", twoBit.bytes());
        // Both sizes negative: their product passes for a size, the numbers are no picture's.
        TiffBuilder negative;
        // Tags 256 and 257 are width and height. Read as signed 32-bit numbers, 0xFF9EFFFF is
        // -6356993 and 0xFFFFFFFF is -1, the figures the SizeThatIsNoSize case expects; their
        // product is +6356993.
        negative.page().image(4, 1, 1).longs(256, {0xFF9EFFFF}).longs(257, {0xFFFFFFFF}).shorts(259, {3}).strips({Bytes(2, 0)});
        made.negativeSize = testsupport::writeTempFile("negative-size.tif", negative.bytes());
        // Version 43 marks a BigTIFF, followed by the offset size 8, two zero bytes and an
        // eight-byte directory offset of 16. The header is complete at 16 bytes and nothing
        // follows it, so the message must come from the version, not from a directory.
        made.bigTiff = testsupport::writeTempFile("big.tif", {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0});
        return made;
    }();
    return f;
}

// Works on arguments and on expected messages alike, so a path in a message is compared with the
// very path the command was given. The first call also builds the fixtures.
std::string withFixtures(std::string arguments) {
    const Fixtures& f = fixtures();
    const std::pair<const char*, const std::string*> words[] = {
        {"{SAMPLE}", &f.sample}, {"{PNG}", &f.png}, {"{PGM}", &f.pgm}, {"{EMPTY}", &f.empty}, {"{FOLDER}", &f.folder},
        {"{JPEG}", &f.jpeg}, {"{DEFLATE}", &f.deflate}, {"{CUTSHORT}", &f.cutShort}, {"{SHORTHEADER}", &f.shortHeader},
        {"{BIGTIFF}", &f.bigTiff}, {"{TWOBIT}", &f.twoBit}, {"{NEGATIVE}", &f.negativeSize}};
    for (const auto& [word, path] : words) arguments = clitest::substitute(arguments, word, *path);
    return clitest::substitute(arguments, "{WORK}", work());
}

struct FailureCase {
    const char* name;
    std::string arguments;
    // Matched as a substring after its words in braces are replaced, so it may leave out the start
    // or the end of the message.
    std::string cause;  // the line must hold this
};

class PxtifFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PxtifFailure, NamesTheCauseOnOneLine) {
    const FailureCase& c = GetParam();
    const clitest::CommandRun run = runPxtif(withFixtures(c.arguments));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(withFixtures(c.cause)), std::string::npos) << run.err;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(run.err.rfind("pxtif: ", 0), 0u) << run.err;
    // The first newline must be the last character, which allows exactly one line. Empty output
    // would pass here, since both sides wrap to the same value, but the prefix check has already
    // failed it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The cases keep their words in braces because parameters are created before any test runs; the
// paths are filled in by the test body. Page numbers follow from the sample's two pages: 0, -1 and
// 3 fall outside, and an appended page could only be page 3, so --page 5 is refused. A new case
// needs a name of its own made of letters and digits, as it becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(
    Causes, PxtifFailure,
    ::testing::Values(
        FailureCase{"MissingFile", "info {WORK}/missing.tif", "{WORK}/missing.tif: No such file or directory"},
        FailureCase{"MissingFileToLoad", "load {WORK}/missing.tif -o {WORK}/x.png",
                    "No such file or directory (result -10: the file cannot be opened for reading)"},
        FailureCase{"Folder", "load {FOLDER} -o {WORK}/x.png", "{FOLDER}: is a directory"},
        FailureCase{"EmptyFile", "info {EMPTY}", "{EMPTY}: the file is empty"},
        FailureCase{"PngGivenToInfo", "info {PNG}", "{PNG}: not a TIFF file (it is a PNG image) (result 0"},
        FailureCase{"PngGivenToComment", "comment {PNG} artist", "not a TIFF file (it is a PNG image)"},
        FailureCase{"DirectoryPastTheEnd", "pages {CUTSHORT}", "{CUTSHORT}: truncated: directory 1 at byte 4000 lies past the end"},
        FailureCase{"HeaderCutShort", "info {SHORTHEADER}", "truncated: 5 bytes, shorter than a TIFF header"},
        FailureCase{"BigTiff", "info {BIGTIFF}", "a BigTIFF file, which this filter does not read"},
        FailureCase{"SizeThatIsNoSize", "info {NEGATIVE}",
                    "{NEGATIVE}: page 1: unreadable: the filter gives its size as -6356993 x -1 pixels"},
        FailureCase{"DepthTheFilterRefuses", "load {TWOBIT} -o {WORK}/x.png",
                    "{TWOBIT}: a page of 2 bits per pixel, which this filter does not load (result -27"},
        FailureCase{"SplitIntoAFolderThatCannotBeMade", "split {SAMPLE} -o {EMPTY}/doc", "cannot create the folder: File exists"},
        FailureCase{"JpegPage", "load {JPEG} -o {WORK}/x.png",
                    "{JPEG}: JPEG compression (7) is not one this filter reads (result -15: the page's compression is not supported)"},
        FailureCase{"JpegPageToInfo", "info {JPEG}", "{JPEG}: page 1: JPEG compression (7) is not one this filter reads (result 0"},
        FailureCase{"DeflatePageTwo", "load {DEFLATE} --page 2 -o {WORK}/x.png", "Deflate compression (8) is not one this filter reads"},
        FailureCase{"PageZero", "load {SAMPLE} --page 0 -o {WORK}/x.png", "{SAMPLE}: there is no page 0: the file has 2 pages"},
        FailureCase{"PageMinusOne", "info {SAMPLE} --page -1", "there is no page -1: the file has 2 pages"},
        FailureCase{"PagePastTheEnd", "load {SAMPLE} --page 3 -o {WORK}/p3.png", "there is no page 3: the file has 2 pages"},
        FailureCase{"CommentPagePastTheEnd", "comment {SAMPLE} artist --page 3", "there is no page 3: the file has 2 pages"},
        FailureCase{"PageThatIsNoNumber", "info {SAMPLE} --page two", "--page takes a page number, not 'two' (see pxtif info --help)"},
        FailureCase{"UnknownOption", "pages {SAMPLE} --fast", "pages: unknown option --fast (see pxtif pages --help)"},
        FailureCase{"UnknownCommand", "show {SAMPLE}", "unknown command 'show' (see pxtif --help)"},
        FailureCase{"OptionTwice", "load {SAMPLE} --page 1 --page 2 -o {WORK}/x.png", "--page is given twice"},
        FailureCase{"LoadBitsIsGone", "load {SAMPLE} --bits 8 -o {WORK}/x.png", "--bits is no option of load"},
        FailureCase{"SaveToAPngName", "save {PGM} -o {WORK}/y.png", "{WORK}/y.png does not end in .tif or .tiff"},
        FailureCase{"SaveOfAMissingImage", "save {WORK}/missing.png -o {WORK}/x.tif", "missing.png: No such file or directory"},
        FailureCase{"SaveIntoAMissingFolder", "save {PGM} -o {WORK}/no/x.tif", "{WORK}/no: cannot create a temporary file: No such file or directory"},
        FailureCase{"AppendOntoAPng", "save {PGM} --append --force -o {PNG}", "{PNG}: cannot append to it: not a TIFF file (it is a PNG image)"},
        FailureCase{"AppendAtTheWrongPage", "save {PGM} --page 5 -o {SAMPLE}",
                    "--page 5 cannot be written: the file has 2 pages, so the new page is page 3"},
        FailureCase{"ConvertWithBadPages", "convert {SAMPLE} -o {WORK}/c --pages 3-2", "--pages is all, N or N-M"},
        FailureCase{"SplitWithoutPrefix", "split {SAMPLE}", "split: needs -o PREFIX (see pxtif split --help)"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Whatever the command and its options, the file it reads comes out unchanged.
struct OverwriteCase {
    const char* name;
    std::string input;      // {SAMPLE} or {PNG}
    // Chosen so that the command's output lands on it: split with the prefix doc writes doc-1.tif
    // first, so that is what the copy is called.
    std::string copy;       // the name of the copy the command reads
    std::string arguments;  // INPUT stands for the copy, WORK for its folder
};

class PxtifNeverReplacesItsInput : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(PxtifNeverReplacesItsInput, InputStaysAsItWas) {
    const OverwriteCase& c = GetParam();
    const std::string input = work() + "/" + c.copy;
    // The fixtures are shared with the other cases, so the command gets a fresh copy; if it did
    // overwrite its input, the damage would stay in this case.
    ASSERT_EQ(clitest::runShell("cp " + withFixtures(c.input) + " " + input), 0);
    const Bytes before = testsupport::readFileBytes(input);
    // {INPUT} is replaced first, as withFixtures does not know that word; it then fills in {WORK}.
    const clitest::CommandRun run = runPxtif(withFixtures(clitest::substitute(c.arguments, "{INPUT}", input)));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("never writes over its input"), std::string::npos) << run.err;
    // Status and message alone would not show a command that wrote first and complained
    // afterwards, so the contents are compared as well.
    EXPECT_EQ(testsupport::readFileBytes(input), before);
}

// Some cases reach the input without repeating its path: /./self.png spells the same file
// differently, convert into the folder arrives at self.tif by the input's own name, and split
// arrives at doc-1.tif through its numbering. The save cases pass --force to show that it does not
// lift this refusal.
INSTANTIATE_TEST_SUITE_P(
    Commands, PxtifNeverReplacesItsInput,
    ::testing::Values(OverwriteCase{"SaveOntoItself", "{PNG}", "self.png", "save {INPUT} -o {INPUT} --force"},
                      OverwriteCase{"SaveAppendedOntoItself", "{PNG}", "self.png", "save {INPUT} -o {INPUT} --force --append"},
                      OverwriteCase{"SaveOntoItselfByAnotherName", "{PNG}", "self.png", "save {INPUT} -o {WORK}/./self.png --force"},
                      OverwriteCase{"LoadOntoItself", "{PNG}", "self.png", "load {INPUT} -o {INPUT}"},
                      OverwriteCase{"ConvertIntoItself", "{SAMPLE}", "self.tif", "convert {INPUT} -o {INPUT}"},
                      OverwriteCase{"ConvertIntoItsOwnFolder", "{SAMPLE}", "self.tif", "convert {INPUT} -o {WORK}"},
                      OverwriteCase{"SplitOntoItself", "{SAMPLE}", "doc-1.tif", "split {INPUT} -o {WORK}/doc"}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

}  // namespace
