// pxtif load and pxtif save run as a user runs them, on files written by Pillow and tiffcp, with
// Pillow's decoding of the same files as the reference.
#include <gtest/gtest.h>

#include "support/host_fixtures.h"
#include "image_reader.h"

namespace {

using hosttest::Bytes;
using pxhost::HostImage;

// Fixtures and results share this folder, so a result name must not match a fixture name. The
// Python script creates the folder.
std::string workDirectory() { return testsupport::tempDirectory() + "/pxtif-e2e"; }
std::string at(const std::string& name) { return workDirectory() + "/" + name; }

// The images and TIFF files of these tests. Each TIFF gets NAME.ref.png: Pillow's RGB view of
// it (of page 2 for the two-page file), turned top-down where the file says it is stored bottom-up.
constexpr const char* fixtureScript = R"PY(
import os, subprocess, sys
from PIL import Image, ImageOps
d = sys.argv[1]
os.makedirs(d, exist_ok=True)
p = lambda n: os.path.join(d, n)
rgb = Image.new('RGB', (37, 23))
px = rgb.load()
for y in range(23):
    for x in range(37):
        px[x, y] = (x * 7 % 256, y * 11 % 256, (x * y) % 256)
grey = rgb.convert('L')
bw = Image.new('1', (45, 19))
bpx = bw.load()
for y in range(19):
    for x in range(45):
        bpx[x, y] = 255 if (x // 3 + y // 2) % 3 else 0
few = rgb.quantize(12)
cmyk = rgb.convert('CMYK')
rgb.save(p('rgb.png'), dpi=(300, 300)); grey.save(p('grey.png')); bw.save(p('bw.png')); few.save(p('few.png'))
rgb.save(p('rgb.ppm')); grey.save(p('grey.pgm')); bw.save(p('bw.pbm'))
Image.new('L', (70000, 1)).save(p('wide.pgm'))
tall = Image.new('1', (3, 70000))
tall.putpixel((1, 69999), 1)
tall.save(p('tall.pbm'))
# A grey page of 60000 x 60000 pixels whose one strip holds 16 bytes.
import struct
tags = [(256, 4, 60000), (257, 4, 60000), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 110), (278, 4, 60000),
        (279, 4, 16)]
ifd = struct.pack('<H', len(tags)) + b''.join(struct.pack('<HHII', t, k, 1, v) for t, k, v in tags) + bytes(4)
open(p('huge.tif'), 'wb').write(b'II*\x00' + struct.pack('<I', 8) + ifd + bytes(16))
tiffs = {
    'rgb_raw': (rgb, {}), 'rgb_lzw': (rgb, {'compression': 'tiff_lzw'}),
    'rgb_packbits': (rgb, {'compression': 'packbits'}),
    'grey_raw': (grey, {}), 'grey_lzw': (grey, {'compression': 'tiff_lzw'}),
    'grey_packbits': (grey, {'compression': 'packbits'}),
    'grey_bottomup': (grey, {'tiffinfo': {274: 4}}),
    'bw_raw': (bw, {}), 'bw_packbits': (bw, {'compression': 'packbits'}),
    'bw_mh': (bw, {'compression': 'tiff_ccitt'}), 'bw_g3': (bw, {'compression': 'group3'}),
    'bw_g4': (bw, {'compression': 'group4'}),
    'few_raw': (few, {}), 'few_lzw': (few, {'compression': 'tiff_lzw'}),
    'cmyk_raw': (cmyk, {}),
}
for name, (im, options) in tiffs.items():
    im.save(p(name + '.tif'), **options)
def tiffcp(name, source, *options):
    subprocess.run(['tiffcp', *options, p(source + '.tif'), p(name + '.tif')], check=True)
tiffcp('rgb_predictor', 'rgb_raw', '-c', 'lzw:2')
tiffcp('rgb_tiles', 'rgb_raw', '-t', '-w', '16', '-l', '16')
tiffcp('rgb_planar', 'rgb_raw', '-p', 'separate')
tiffcp('rgb_strips', 'rgb_raw', '-r', '5')
tiffcp('grey_bigendian', 'grey_lzw', '-B')
tiffcp('bw_g3_2d', 'bw_raw', '-c', 'g3:2d')
tiffcp('bw_g4_lsb', 'bw_raw', '-c', 'g4', '-f', 'lsb2msb')
subprocess.run(['tiffcp', p('grey_raw.tif'), p('rgb_raw.tif'), p('two_pages.tif')], check=True)
for name in list(tiffs) + ['rgb_predictor', 'rgb_tiles', 'rgb_planar', 'rgb_strips', 'grey_bigendian',
                           'bw_g3_2d', 'bw_g4_lsb', 'two_pages']:
    im = Image.open(p(name + '.tif'))
    if name == 'two_pages':
        im.seek(1)
    view = im.convert('RGB')
    if name == 'grey_bottomup':
        # Same rows as grey_raw, but tagged as stored bottom row first.
        view = ImageOps.flip(Image.open(p('grey_raw.tif')).convert('RGB'))
    view.save(p(name + '.ref.png'))
# Every Orientation, as a viewer shows it: the stored picture turned and mirrored into place.
turns = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180, 4: Image.Transpose.FLIP_TOP_BOTTOM,
         5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_270, 7: Image.Transpose.TRANSVERSE,
         8: Image.Transpose.ROTATE_90}
for o in range(1, 9):
    for kind, im in (('rgb', rgb), ('bw', bw)):
        name = 'orient%d_%s' % (o, kind)
        im.save(p(name + '.tif'), tiffinfo={274: o})
        # The stored picture is the image as saved; Pillow turns it by the same table when it opens it.
        view = im.convert('RGB')
        view = view.transpose(turns[o]) if o in turns else view
        view.save(p(name + '.ref.png'))
)PY";

bool fixturesWritten() {
    // The static is initialised on the first call, so the script runs once per process. A failure
    // is kept as well: later tests get the same false and do not try again.
    static const bool written = [] {
        // The script reads its folder from sys.argv[1], which this prefix sets. The path stands in
        // a single-quoted Python string and so must not contain a quote or a backslash.
        const std::string script = std::string("import sys\nsys.argv = ['', '") + workDirectory() + "']\n" + fixtureScript;
        return hosttest::runPython(script);
    }();
    return written;
}

// The image's colours, row by row.
std::vector<uint32_t> coloursOf(const std::string& path) {
    HostImage image;
    std::string problem;
    EXPECT_EQ(pxhost::readImageFile(path, &image, &problem), 1) << problem;
    // Both sides are widened before they are multiplied, so the product is not computed in 32
    // bits.
    std::vector<uint32_t> colours(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        // Each row is written straight to its place, y * width entries from the start, so the
        // result is in reading order, top row first.
        pxhost::imageColourRow(image, y, colours.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width));
    }
    colours.push_back(static_cast<uint32_t>(image.width));  // so that a page of other geometry differs
    return colours;
}

// Pillow's RGB view of an image file, as PNG.
std::string pillowView(const std::string& path) {
    // The suffix is added to the full name, so bw.png gives bw.png.view.png and the source is not
    // overwritten.
    const std::string view = path + ".view.png";
    EXPECT_TRUE(hosttest::runPython("from PIL import Image\nImage.open('" + path + "').convert('RGB').save('" + view + "')\n"));
    return view;
}

// A missing Pillow skips a test, whereas fixtures that could not be written fail it. In both cases
// the test body does not run.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hosttest::pillowAvailable()) GTEST_SKIP() << "Pillow for /usr/bin/python3 is not installed";
        ASSERT_TRUE(fixturesWritten());
    }
};

struct LoadCase {
    const char* name;
    std::string tiff;
    std::string options;
    std::string output;  // extension of the written image
};

// EndToEnd already derives from testing::Test, so the parameter comes through WithParamInterface.
// TestWithParam would bring in a second Test base.
class PxtifLoad : public EndToEnd, public ::testing::WithParamInterface<LoadCase> {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        // GTEST_SKIP returns from the base SetUp only, not from this one, so the skip has to be
        // checked before going on.
        if (IsSkipped()) return;
        // A load of a tiny page is tried first, so that a filter that does not work at all is
        // reported as such and not as a pixel difference.
        ASSERT_TRUE(hosttest::filterLoads()) << "fltLoad does not load a page of one pixel";
    }
};

TEST_P(PxtifLoad, ShowsThePagePillowShows) {
    const LoadCase& c = GetParam();
    // The name joins the TIFF, the case and the output type, for example rgb_lzw.RgbLzw.png, which
    // keeps the cases from overwriting each other.
    const std::string out = at(c.tiff + "." + c.name + "." + c.output);
    const clitest::CommandRun run = clitest::runPxtif("load " + at(c.tiff + ".tif") + " " + c.options + " -o " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    // A BMP result is decoded by Pillow and the other types by the host's reader, so the BMP
    // writer is judged by an independent decoder.
    const std::string shown = c.output == "bmp" ? pillowView(out) : out;
    // Colours are compared, not stored bytes, so a bilevel or palette output can match the RGB
    // reference. The match must be exact, with no tolerance for rounding.
    EXPECT_EQ(coloursOf(shown), coloursOf(at(c.tiff + ".ref.png")));
}

// Each page is read against its own reference. For the two-page file the reference was made from
// page 2, so a load that ignored --page would show the grey first page and fail.
INSTANTIATE_TEST_SUITE_P(
    Files, PxtifLoad,
    ::testing::Values(LoadCase{"RgbUncompressed", "rgb_raw", "", "png"}, LoadCase{"RgbLzw", "rgb_lzw", "", "png"},
                      LoadCase{"RgbPackBits", "rgb_packbits", "", "ppm"},
                      LoadCase{"RgbLzwWithPredictor", "rgb_predictor", "", "png"},
                      LoadCase{"RgbTiles", "rgb_tiles", "", "png"}, LoadCase{"RgbPlanar", "rgb_planar", "", "png"},
                      LoadCase{"RgbManyStrips", "rgb_strips", "", "bmp"},
                      LoadCase{"GreyUncompressed", "grey_raw", "", "pgm"}, LoadCase{"GreyLzw", "grey_lzw", "", "png"},
                      LoadCase{"GreyPackBits", "grey_packbits", "", "bmp"},
                      LoadCase{"GreyBigEndian", "grey_bigendian", "", "pnm"},
                      LoadCase{"GreyStoredBottomUp", "grey_bottomup", "", "png"},
                      LoadCase{"BilevelUncompressed", "bw_raw", "", "pbm"},
                      LoadCase{"BilevelPackBits", "bw_packbits", "", "png"},
                      LoadCase{"BilevelModifiedHuffman", "bw_mh", "", "pnm"},
                      LoadCase{"BilevelGroup3", "bw_g3", "", "png"}, LoadCase{"BilevelGroup3TwoD", "bw_g3_2d", "", "png"},
                      LoadCase{"BilevelGroup4", "bw_g4", "", "bmp"},
                      LoadCase{"BilevelGroup4ReversedBits", "bw_g4_lsb", "", "png"},
                      LoadCase{"PaletteUncompressed", "few_raw", "", "png"}, LoadCase{"PaletteLzw", "few_lzw", "", "bmp"},
                      LoadCase{"CmykAsRgb", "cmyk_raw", "", "png"},
                      LoadCase{"SecondPage", "two_pages", "--page 2", "png"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The eight orientations, on colour pages and on bilevel pages of eight pixels a byte.
std::vector<LoadCase> orientationCases() {
    std::vector<LoadCase> cases;
    // LoadCase keeps just a pointer to its name, so the names must outlive this function. String
    // literals do; text put together in the loop would be gone when the tests run.
    static const char* const names[] = {"Orientation1Rgb", "Orientation1Bilevel", "Orientation2Rgb", "Orientation2Bilevel",
                                        "Orientation3Rgb", "Orientation3Bilevel", "Orientation4Rgb", "Orientation4Bilevel",
                                        "Orientation5Rgb", "Orientation5Bilevel", "Orientation6Rgb", "Orientation6Bilevel",
                                        "Orientation7Rgb", "Orientation7Bilevel", "Orientation8Rgb", "Orientation8Bilevel"};
    // Two names belong to each orientation: o = 3 takes entries 4 and 5. The bilevel picture is 45
    // x 19, and neither side is a multiple of 8, so a turned or mirrored row does not simply line
    // up with whole bytes.
    for (int o = 1; o <= 8; ++o) {
        cases.push_back(LoadCase{names[2 * (o - 1)], "orient" + std::to_string(o) + "_rgb", "", "png"});
        cases.push_back(LoadCase{names[2 * (o - 1) + 1], "orient" + std::to_string(o) + "_bw", "", "pbm"});
    }
    return cases;
}

// This is a second set of cases for the same test. Its own prefix keeps the test names apart from
// those of the first set.
INSTANTIATE_TEST_SUITE_P(Orientations, PxtifLoad, ::testing::ValuesIn(orientationCases()),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Pages no peer writes: built by hand, with the colours a person must see.
struct BuiltCase {
    const char* name;
    // The page is built when the test runs, by one of the functions below.
    testsupport::Bytes (*file)();
    std::vector<uint32_t> colours;  // the top row
};

testsupport::Bytes fourBitPalettePage() {
    testsupport::TiffBuilder tiff;
    // A TIFF colour map lists all reds, then all greens, then all blues. At 4 bits that is 3 * 16
    // = 48 values, so the green of entry 2 stands at 16 + 2 and the blue of entry 3 at 32 + 3. The
    // values have 16 bits, and 0xFF00 comes out as 0xFF.
    std::vector<uint32_t> map(48, 0);
    map[1] = 0xFF00;       // red of entry 1
    map[16 + 2] = 0xFF00;  // green of entry 2
    map[32 + 3] = 0xFF00;  // blue of entry 3
    tiff.page().shorts(256, {3}).shorts(257, {1}).shorts(258, {4}).shorts(259, {1}).shorts(262, {3});
    // The strip bytes 0x12 0x30 hold the indices 1, 2, 3, which are red, green and blue, and four
    // bits of padding.
    tiff.shorts(278, {1}).shorts(320, map).strips({{0x12, 0x30}});
    return tiff.bytes();
}
testsupport::Bytes sixteenBitPage() {
    testsupport::TiffBuilder tiff;
    // The pixels are little-endian words: 00 7C is 0x7C00, the five red bits, and E0 03 is 0x03E0,
    // the five green bits. A full channel of 31 must widen to 255.
    tiff.page().image(2, 1, 16).shorts(262, {2}).strips({{0x00, 0x7C, 0xE0, 0x03}});
    return tiff.bytes();
}
testsupport::Bytes twelveBitPage() {
    testsupport::TiffBuilder tiff;
    // Each sample lies in the low 12 bits of a little-endian word. 34 0A is 0x0A34, and dropping
    // its last four bits gives 0xA3; F0 0F is 0x0FF0 and gives 0xFF.
    tiff.page().image(2, 1, 12).strips({{0x34, 0x0A, 0xF0, 0x0F}});
    return tiff.bytes();
}
testsupport::Bytes thirtyTwoBitPage() {
    testsupport::TiffBuilder tiff;
    // Four samples of 8 bits make a pixel. The first three are red, green and blue, and 4 and 8
    // must leave no trace in the colours.
    tiff.page().image(2, 1, 8, 4).strips({{1, 2, 3, 4, 5, 6, 7, 8}});
    return tiff.bytes();
}

// These pages are built in the test itself, so the class does not derive from EndToEnd and the
// tests run without Pillow.
class PxtifLoadBuilt : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(PxtifLoadBuilt, ShowsThePageAsAPersonSeesIt) {
    ASSERT_TRUE(hosttest::filterLoads()) << "fltLoad does not load a page of one pixel";
    const BuiltCase& c = GetParam();
    const std::string tiff = testsupport::writeTempFile(std::string("built-") + c.name + ".tif", c.file());
    const std::string out = tiff + ".png";
    const clitest::CommandRun run = clitest::runPxtif("load " + tiff + " -o " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint32_t> expected = c.colours;
    // The width goes at the end, as coloursOf puts it there. The number of colours is the width
    // because these pages are one row high.
    expected.push_back(static_cast<uint32_t>(c.colours.size()));
    EXPECT_EQ(coloursOf(out), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PxtifLoadBuilt,
    ::testing::Values(BuiltCase{"FourBitsThroughTheColourMap", fourBitPalettePage, {0xFF0000, 0x00FF00, 0x0000FF}},
                      BuiltCase{"SixteenBitsAsFiveFiveFive", sixteenBitPage, {0xFF0000, 0x00FF00}},
                      // Asked for at 8 bits by default, as the filter hands such pages over.
                      BuiltCase{"TwelveBitsReducedToEight", twelveBitPage, {0xA3A3A3, 0xFFFFFF}},
                      BuiltCase{"ThirtyTwoBitsDropTheFourthByte", thirtyTwoBitPage, {0x010203, 0x050607}}),
    [](const ::testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string arguments;  // DIR stands for the fixtures' folder
    // A part of the message is enough. If it contains the word result, the test also demands that
    // the message is a single line.
    std::string errContains;
};

class PxtifFailures : public EndToEnd, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PxtifFailures, ExitWithTwoAndOneLine) {
    const FailureCase& c = GetParam();
    std::string arguments = c.arguments;
    // Each search starts again from the front, so several DIR in one command are all replaced. The
    // folder's own path must not contain DIR, or the loop would find it again and not end.
    for (size_t pos; (pos = arguments.find("DIR")) != std::string::npos;) arguments.replace(pos, 3, workDirectory());
    const clitest::CommandRun run = clitest::runPxtif(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    if (c.errContains.find("result") != std::string::npos) {
        // The first line break must be the last character, so the message is exactly one line and
        // ends with a line break.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// The huge page claims 60000 x 60000 pixels, 3.6 thousand million bytes of grey, though its strip
// holds 16 bytes, so the refusal must come from the stated size. The wide image has 70000 pixels a
// row against a limit of 65535. The repeated comment kind is given once by name and once by
// number, artist and 0, so the two spellings must be seen as the same kind.
INSTANTIATE_TEST_SUITE_P(
    Commands, PxtifFailures,
    ::testing::Values(
        FailureCase{"LoadOfAMissingFile", "load DIR/missing.tif -o DIR/x.png", "result -10"},
        FailureCase{"LoadOfAFileThatIsNotTiff", "load DIR/rgb.png -o DIR/x.png", "not a TIFF file (it is a PNG image)"},
        FailureCase{"LoadOfGreyAsPbm", "load DIR/grey_raw.tif -o DIR/x.pbm", "PBM"},
        FailureCase{"LoadOfColourAsPgm", "load DIR/rgb_raw.tif -o DIR/x.pgm", "PGM"},
        FailureCase{"LoadToAnUnknownType", "load DIR/grey_raw.tif -o DIR/x.gif", ".png"},
        FailureCase{"LoadWithoutOutput", "load DIR/grey_raw.tif", "-o"},
        FailureCase{"LoadOfAPageLargerThanTheHostHolds", "load DIR/huge.tif -o DIR/x.png", "more than the host holds"},
        FailureCase{"SaveOfAMissingImage", "save DIR/missing.png -o DIR/x.tif", "No such file or directory"},
        FailureCase{"SaveOfAFileThatIsNoImage", "save DIR/grey_raw.tif -o DIR/x.tif", "not a PNG, PNM or BMP file"},
        FailureCase{"SaveFaxAtEightBits", "save DIR/grey.png --compression g4 --bits 8 -o DIR/x.tif", "result -27"},
        FailureCase{"SaveWithAnUnknownCompression", "save DIR/grey.png --compression jpeg -o DIR/x.tif", "--compression"},
        FailureCase{"SaveWithAnUnknownCommentKind", "save DIR/grey.png --comment colour=red -o DIR/x.tif", "KIND"},
        FailureCase{"SaveWithACommentKindTwice", "save DIR/grey.png --comment artist=A --comment 0=B -o DIR/x.tif",
                    "twice"},
        FailureCase{"SaveAtADepthNoPageHas", "save DIR/grey.png --bits 32 -o DIR/x.tif", "--bits"},
        // Only fax rows are limited in width; other pages take any width.
        FailureCase{"SaveOfFaxRowsWiderThanFaxRowsCanBe", "save DIR/wide.pgm --compression g4 -o DIR/x.tif",
                    "65535"},
        FailureCase{"SaveWithoutOutput", "save DIR/grey.png", "-o"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The source here is a full file name with its extension, unlike the bare TIFF name in LoadCase,
// because the images come as PNG, PGM, PBM and PPM.
struct SaveCase {
    const char* name;
    std::string source;
    std::string options;
};

class PxtifSave : public EndToEnd, public ::testing::WithParamInterface<SaveCase> {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        // As with the loads, a skip in the base SetUp does not end this one.
        if (IsSkipped()) return;
        // Saving alone is probed, since the parameterised saves are read back by Pillow and do not
        // need the filter to load.
        ASSERT_TRUE(hosttest::filterSaves()) << "fltSave does not save a page of one pixel";
    }
};

// Each of these depths holds the source exactly, so Pillow must see the source again.
TEST_P(PxtifSave, StoresThePixelsPillowReadsBack) {
    const SaveCase& c = GetParam();
    const std::string tiff = at(std::string("saved.") + c.name + ".tif");
    const clitest::CommandRun run = clitest::runPxtif("save " + at(c.source) + " " + c.options + " -o " + tiff);
    ASSERT_EQ(run.status, 0) << run.err;
    // Both files pass through the same conversion to RGB in Pillow, so a grey or bilevel source
    // can be compared with the saved page whatever depth it was stored at.
    EXPECT_EQ(coloursOf(pillowView(tiff)), coloursOf(pillowView(at(c.source))));
}

// The wide image is black throughout, so even one bit a pixel for mh keeps it exactly. The tall
// image has its one white pixel in row 69999: a height cut to 16 bits would leave 70000 - 65536 =
// 4464 rows and lose that pixel.
INSTANTIATE_TEST_SUITE_P(
    Images, PxtifSave,
    ::testing::Values(SaveCase{"RgbUncompressed", "rgb.png", ""}, SaveCase{"RgbLzw", "rgb.png", "--compression lzw"},
                      SaveCase{"RgbFromPpm", "rgb.ppm", "--compression none"},
                      SaveCase{"GreyUncompressed", "grey.png", ""}, SaveCase{"GreyLzw", "grey.pgm", "--compression lzw"},
                      SaveCase{"GreyAtTwentyFourBits", "grey.png", "--bits 24"},
                      SaveCase{"FewColoursAtFourBits", "few.png", ""},
                      SaveCase{"FewColoursAtEightBitsLzw", "few.png", "--bits 8 --compression lzw"},
                      SaveCase{"BilevelUncompressed", "bw.png", ""}, SaveCase{"BilevelFromPbm", "bw.pbm", ""},
                      SaveCase{"BilevelModifiedHuffman", "bw.png", "--compression mh"},
                      SaveCase{"BilevelGroup3", "bw.pbm", "--compression g3"},
                      SaveCase{"BilevelGroup3TwoD", "bw.png", "--compression g3-2d"},
                      SaveCase{"BilevelGroup4", "bw.png", "--compression g4"},
                      SaveCase{"BilevelGroup4ReversedBits", "bw.png", "--compression g4 --fill-lsb"},
                      SaveCase{"BilevelLzw", "bw.png", "--compression lzw --bits 1"},
                      // Sizes beyond 16 bits: any width but for fax rows, any height.
                      SaveCase{"WiderThanSixteenBits", "wide.pgm", ""},
                      SaveCase{"WiderThanSixteenBitsModifiedHuffman", "wide.pgm", "--compression mh"},
                      SaveCase{"TallerThanSixteenBitsGroup4", "tall.pbm", "--compression g4"},
                      SaveCase{"TallerThanSixteenBitsLzw", "tall.pbm", "--compression lzw"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// The class takes over the checks made before a save. Its tests use TEST_F and have no parameter,
// so they must not call GetParam.
class PxtifSaveDetails : public PxtifSave {};

TEST_F(PxtifSaveDetails, SixteenBitsKeepFiveBitsOfEachComponent) {
    const std::string tiff = at("saved.sixteen.tif");
    ASSERT_EQ(clitest::runPxtif("save " + at("rgb.png") + " --bits 16 -o " + tiff).status, 0);
    const clitest::CommandRun load = clitest::runPxtif("load " + tiff + " -o " + at("saved.sixteen.png"));
    ASSERT_EQ(load.status, 0) << load.err;
    std::vector<uint32_t> expected = coloursOf(at("rgb.png"));
    // The last entry is the width and not a colour, so the loop stops before it.
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
        uint32_t widened = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            // The steps of 8 visit blue, green and red in turn. Each channel keeps its upper five
            // bits.
            const uint32_t five = ((expected[i] >> shift) & 0xFF) >> 3;
            // The top bits of the five are repeated below, which maps 0 to 0 and 31 to 255. For
            // example, 200 becomes 25, then 25 * 8 + 6 = 206. Filling with zeros would leave white
            // at 248.
            widened |= ((five << 3) | (five >> 2)) << shift;
        }
        expected[i] = widened;
    }
    EXPECT_EQ(coloursOf(at("saved.sixteen.png")), expected);
}

// The 37 x 23 source has 851 pixels, all of different colours, as red follows from the column and
// green from the row. A palette of 256 entries cannot hold them, so the test limits the average
// error and does not ask for equality.
TEST_F(PxtifSaveDetails, ManyColoursAtEightBitsStayClose) {
    const std::string tiff = at("saved.quantised.tif");
    ASSERT_EQ(clitest::runPxtif("save " + at("rgb.png") + " --bits 8 -o " + tiff).status, 0);
    const std::vector<uint32_t> saved = coloursOf(pillowView(tiff));
    const std::vector<uint32_t> source = coloursOf(at("rgb.png"));
    // The loop below indexes both lists by the length of one, so a page of another size must stop
    // the test here.
    ASSERT_EQ(saved.size(), source.size());
    int64_t error = 0;
    for (size_t i = 0; i + 1 < source.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            error += std::abs(static_cast<int>((saved[i] >> shift) & 0xFF) - static_cast<int>((source[i] >> shift) & 0xFF));
        }
    }
    // The average is taken over all channels, without the width at the end: 3 * 851 = 2553 values.
    // The division drops the fraction, so a total error of up to 20423 passes.
    EXPECT_LT(error / static_cast<int64_t>(3 * (source.size() - 1)), 8);
}

// Tags as Pillow reads them, checked by a Python expression over `im` (the page) and `tags`.
struct TagCase {
    const char* name;
    std::string options;
    // The text is pasted into a Python assert, so it must be a single expression and must quote
    // its strings with single quotes.
    std::string check;
};

class PxtifSaveTags : public PxtifSave {};

TEST_F(PxtifSaveTags, OptionsReachTheDirectory) {
    // The first case relies on rgb.png being saved at 300 dpi, and the second shows that the
    // option wins over the file. The doubled backslash in the source puts one backslash before the
    // space, which keeps a comment such as Ada L. together as one argument. The numbered kind 3
    // lands in tag 270, the image description, and an empty text must still be stored, as tag 316.
    const std::vector<TagCase> cases = {
        {"DefaultResolutionComesFromPhys", "", "tags[282] == 300 and tags[283] == 300 and tags[255] == 1"},
        {"DpiOverridesPhys", "--dpi 150", "tags[282] == 150 and tags[283] == 150"},
        {"CommentsAreStoredWhole", "--comment artist=Ada\\ L. --comment software=pxtif --comment 3=a\\ page",
         "tags[315] == 'Ada L.' and tags[305] == 'pxtif' and tags[270] == 'a page'"},
        // Texts of at most four bytes with their zero lie in the entry, where readers look for them.
        {"ShortCommentsLieInTheEntry", "--comment model=X1 --comment make=abc --comment pagename=Q --comment host=",
         "tags[272] == 'X1' and tags[271] == 'abc' and tags[285] == 'Q' and tags[316] == ''"},
        {"NoSubfileType", "--no-subfile-type", "255 not in tags"},
    };
    for (const TagCase& c : cases) {
        // All cases run inside one test, so a failure would not tell which one it belongs to
        // without this name.
        SCOPED_TRACE(c.name);
        const std::string tiff = at(std::string("saved.tags.") + c.name + ".tif");
        const clitest::CommandRun run = clitest::runPxtif("save " + at("rgb.png") + " " + c.options + " -o " + tiff);
        // A failed save ends the whole test, as there is no file to look at, while a wrong tag
        // below lets the remaining cases run.
        ASSERT_EQ(run.status, 0) << run.err;
        // A false check raises an error in Python and makes the run fail, and the assert prints
        // all tags of the page with it.
        EXPECT_TRUE(hosttest::runPython("from PIL import Image\nim = Image.open('" + tiff + "')\ntags = im.tag_v2\n" +
                                        "assert " + c.check + ", dict(tags)\n"));
    }
}

TEST_F(PxtifSaveDetails, AppendedPagesFollowTheFirst) {
    const std::string tiff = at("saved.pages.tif");
    // A file left by an earlier run is removed first, so that the three pages counted below come
    // from this test. The result is not checked, because on a first run there is nothing to
    // remove.
    std::remove(tiff.c_str());
    ASSERT_EQ(clitest::runPxtif("save " + at("grey.png") + " -o " + tiff).status, 0);
    ASSERT_EQ(clitest::runPxtif("save " + at("rgb.png") + " --append -o " + tiff).status, 0);
    // The third page is added by its number, one past the last, and not with --append, so both
    // ways of adding a page are used. The order matters: page 3 follows only once pages 1 and 2
    // exist.
    ASSERT_EQ(clitest::runPxtif("save " + at("bw.png") + " --page 3 --compression g4 -o " + tiff).status, 0);
    EXPECT_TRUE(hosttest::runPython("from PIL import Image\nim = Image.open('" + tiff + "')\nassert im.n_frames == 3\n"));
    // The pages are read after the last save, so damage that a later page does to an earlier one
    // shows up too. Their sizes and depths differ, 37 x 23 in grey and colour and 45 x 19 in black
    // and white, so mixed-up pages cannot match.
    for (const auto& [page, source] : std::vector<std::pair<int, std::string>>{{1, "grey.png"}, {2, "rgb.png"}, {3, "bw.png"}}) {
        const std::string out = at("saved.pages." + std::to_string(page) + ".png");
        ASSERT_EQ(clitest::runPxtif("load " + tiff + " --page " + std::to_string(page) + " -o " + out).status, 0);
        // The source goes through Pillow's RGB view while the loaded page is read directly, and
        // coloursOf brings both to the same list of colours.
        EXPECT_EQ(coloursOf(out), coloursOf(pillowView(at(source)))) << "page " << page;
    }
}

}  // namespace
