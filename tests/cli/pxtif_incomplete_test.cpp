// A page whose data ends before its rows do: load, convert and split write it and name what is
// missing on standard error; --strict refuses it and writes nothing; info shows the same words.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/cli_run.h"

namespace {

using clitest::runPxtif;
using testsupport::Bytes;
using testsupport::TiffBuilder;

std::string work() { return testsupport::tempDirectory(); }

// Eight rows of eight grey pixels in four strips of two rows; page 2 is the damaged one.
std::string damagedFile(const std::string& name, void (*damage)(TiffBuilder&)) {
    TiffBuilder tiff;
    const Bytes strip(16, 0x80);
    tiff.page().image(8, 8).shorts(278, {2}).strips({strip, strip, strip, strip});
    tiff.page().image(8, 8).shorts(278, {2}).strips({strip, strip, strip, strip});
    damage(tiff);
    return testsupport::writeTempFile(name, tiff.bytes());
}

struct DamageCase {
    const char* name;
    void (*damage)(TiffBuilder&);
    std::string words;  // what the warning says
};

const DamageCase damages[] = {
    // The last strip's count reaches 4000 bytes past its data, and so past the end of the file.
    {"LastStripRunsPastTheEnd", [](TiffBuilder& t) { t.longs(279, {16, 16, 16, 100000}); },
     "strip 4 of 4 ends "},
    {"StripMissingFromTheTables", [](TiffBuilder& t) { t.longs(279, {16, 16, 16}); },
     "strip 4 of 4 is missing; rows 7 to 8 are blank or incomplete"},
    {"TwoStripsPastTheEnd", [](TiffBuilder& t) { t.longs(273, {8, 8, 900000, 900000}); },
     "strip 3 of 4 is missing and 1 more strip is short or missing; rows 5 to 8 are blank or incomplete"},
};

class PxtifIncomplete : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PxtifIncomplete, IsWrittenAndNamedOrRefusedWhenStrict) {
    const DamageCase& c = GetParam();
    const std::string file = damagedFile(std::string(c.name) + ".tif", c.damage);
    const std::string out = work() + "/" + c.name;
    clitest::runShell("rm -rf " + out + " && mkdir " + out);
    const std::string commands[] = {"load " + file + " --page 2 -o " + out + "/page.png",
                                    "convert " + file + " -o " + out + "/converted",
                                    "split " + file + " -o " + out + "/doc"};
    const std::string written[] = {"/page.png", "/converted/" + std::string(c.name) + ".tif", "/doc-2.tif"};
    for (size_t i = 0; i < 3; ++i) {
        const clitest::CommandRun strict = runPxtif(commands[i] + " --strict");
        EXPECT_EQ(strict.status, 2) << commands[i];
        EXPECT_NE(strict.err.find(file + ": page 2: " + c.words), std::string::npos) << strict.err;
        struct stat status {};
        EXPECT_NE(stat((out + written[i]).c_str(), &status), 0) << commands[i] << " wrote " << written[i];

        const clitest::CommandRun run = runPxtif(commands[i]);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("pxtif: " + file + ": page 2: " + c.words), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--strict refuses it"), std::string::npos) << run.err;
        // Page 1 is whole and says nothing.
        EXPECT_EQ(run.err.find("page 1:"), std::string::npos) << run.err;
        EXPECT_EQ(stat((out + written[i]).c_str(), &status), 0) << commands[i];
    }
    const clitest::CommandRun info = runPxtif("info " + file);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("  page 2:\n"), std::string::npos);
    EXPECT_NE(info.out.find("    incomplete: " + c.words), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("incomplete: "), info.out.rfind("incomplete: ")) << info.out;
    const clitest::CommandRun json = runPxtif("info " + file + " --json");
    EXPECT_NE(json.out.find("\"incomplete\": null"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"incomplete\": \"" + c.words), std::string::npos) << json.out;
}

INSTANTIATE_TEST_SUITE_P(Damages, PxtifIncomplete, ::testing::ValuesIn(damages),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A tiled page names tiles, and the rows of a tile in the second band.
TEST(PxtifIncompleteTiles, NameTheTileAndItsRows) {
    TiffBuilder tiff;
    const Bytes tile(16 * 16, 0x40);
    tiff.page().image(32, 32).longs(322, {16}).longs(323, {16}).longs(324, {8, 8, 8}).longs(325, {256, 256, 256});
    tiff.outOfLine(65000, testsupport::tByte, 256, tile);  // data for the offsets to point at
    const std::string file = testsupport::writeTempFile("tiled-short.tif", tiff.bytes());
    const clitest::CommandRun info = runPxtif("info " + file);
    EXPECT_NE(info.out.find("incomplete: tile 4 of 4 is missing; rows 17 to 32 are blank or incomplete"), std::string::npos)
        << info.out << info.err;
}

}  // namespace
