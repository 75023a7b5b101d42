/*
 * Checks what fltComment answers when asked for one text of one page, in sound files, broken ones
 * and files that do not exist. Most tests build a small TIFF in memory, write it out and pass its
 * path to ask(), which fills the request and returns the result with the whole buffer. The host's
 * format query is a plain function, so its answers and its call count live in globals that SetUp
 * restores before each test. The kernel call counts show what the query did on the way, such as
 * whether it opened the file.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "pxtif/filter.h"
#include "support/tiff_test_files.h"

namespace {

using tifftest::Bytes;
using testsupport::TiffBuilder;

// The host's format query, answering what the test sets.
int32_t formatAnswer = 1;
// With 3 the query goes on to open the file; with 5 it returns before that.
int32_t formatCodeAnswer = 3;
int32_t formatQueries = 0;

int32_t PXTIF_CALL hostFormatQuery(const char* /*fileName*/, int32_t* formatCode) {
    ++formatQueries;
    *formatCode = formatCodeAnswer;
    return formatAnswer;
}

struct CommentCall {
    int32_t result;
    std::string copied;  // the whole buffer after the call
};

class CommentQuery : public tifftest::KernelAccounted {
protected:
    void SetUp() override {
        // The override replaces the base's SetUp, so it has to call it itself.
        KernelAccounted::SetUp();
        formatAnswer = 1;
        formatCodeAnswer = 3;
        formatQueries = 0;
    }

    // bufferSize is only what the request claims; the real buffer always has 64 bytes, so a larger
    // value must not be passed.
    static CommentCall ask(const std::string& path, int32_t kind, int32_t pageNumber, uint32_t bufferSize = 64,
                           bool withBuffer = true) {
        // The filling marks untouched bytes: a '#' right after the expected text proves that
        // copying stopped there.
        std::string buffer(64, '#');
        CommentBlock request;
        std::memset(&request, 0, sizeof request);
        request.fileName = path.c_str();
        request.kind = kind;
        request.textBuffer = withBuffer ? buffer.data() : nullptr;
        request.textBufferSize = bufferSize;
        request.pageNumber = pageNumber;
        request.formatQuery = hostFormatQuery;
        const int32_t result = fltComment(&request);
        return {result, buffer};
    }
};

// Kinds are numbers of the request, not tags: in the pages below artist is tag 315 and dateTime
// tag 306. Neither page has a software text.
constexpr int32_t artist = 0;
constexpr int32_t dateTime = 2;
constexpr int32_t software = 9;

// Two pages: the first with a DateTime, the second with an Artist.
TiffBuilder twoPagesWithTexts(char byteOrder) {
    TiffBuilder b(byteOrder);
    b.page().shorts(256, {8}).ascii(306, "2024:01:02 03:04:05");
    b.page().shorts(256, {8}).ascii(315, "Ann");
    // truncatedEntries cuts off these 64 bytes by number, so the two must change together.
    b.trailer(Bytes(64, 0));
    return b;
}

struct TextCase {
    const char* name;
    int32_t kind;
    int32_t pageNumber;
    uint32_t bufferSize;
    int32_t expected;
    std::string copied;  // expected start of the buffer
};

class CommentText : public CommentQuery, public ::testing::WithParamInterface<std::tuple<TextCase, char>> {};

TEST_P(CommentText, CopiesTheTextOfThePage) {
    const auto& [c, byteOrder] = GetParam();
    const std::string path = tifftest::writeFile(twoPagesWithTexts(byteOrder).bytes());
    // Clears the counts after the file is written, so that they cover the query alone.
    krnTestReset();
    const CommentCall call = ask(path, c.kind, c.pageNumber, c.bufferSize);
    EXPECT_EQ(call.result, c.expected);
    EXPECT_EQ(call.copied.substr(0, c.copied.size()), c.copied);
    EXPECT_EQ(formatQueries, 1);
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 0) << "the query allocates nothing";
    EXPECT_EQ(krnTestCallCount(KrnCall::open), 1);
}

// The result is the stored length, not the number of bytes copied. The date has 19 characters and
// a zero, so 20 is expected even when a buffer size of 10 takes just "2024:01:02", with no zero
// after it. Page 0 gives the first page, as 1 does. Strings with a zero inside need their explicit
// length, or they would end at it: 19 + 1 + the '#' is 21.
const TextCase textCases[] = {
    {"WholeTextWithItsZeroByte", dateTime, 1, 64, 20, std::string("2024:01:02 03:04:05\0#", 21)},
    {"TextCutAtTheBufferSize", dateTime, 0, 10, 20, "2024:01:02#"},
    {"EmptyBufferSizeCopiesNothing", dateTime, 1, 0, 20, "#"},
    {"TextOfTheSecondPage", artist, 2, 64, 4, std::string("Ann\0#", 5)},
    {"PagePastTheEndSearchesTheLast", artist, 3, 64, 4, std::string("Ann\0#", 5)},
    {"AbsentTagGivesZero", artist, 1, 64, 0, "#"},
    {"OtherKindAbsent", software, 2, 64, 0, "#"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommentText,
                         ::testing::Combine(::testing::ValuesIn(textCases), ::testing::Values('I', 'M')),
                         tifftest::caseInByteOrder<TextCase>);

TEST_F(CommentQuery, NullBufferGivesTheLengthAlone) {
    const std::string path = tifftest::writeFile(twoPagesWithTexts('M').bytes());
    EXPECT_EQ(ask(path, dateTime, 1, 64, false).result, 20);
}

// The table ends at kind 9, so 10 is the first one past it.
TEST_F(CommentQuery, KindOutsideTheTableIsRefusedBeforeAsking) {
    for (const int32_t kind : {-1, 10, 0x7FFFFFFF}) {
        EXPECT_EQ(ask("/nonexistent.tif", kind, 1).result, -13);
    }
    EXPECT_EQ(formatQueries, 0);
}

TEST_F(CommentQuery, HostFormatAnswersComeFirst) {
    formatAnswer = -3;
    EXPECT_EQ(ask("/nonexistent.tif", artist, 1).result, -3);
    formatAnswer = 1;
    formatCodeAnswer = 5;
    krnTestReset();
    // Had the file been opened, the answer would be -10, as in the next test.
    EXPECT_EQ(ask("/nonexistent.tif", artist, 1).result, 1);
    EXPECT_EQ(krnTestCallCount(KrnCall::open), 0) << "a file the host calls no TIFF is not opened";
}

TEST_F(CommentQuery, MissingFileCannotBeOpened) {
    EXPECT_EQ(ask("/nonexistent/file.tif", artist, 1).result, -10);
}

// Files whose walk or search meets a fault of the file itself.
struct BrokenCase {
    const char* name;
    // A function, so the bytes are built when the case runs and not while the table is
    // initialised.
    std::function<Bytes()> file;
    int32_t kind;
    int32_t pageNumber;
    int32_t expected;
};

class CommentBroken : public CommentQuery, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(CommentBroken, AnswersWithACode) {
    const BrokenCase& c = GetParam();
    const std::string path = tifftest::writeFile(c.file());
    EXPECT_EQ(ask(path, c.kind, c.pageNumber).result, c.expected);
}

Bytes loopToSelf() {
    TiffBuilder b = twoPagesWithTexts('I');
    b.linkToPage(1);
    return b.bytes();
}

// Tells a walk that stops from one that goes round: following the link up to page 9 would end on
// the first page, which has no Artist, and give 0. Stopping at the second page finds "Ann" and
// gives 4.
Bytes loopToFirst() {
    TiffBuilder b = twoPagesWithTexts('M');
    b.linkToPage(0);
    return b.bytes();
}

Bytes linkBeyondTheFile() {
    TiffBuilder b('I');
    b.page().shorts(256, {8}).linkTo(100000);
    return b.bytes();
}

// The offset is unsigned in the file but negative as a signed 32-bit number, so the seek fails
// with -4, where a merely distant offset gives a short read, -7.
Bytes linkBeyondTheSignedRange() {
    TiffBuilder b('M');
    b.page().shorts(256, {8}).linkTo(int32_t(0x80000010u));
    return b.bytes();
}

// Drops the trailer and 10 bytes more, so the second page is incomplete. The same kind and page in
// the whole file give 0, so -7 shows that the cut was noticed.
Bytes truncatedEntries() {
    Bytes file = twoPagesWithTexts('I').bytes();
    file.resize(file.size() - 64 - 10);
    return file;
}

Bytes textOffsetBeyondTheSignedRange() {
    TiffBuilder b('I');
    b.page().rawEntry(315, 2, 5, 0x80000004u);
    return b.bytes();
}

// As a signed number this count is -13, the code for a refused kind, so it must not come back as
// the result.
Bytes textLengthBeyondTheSignedRange() {
    TiffBuilder b('I');
    b.page().rawEntry(315, 2, 0xFFFFFFF3u, 8);
    return b.bytes();
}

Bytes textBeyondTheFile() {
    TiffBuilder b('I');
    b.page().rawEntry(315, 2, 5, 5000);
    return b.bytes();
}

const BrokenCase brokenCases[] = {
    {"LoopToSelfSearchesThePageBefore", loopToSelf, artist, 9, 4},
    {"LoopToFirstSearchesTheLastPage", loopToFirst, artist, 9, 4},
    {"LinkBeyondTheFileIsAShortRead", linkBeyondTheFile, artist, 2, -7},
    {"LinkBeyondTheSignedRangeIsASeekFailure", linkBeyondTheSignedRange, artist, 2, -4},
    {"TruncatedEntriesAreAShortRead", truncatedEntries, software, 2, -7},
    {"NotATiffHeaderGivesZero", [] { return Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}; }, artist, 1, 0},
    {"TextOffsetBeyondTheSignedRangeIsASeekFailure", textOffsetBeyondTheSignedRange, artist, 1, -4},
    {"TextLengthBeyondTheSignedRangeIsAShortRead", textLengthBeyondTheSignedRange, artist, 1, -7},
    {"TextBeyondTheFileIsAShortRead", textBeyondTheFile, artist, 1, -7},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommentBroken, ::testing::ValuesIn(brokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts of at most four bytes: in the entry, as TIFF keeps them, or at an offset, as files of the
// earlier form keep them. The bytes tell which.
struct ShortTextCase {
    const char* name;
    char byteOrder;
    // Adds to the page the test has already begun.
    std::function<void(TiffBuilder&)> text;  // the Make (271) entry
    std::string copied;
};

class ShortTexts : public CommentQuery, public ::testing::WithParamInterface<ShortTextCase> {};

TEST_P(ShortTexts, AreReadFromWhereTheyLie) {
    const ShortTextCase& c = GetParam();
    TiffBuilder b(c.byteOrder);
    b.page().shorts(256, {8});
    c.text(b);
    const std::string path = tifftest::writeFile(b.bytes());
    // Kind 5 is the Make text.
    const CommentCall call = ask(path, 5, 1);
    EXPECT_EQ(call.result, static_cast<int32_t>(c.copied.size()));
    EXPECT_EQ(call.copied.substr(0, c.copied.size() + 1), c.copied + '#');
}

// A value field holding these bytes (in file order), whatever the byte order.
uint32_t fieldOf(char byteOrder, std::array<uint8_t, 4> bytes) {
    // The builder takes the field as a number, so the bytes are packed to land in this order in
    // the file: 'X', '1', 0, 0 becomes 0x00003158 for 'I', while 'a', 'b', 'c', 0 becomes
    // 0x61626300 for 'M'.
    if (byteOrder == 'M') return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

// The second number given to rawEntry is the type, ASCII, and the third the count. A count without
// the zero is answered as it stands: "ok" gives 2 and no zero is added.
const ShortTextCase shortTextCases[] = {
    {"InTheEntry", 'I', [](TiffBuilder& b) { b.rawEntry(271, 2, 3, fieldOf('I', {'X', '1', 0, 0})); },
     std::string("X1\0", 3)},
    {"InTheEntryMM", 'M', [](TiffBuilder& b) { b.rawEntry(271, 2, 4, fieldOf('M', {'a', 'b', 'c', 0})); },
     std::string("abc\0", 4)},
    {"InTheEntryWithoutItsZero", 'I', [](TiffBuilder& b) { b.rawEntry(271, 2, 2, fieldOf('I', {'o', 'k', 0, 0})); },
     "ok"},
    {"EarlierFormAtAnOffset", 'M', [](TiffBuilder& b) { b.outOfLine(271, 2, 3, Bytes{'A', 'B', 0, 0}); },
     std::string("AB\0", 3)},
    {"EarlierFormOfFourBytes", 'I', [](TiffBuilder& b) { b.outOfLine(271, 2, 4, Bytes{'W', 'x', 'y', 0}); },
     std::string("Wxy\0", 4)},
    // Both forms hold: the value field reads as a text ending in its zero, and as an offset to
    // bytes ending in a zero. The entry wins when its bytes are printable characters...
    {"BothFormsPrintableTakesTheEntry", 'I',
     [](TiffBuilder& b) { b.rawEntry(271, 2, 2, fieldOf('I', {'Z', 0, 0, 0})).trailer(Bytes(100, 0)); },
     std::string("Z\0", 2)},
    // ... and the offset when they are not, as with an earlier file's text behind the directory.
    {"BothFormsUnprintableTakesTheOffset", 'I',
     [](TiffBuilder& b) {
         b.rawEntry(271, 2, 2, fieldOf('I', {171, 0, 0, 0}));
         Bytes tail(200, 0);
         // The trailer begins at the file's present size, so this index lands on offset 171. The
         // size must be taken after the entry is added and must not exceed 171. The zero after 'Q'
         // comes from the filling.
         tail[171 - b.bytes().size()] = 'Q';  // the text "Q" at offset 171
         b.trailer(tail);
     },
     std::string("Q\0", 2)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShortTexts, ::testing::ValuesIn(shortTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
