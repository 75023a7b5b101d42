// pxtif convert and pxtif split, run as a user runs them: every page of every input arrives, in
// order, with its pixels; failures are named and the others go on; the bar shows only on a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/cli_run.h"

namespace {

using clitest::runPxtif;
using testsupport::Bytes;

// Drives the pxtif command through a shell and judges it by exit status, stderr text and the files
// it leaves in one temporary directory. Pixels are compared by loading a page of the output and a
// page of the source to PNM and matching the two texts, so storage details such as compression
// don't matter. Three input files are built once and shared by the tests, which only read them.
// Paths go into the command lines unquoted, so the directory's name must hold no spaces.
std::string work() { return testsupport::tempDirectory(); }

// A page as pxtif load writes it in PNM: the pixels as a person sees them.
std::string pageAsPnm(const std::string& file, int page) {
    // Each call writes the same view.pnm, so the result is returned as text and two pages can be
    // compared although the file holds just the last one.
    const std::string out = work() + "/view.pnm";
    const clitest::CommandRun run = runPxtif("load " + file + " --page " + std::to_string(page) + " -o " + out);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void; the
    // message names the file and page, as one test makes many of these calls.
    EXPECT_EQ(run.status, 0) << file << " page " << page << ": " << run.err;
    return clitest::readText(out);
}

// Gives -1 when the command fails, which no expected count equals, so the caller's comparison
// fails instead of std::stoi throwing on empty output.
int pageCount(const std::string& file) {
    const clitest::CommandRun run = runPxtif("pages " + file);
    return run.status == 0 ? std::stoi(run.out) : -1;
}

// Three inputs: the two-page sample, a grey PGM and a three-page black-and-white TIFF.
struct Inputs {
    // These are paths, not contents; the base names matter too, since convert derives its output
    // names from them (grey.pgm becomes grey.tif).
    std::string sample, grey, bilevel;
};

const Inputs& inputs() {
    // The static is filled by the lambda on the first call, so whichever test runs first builds
    // the files and later ones in the same process reuse them.
    static const Inputs made = [] {
        Inputs in;
        in.sample = clitest::samplePath();
        // The cast wraps past 255: the corner pixel is 16 * 13 + 8 * 7 = 264, stored as 8. The
        // width of 17 is no multiple of 4, so a mistake in row padding would shift the pixels.
        in.grey = clitest::writePgm("grey.pgm", 17, 9, [](int x, int y) { return static_cast<uint8_t>(x * 13 + y * 7); });
        testsupport::TiffBuilder tiff;
        for (int page = 0; page < 3; ++page) {
            Bytes rows;
            // Makes each page differ, so that swapped pages are noticed: the first row is 0x81 on
            // page 0, 0x02 on page 1 (0x102 cut to a byte) and 0x04 on page 2. The remainder is
            // taken before the shift.
            for (int y = 0; y < 5; ++y) rows.push_back(static_cast<uint8_t>(0x81 << (page + y) % 7));
            // Eight pixels of one bit fill one byte, so the five bytes in rows are the whole
            // strip.
            tiff.page().image(8, 5, 1).strips({rows});
        }
        in.bilevel = testsupport::writeTempFile("bilevel.tif", tiff.bytes());
        return in;
    }();
    return made;
}

// Each input's pages, in order, as pxtif load shows them.
std::vector<std::string> expectedPages() {
    const Inputs& in = inputs();
    // The order must match allInputs: indexes 0 and 1 are the sample, 2 is the grey file and 3 to
    // 5 are the bilevel pages. The PGM is read directly, which works because load is expected to
    // write the very same bytes for it.
    std::vector<std::string> pages = {pageAsPnm(in.sample, 1), pageAsPnm(in.sample, 2), clitest::readText(in.grey)};
    for (int p = 1; p <= 3; ++p) pages.push_back(pageAsPnm(in.bilevel, p));
    return pages;
}

std::string allInputs() { return inputs().sample + " " + inputs().grey + " " + inputs().bilevel; }

TEST(PxtifConvert, OneFilePerInputInAFolder) {
    const std::string folder = work() + "/folder";
    // Three threads for three inputs, so files may finish in any order; the checks below go by
    // file name and don't depend on it.
    const clitest::CommandRun run = runPxtif("convert " + allInputs() + " -o " + folder + " -j 3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("converted 3 of 3 files (6 pages)"), std::string::npos) << run.err;
    const std::vector<std::string> expected = expectedPages();
    EXPECT_EQ(pageCount(folder + "/sample.tif"), 2);
    EXPECT_EQ(pageAsPnm(folder + "/sample.tif", 1), expected[0]);
    EXPECT_EQ(pageAsPnm(folder + "/sample.tif", 2), expected[1]);
    EXPECT_EQ(pageAsPnm(folder + "/grey.tif", 1), expected[2]);
    EXPECT_EQ(pageCount(folder + "/bilevel.tif"), 3);
    // Page p of the bilevel file is entry 2 + p, so page 1 is compared with entry 3.
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(pageAsPnm(folder + "/bilevel.tif", p), expected[static_cast<size_t>(2 + p)]);
    // Black-and-white pages go to Group 4 unless asked otherwise.
    EXPECT_NE(runPxtif("info " + folder + "/bilevel.tif --page 1").out.find("CCITT Group 4 Fax"), std::string::npos);
}

TEST(PxtifConvert, AllPagesIntoOneFileInInputOrder) {
    const std::string out = work() + "/all.tif";
    // One thread gives the plain order; with four, pages can be ready out of turn and must still
    // be written in input order. The second round writes over the first round's file.
    for (const char* threads : {"1", "4"}) {
        const clitest::CommandRun run = runPxtif("convert " + allInputs() + " -o " + out + " -j " + threads);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> expected = expectedPages();
        ASSERT_EQ(pageCount(out), 6);
        for (int p = 1; p <= 6; ++p) EXPECT_EQ(pageAsPnm(out, p), expected[static_cast<size_t>(p - 1)]) << "page " << p;
    }
}

// A page stored with another Orientation is written as it is seen: its pixels turned, the tag 1.
TEST(PxtifConvert, OrientedPagesAreStoredAsTheyAreSeen) {
    testsupport::TiffBuilder tiff;
    // Tag 274 with value 6 means the stored rows are seen turned a quarter clockwise: 0 40 80 over
    // 120 160 200 is seen as 120 0, then 160 40, then 200 80.
    tiff.page().image(3, 2).shorts(274, {6}).strips({{0, 40, 80, 120, 160, 200}});
    const std::string oriented = testsupport::writeTempFile("oriented.tif", tiff.bytes());
    const std::string out = work() + "/oriented-out.tif";
    ASSERT_EQ(runPxtif("convert " + oriented + " -o " + out).status, 0);
    // The pixel comparison alone would also pass if the tag were merely copied; the swapped size
    // shows that the stored pixels themselves were turned.
    EXPECT_NE(runPxtif("info " + out).out.find("size: 2 x 3 pixels"), std::string::npos);
    EXPECT_EQ(pageAsPnm(out, 1), pageAsPnm(oriented, 1));
}

TEST(PxtifConvert, ManyThreadsWriteWhatOneWrites) {
    std::string many;
    for (int i = 0; i < 12; ++i) {
        const std::string copy = work() + "/copy" + std::to_string(i) + ".tif";
        clitest::runShell("cp " + inputs().bilevel + " " + copy);
        many += " " + copy;
    }
    ASSERT_EQ(runPxtif("convert" + many + " -o " + work() + "/one -j 1").status, 0);
    // Fills the folder with LZW files first, so the byte comparison below also fails if the next
    // run leaves existing output in place.
    ASSERT_EQ(runPxtif("convert" + many + " -o " + work() + "/six -j 6 --compression lzw").status, 0);
    ASSERT_EQ(runPxtif("convert" + many + " -o " + work() + "/six -j 6").status, 0);
    for (int i = 0; i < 12; ++i) {
        const std::string name = "/copy" + std::to_string(i) + ".tif";
        // Compares whole files, not just pixels, so even the layout inside a file must not depend
        // on the number of threads.
        EXPECT_EQ(testsupport::readFileBytes(work() + "/one" + name), testsupport::readFileBytes(work() + "/six" + name)) << name;
    }
}

TEST(PxtifConvert, FailuresAreNamedAndTheOthersGoOn) {
    const std::string folder = work() + "/partly";
    const std::string notAnImage = testsupport::writeTempFile("notes.txt", {'h', 'i', '\n'});
    const clitest::CommandRun run =
        runPxtif("convert " + inputs().sample + " " + work() + "/missing.tif " + notAnImage + " " + inputs().grey +
                 " -o " + folder + " --pages 2");
    // One input succeeds and three fail, each for its own reason: a missing file, an unknown
    // format, and a page number the one-page PGM doesn't have. The status is 2 even though a file
    // was converted.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("pxtif: " + work() + "/missing.tif: No such file or directory\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pxtif: " + notAnImage + ": not a TIFF, PNG, PNM or BMP file\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(inputs().grey + ": there is no page 2: the file has 1 page\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("converted 1 of 4 files (1 pages)"), std::string::npos) << run.err;
    // With --pages 2 the output holds a single page, so the sample's page 2 is page 1 there.
    EXPECT_EQ(pageAsPnm(folder + "/sample.tif", 1), pageAsPnm(inputs().sample, 2));
    // Nothing half-written is left for the inputs that failed.
    struct stat status {};
    EXPECT_NE(stat((folder + "/notes.tif").c_str(), &status), 0);
    EXPECT_NE(stat((folder + "/grey.tif").c_str(), &status), 0);
}

TEST(PxtifConvert, ABigTiffInputIsNamedForWhatItIs) {
    // Just the 16-byte header: byte order, version 43, offset size 8 and a first directory offset
    // of 16, which is the end of the file. The message must therefore come from the header alone.
    const std::string big = testsupport::writeTempFile("convert-big.tif", {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0});
    const clitest::CommandRun run = runPxtif("convert " + big + " -o " + work() + "/big-out");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("pxtif: " + big + ": a BigTIFF file, which this filter does not read\n"), std::string::npos) << run.err;
}

TEST(PxtifConvert, SameNamesFromTwoFoldersAreRefused) {
    mkdir((work() + "/a").c_str(), 0700);
    mkdir((work() + "/b").c_str(), 0700);
    clitest::runShell("cp " + inputs().grey + " " + work() + "/a/page.pgm && cp " + inputs().grey + " " + work() + "/b/page.pgm");
    const clitest::CommandRun run = runPxtif("convert " + work() + "/a/page.pgm " + work() + "/b/page.pgm -o " + work() + "/same");
    EXPECT_EQ(run.status, 2);
    // Both inputs map to same/page.tif; the later one on the command line is reported, with the
    // earlier one named as the owner of that output.
    EXPECT_NE(run.err.find(work() + "/b/page.pgm: would be written to " + work() + "/same/page.tif, as " + work() +
                           "/a/page.pgm is"),
              std::string::npos)
        << run.err;
}

TEST(PxtifConvert, NamesFromStandardInputAndOutputToStandardOutput) {
    // Created empty only to get a path; the printf below fills it with one name per line.
    const std::string names = testsupport::writeTempFile("names.txt", {});
    clitest::runShell("printf '%s\\n%s\\n' " + inputs().grey + " " + inputs().bilevel + " > " + names);
    const std::string out = work() + "/piped.tif";
    // The TIFF itself goes to standard output, so any message must go to stderr or it would
    // corrupt the file. Page 1 of each of the two inputs gives two pages.
    const clitest::CommandRun run = runPxtif("convert -@ --pages 1 -o - < " + names + " > " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(pageCount(out), 2);
    EXPECT_EQ(pageAsPnm(out, 1), clitest::readText(inputs().grey));
    EXPECT_EQ(pageAsPnm(out, 2), pageAsPnm(inputs().bilevel, 1));
}

// The bar is drawn on a terminal (here a pseudo-terminal) and never into a pipe.
TEST(PxtifConvert, ProgressBarOnlyOnATerminal) {
    // The path is needed before the content is ready; writing the same name again below puts the
    // script there.
    const std::string script = testsupport::writeTempFile("pty_run.py", {});
    // The child runs pxtif with the pseudo-terminal as its standard streams, so stdout and stderr
    // arrive mixed. The parent reads until end of file or until the read fails, as it does on
    // Linux once the child's side closes, then passes on the child's exit status.
    const std::string code =
        "import os, pty, sys\n"
        "pid, fd = pty.fork()\n"
        "if pid == 0:\n"
        "    os.execv(sys.argv[1], sys.argv[1:])\n"
        "seen = b''\n"
        "while True:\n"
        "    try:\n"
        "        data = os.read(fd, 4096)\n"
        "    except OSError:\n"
        "        break\n"
        "    if not data:\n"
        "        break\n"
        "    seen += data\n"
        "_, status = os.waitpid(pid, 0)\n"
        "sys.stdout.buffer.write(seen)\n"
        "sys.exit(os.waitstatus_to_exitcode(status))\n";
    testsupport::writeTempFile("pty_run.py", Bytes(code.begin(), code.end()));
    const std::string command = "convert " + allInputs() + " -o " + work() + "/bar";
    const int status = clitest::runShell("/usr/bin/python3 " + script + " " + clitest::pxtifPath() + " " + command + " > " +
                                         work() + "/terminal.txt");
    ASSERT_EQ(status, 0);
    const std::string terminal = clitest::readText(work() + "/terminal.txt");
    // A terminal turns each newline into CR LF, so a carriage return alone proves nothing;
    // followed by a bracket it marks the bar being redrawn.
    EXPECT_NE(terminal.find("\r["), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("/6 pages"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("converted 3 of 3 files"), std::string::npos) << terminal;

    const clitest::CommandRun piped = runPxtif(command);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
    // The slash tells the bar's counter from the summary line, which says "(6 pages)" and is
    // expected in both runs.
    EXPECT_EQ(piped.err.find("/6 pages"), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("converted 3 of 3 files"), std::string::npos) << piped.err;
}

TEST(PxtifSplit, OneFilePerPage) {
    const std::string prefix = work() + "/split/page";
    // The prefix is a path plus the start of a file name, so its folder is made before split runs.
    mkdir((work() + "/split").c_str(), 0700);
    ASSERT_EQ(runPxtif("split " + inputs().bilevel + " -o " + prefix).status, 0);
    ASSERT_EQ(runPxtif("split " + inputs().bilevel + " -o " + prefix + " --png").status, 0);
    for (int p = 1; p <= 3; ++p) {
        const std::string name = prefix + "-" + std::to_string(p);
        EXPECT_EQ(pageCount(name + ".tif"), 1);
        EXPECT_EQ(pageAsPnm(name + ".tif", 1), pageAsPnm(inputs().bilevel, p));
        // The PNG holds the same pixels: a TIFF saved from it shows them again.
        ASSERT_EQ(runPxtif("save " + name + ".png -o " + name + ".again.tif").status, 0);
        EXPECT_EQ(pageAsPnm(name + ".again.tif", 1), pageAsPnm(inputs().bilevel, p));
    }
}

// What load writes as BMP, save and convert read back as the same pixels.
TEST(PxtifBmp, SaveAndConvertReadWhatLoadWrites) {
    for (int p = 1; p <= 2; ++p) {
        const std::string bmp = work() + "/page" + std::to_string(p) + ".bmp";
        ASSERT_EQ(runPxtif("load " + inputs().sample + " --page " + std::to_string(p) + " -o " + bmp).status, 0);
        // Written anew in each round, so it must be compared before the next page is saved.
        const std::string saved = work() + "/from-bmp.tif";
        const clitest::CommandRun run = runPxtif("save " + bmp + " -o " + saved);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(pageAsPnm(saved, 1), pageAsPnm(inputs().sample, p));
        ASSERT_EQ(runPxtif("convert " + bmp + " -o " + work() + "/bmp-folder").status, 0);
        EXPECT_EQ(pageAsPnm(work() + "/bmp-folder/page" + std::to_string(p) + ".tif", 1), pageAsPnm(inputs().sample, p));
    }
}

TEST(PxtifStandardStreams, LoadAndSaveThroughPipes) {
    const std::string viaFile = work() + "/page2.png";
    ASSERT_EQ(runPxtif("load " + inputs().sample + " --page 2 -o " + viaFile).status, 0);
    const clitest::CommandRun piped = runPxtif("load - --page 2 -o - < " + inputs().sample);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Byte equality also fixes the format: with no file extension to go by, output to a pipe must
    // be the same PNG that the .png name gives.
    EXPECT_EQ(piped.out, clitest::readText(viaFile));
    // Group 4 codes one bit per pixel, so the final comparison can hold only because the sample's
    // page 2 is black and white.
    const clitest::CommandRun saved = runPxtif("save - -o - --compression g4 < " + viaFile);
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The captured output is binary; copying it by iterators keeps zero bytes that a C string
    // would stop at.
    const std::string tiff = testsupport::writeTempFile("piped.tif", Bytes(saved.out.begin(), saved.out.end()));
    EXPECT_EQ(pageAsPnm(tiff, 1), pageAsPnm(inputs().sample, 2));
}

}  // namespace
