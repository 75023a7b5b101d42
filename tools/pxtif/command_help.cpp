/*
 * Keeps the help of all commands in one table and prints it in three forms: a short list of
 * usages, the full help of one command, and a manual page in roff. findCommand hands out a pointer
 * into that table, which printCommandHelp then prints. The terminal forms print the strings as
 * they are, while the manual page sends its prose through an escaping step and writes its roff
 * requests directly. Since the forms share their strings, a change to the wording reaches each
 * form that shows it. All of it goes to standard output through C stdio, so the pieces appear in
 * the order of the calls.
 */
#include "command_help.h"

#include <cstdio>

#include "comment_kinds.h"

namespace {

// The order here is the order in the overview and in the manual page. An entry is filled by
// position: name, synopsis, summary, details, then whether the comment kinds follow. Names have to
// differ, because the lookup stops at the first match. The details must end with a newline, since
// neither printer adds one. The strings are passed as arguments and never as a printf format, so a
// percent sign in them needs no doubling.
constexpr CommandHelp commands[] = {
    {"info", "FILE... [--page N] [--json]", "Describes every page of each TIFF file (or one page).",
     "  FILE...      one or more TIFF files; - reads one from standard input\n"
     "                 pxtif info scan.tif fax/*.tif\n"
     "  --page N     only page N (1 to the page count)\n"
     "                 pxtif info scan.tif --page 2\n"
     "  --json       one JSON object per file: {\"file\", \"pageCount\", \"pages\": [...]}, each page with\n"
     "               the filter's ImageInfo names (width, height, bitsPerPixel, compressionName, ...)\n"
     "                 pxtif info scan.tif --json\n"
     "Text labels: size (as load writes the page; the stored width x height beside it when Orientation\n"
     "5 to 8 turns it), bits (bitsPerPixel), compression (compressionName), orientation (the TIFF\n"
     "Orientation, 1 to 8, and how load shows it), resolution (xResolution x yResolution in dots per\n"
     "inch, or \"not stated\"), decoded size (imageSize: bytes of the page with rows padded to 4 bytes),\n"
     "incomplete (only for a page whose data ends before its rows do: which strip, and which rows).\n"
     "JSON adds page, orientation, resolutionUnit, tiffOrientation, shownWidth, shownHeight, incomplete.\n", false},
    {"pages", "FILE", "Prints the number of pages of a TIFF file.",
     "  FILE         a TIFF file, or - for standard input\n"
     "                 pxtif pages scan.tif\n", false},
    {"load", "FILE [--page N] -o OUT.png|.pnm|.ppm|.pgm|.pbm|.bmp [--strict]",
     "Decodes a page and writes it as an image, as a person would see it.",
     "  --page N     the page to load, 1 to the page count (default 1)\n"
     "                 pxtif load scan.tif --page 2 -o page2.png\n"
     "  -o OUT       the image to write; its extension picks the format, in the smallest exact form\n"
     "               (.pgm grey only, .pbm black and white only, .pnm the smallest of P4, P5, P6);\n"
     "               - writes PNG to standard output\n"
     "                 pxtif load scan.tif -o page.pnm\n"
     "                 pxtif load scan.tif -o - | display\n"
     "  --strict     refuse a page whose data ends before its rows do (by default it is written, its\n"
     "               missing rows blank, and named on standard error)\n"
     "                 pxtif load scan.tif -o page.png --strict\n"
     "FILE may be - to read the TIFF file from standard input.\n", false},
    {"save", "IN.png|.pnm|.bmp|... -o OUT.tif [--compression C] [--bits B] [--append] [--page N] [--comment KIND=TEXT]... [--dpi N] [--fill-lsb] [--no-subfile-type] [--force]",
     "Stores a PNG, PNM or BMP image as a TIFF page.",
     "  -o OUT.tif          the TIFF file to write (never the input); - writes it to standard output\n"
     "                        pxtif save scan.png -o scan.tif\n"
     "  --compression C     none (default), lzw, mh, g3, g3-2d or g4 (the last four store black and white)\n"
     "                        pxtif save scan.png -o scan.tif --compression g4\n"
     "  --bits B            1, 4, 8, 16 or 24 (default: the smallest depth that holds the image exactly;\n"
     "                      16 is 5-5-5 RGB, which only this filter reads back)\n"
     "                        pxtif save photo.png -o photo.tif --bits 8\n"
     "  --append            add the page behind the last page of an existing TIFF file\n"
     "                        pxtif save page2.png -o doc.tif --append\n"
     "  --page N            1 writes a new file; the page count plus 1 appends (as --append)\n"
     "                        pxtif save page3.png -o doc.tif --page 3\n"
     "  --comment KIND=TEXT a text tag; KIND is one of the names or numbers below\n"
     "                        pxtif save scan.png -o scan.tif --comment artist=Ada --comment description=Invoice\n"
     "  --dpi N             the resolution to store (default: the image's own, else 72)\n"
     "                        pxtif save scan.png -o scan.tif --dpi 300\n"
     "  --fill-lsb          Group 3 and Group 4 data with the bits of each byte reversed (FillOrder 2)\n"
     "                        pxtif save fax.png -o fax.tif --compression g4 --fill-lsb\n"
     "  --no-subfile-type   leave out the SubfileType tag (255), which otherwise says \"full-resolution image\"\n"
     "                        pxtif save scan.png -o scan.tif --no-subfile-type\n"
     "  --force             write OUT even when its name does not end in .tif or .tiff\n"
     "                        pxtif save scan.png -o scan.dat --force\n"
     "A save that loses something of the image (colours thresholded to black and white, reduced to a\n"
     "palette or rounded to 5-5-5, transparency flattened onto white) says so on standard error, with\n"
     "the option that keeps it.\n", true},
    {"comment", "FILE KIND [--page N]", "Prints one text tag of a page; exits with 1 when the page has none.",
     "  KIND         one of the names or numbers below\n"
     "                 pxtif comment scan.tif description\n"
     "  --page N     the page, 1 to the page count (default 1)\n"
     "                 pxtif comment scan.tif artist --page 2\n", true},
    {"convert", "IN... -o OUTDIR|OUT.tif [--compression C] [--bits B] [--pages all|N|N-M] [-j N] [-@] [--strip] [--strict]",
     "Converts every page of every input (TIFF, PNG, PNM or BMP) into TIFF pages, on all cores.",
     "  -o OUTDIR    one TIFF file per input, named after it (OUTDIR/NAME.tif; created when missing)\n"
     "                 pxtif convert scans/*.tif -o converted/\n"
     "  -o OUT.tif   all pages appended into one file, in input order; - writes it to standard output\n"
     "                 pxtif convert page*.png -o document.tif\n"
     "  --compression C  none, lzw, mh, g3, g3-2d or g4 (default: g4 for black-and-white pages, else lzw)\n"
     "                 pxtif convert scans/*.tif -o out/ --compression lzw\n"
     "  --bits B     1, 4, 8, 16 or 24 (default: the smallest depth that holds each page exactly)\n"
     "                 pxtif convert photos/*.png -o out/ --bits 8\n"
     "  --pages P    all (default), N, or N-M of each input; an input with fewer pages fails\n"
     "                 pxtif convert scans/*.tif -o firsts/ --pages 1\n"
     "  -j N         the number of threads (default: all cores)\n"
     "                 pxtif convert scans/*.tif -o out/ -j 4\n"
     "  -@           read further input names from standard input, one a line\n"
     "                 find scans -name '*.tif' | pxtif convert -@ -o out/\n"
     "                 parallel -X pxtif convert -j 1 -o out/ ::: scans/*.tif\n"
     "  --strip      leave out each page's texts and resolution (by default all ten texts and the\n"
     "               resolution of a TIFF page are carried over)\n"
     "                 pxtif convert scans/*.tif -o out/ --strip\n"
     "  --strict     an input with a page whose data ends before its rows do fails (by default the\n"
     "               page is written, its missing rows blank, and named)\n"
     "                 pxtif convert scans/*.tif -o out/ --strict\n"
     "A progress bar shows on a terminal; a summary line ends the run. Every input that fails is named\n"
     "on a line of its own, the others go on, and the exit status is then 2. An input whose pages lose\n"
     "something in the conversion gets one line saying what, and the option that keeps it.\n", false},
    {"split", "IN.tif -o PREFIX [--png] [--strip] [--strict]", "Writes each page of a TIFF file to a file of its own.",
     "  -o PREFIX    pages go to PREFIX-1.tif, PREFIX-2.tif, ... (numbers padded to the same width); the\n"
     "               folder PREFIX names is created when missing\n"
     "                 pxtif split document.tif -o pages/doc\n"
     "  --png        write PNG images instead of TIFF files\n"
     "                 pxtif split document.tif -o pages/doc --png\n"
     "  --strip      leave out each page's texts and resolution (carried over by default)\n"
     "                 pxtif split document.tif -o pages/doc --strip\n"
     "  --strict     refuse a page whose data ends before its rows do\n"
     "                 pxtif split document.tif -o pages/doc --strict\n"
     "IN.tif may be - to read the file from standard input. The first page that fails ends the split.\n", false},
};

// What the overview and the manual page say beyond the commands.
constexpr const char* description =
    "pxtif is the reference host of the TIFF filter: it fills the filter's request records, owns the\n"
    "bitmaps and supplies every callback, and reads PNG, PNM and BMP images and writes them. Pages are\n"
    "counted from 1; a page number outside 1 to the page count is an error that names the count. No\n"
    "command writes over the file it reads. A FILE of - is standard input, an output of - standard\n"
    "output, where a single file is read or written.\n";
// Used by both the overview and the manual page, each of which supplies its own heading, so the
// text has none. The newline at its end matters: the overview adds one more, and together they
// make the blank line before "Exit status:".
constexpr const char* outputs =
    "A new output appears only when complete: it is written under a temporary name beside it and\n"
    "renamed at the end. A symbolic link is followed and the file it leads to replaced; a device, FIFO\n"
    "or other special file is written in place and never replaced. Temporary files are removed when the\n"
    "program is ended by SIGINT, SIGTERM or SIGHUP, which then end it with their own status. Temporary\n"
    "copies of standard input and output go to $TMPDIR (else /tmp).\n";
// The overview ends with this text, so its last newline is also what ends that output.
constexpr const char* exitStatus =
    "0 success, 1 the asked-for thing is absent (a comment), 2 any error, with one line on standard\n"
    "error naming the cause and, where the filter answered, its result code and meaning. What cannot\n"
    "be written to standard output is such an error too.\n";

// Escapes the text in one pass into a buffer and prints it. A line such as "-o OUT" leaves as "\-o
// OUT", which roff shows as the original. Roff requests must not be sent through here, because
// their leading dot would be escaped and they would be printed as words.
void printManualText(const std::string& text) {
    // Lines are shown as they are; roff's control characters at a line's start and its escapes are
    // made plain.
    std::string out;
    // Starts as true because the first character of the text also begins a line.
    bool lineStart = true;
    for (const char c : text) {
        // Roff takes a dot or an apostrophe in the first column for a request and would swallow
        // the line. The \& in front prints nothing but moves the character out of that column; the
        // character itself is added by the chain below.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        // A bare backslash would start a roff escape, so \e is written to print one. A hyphen
        // becomes \- because roff may otherwise set it as a typographic hyphen, and an option
        // copied from the page would no longer work.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        // Set after the character has been handled, so the next one sees whether it follows a
        // newline.
        lineStart = c == '\n';
    }
    // fputs adds no newline, so the callers' texts have to bring their own.
    std::fputs(out.c_str(), stdout);
}

// Between .nf and .fi roff keeps line breaks and indentation, which the aligned option lists and
// examples depend on. The text must end with a newline; otherwise .fi would land behind the last
// line, be printed as text, and leave the rest of the page unfilled.
void printManualBlock(const std::string& text) {
    std::puts(".nf");
    printManualText(text);
    std::puts(".fi");
}

}  // namespace

// Matches the whole name, with case: "info" is found, "Info" and "inf" are not. The pointer leads
// into the constant table, so it stays valid for the whole run and must not be freed.
const CommandHelp* findCommand(const std::string& name) {
    for (const CommandHelp& command : commands) {
        if (name == command.name) return &command;
    }
    // Callers have to test for this before printing help, since printCommandHelp takes a
    // reference.
    return nullptr;
}

void printOverview() {
    // puts adds a newline, so the first usage starts on the line after "usage:".
    std::puts("pxtif: inspect, load, save, convert and split TIFF files through the TIFF filter.\n\nusage:");
    for (const CommandHelp& command : commands) std::printf("  pxtif %s %s\n", command.name, command.synopsis);
    // The --version form is written out by hand because it is an option of the program and has no
    // entry in the table.
    std::printf("  pxtif --version\n\npxtif COMMAND --help tells more, with examples.\n\n%s\nOutputs:\n%s\nExit status:\n%s",
                description, outputs, exitStatus);
}

void printCommandHelp(const CommandHelp& command) {
    // Gives the usage line, the summary, a blank line and the details. For pages it begins "usage:
    // pxtif pages FILE", followed by "Prints the number of pages of a TIFF file."
    std::printf("usage: pxtif %s %s\n%s\n\n%s", command.name, command.synopsis, command.summary, command.details);
    // The heading starts on a line of its own only because the details end with a newline. Of the
    // present entries, save and comment ask for this list.
    if (command.listsCommentKinds) std::printf("Comment kinds (KIND), by number and name:\n%s", commentKindsText().c_str());
}

// Writes the sections from top to bottom. Each request has to start a line of its own, so whatever
// is printed before one must end with a newline.
void printManualPage() {
    // PXTIF_VERSION has to be a C string, because %s prints it. The date argument of .TH is left
    // empty, so the output does not change with the day on which it is made.
    std::printf(".TH PXTIF 1 \"\" \"pxtif %s\" \"User Commands\"\n.SH NAME\n", PXTIF_VERSION);
    // The NAME section needs the form "name \- summary", which whatis and apropos read; the
    // escaping step turns the plain hyphen into that.
    printManualText("pxtif - inspect, load, save, convert and split TIFF files through the TIFF filter\n");
    std::puts(".SH SYNOPSIS");
    std::string synopsis;
    for (const CommandHelp& command : commands) synopsis += std::string("pxtif ") + command.name + " " + command.synopsis + "\n";
    // Printed as a block because roff would otherwise join the usages into one paragraph.
    printManualBlock(synopsis + "pxtif --version\npxtif COMMAND --help\n");
    std::puts(".SH DESCRIPTION");
    // Printed without .nf, so roff refills these lines to the reader's width and the line breaks
    // in the string do not show.
    printManualText(description);
    std::puts(".SH COMMANDS");
    for (const CommandHelp& command : commands) {
        // The name goes out unescaped, so a command name must stay free of backslashes and hyphens
        // that need the treatment above. The present names are plain letters.
        std::printf(".SS %s\n", command.name);
        printManualText(std::string(command.summary) + "\n");
        // The details keep their layout while the summary above is filled. listsCommentKinds is
        // not consulted here: the manual page shows the kinds once, in a section of their own.
        printManualBlock(command.details);
    }
    std::puts(".SH COMMENT KINDS");
    printManualBlock(commentKindsText());
    std::puts(".SH OUTPUTS");
    printManualText(outputs);
    std::puts(".SH EXIT STATUS");
    printManualText(exitStatus);
    std::puts(".SH SEE ALSO");
    // .BR alternates bold and roman, which sets the page name in bold and its section number in
    // roman.
    std::puts(".BR tiffinfo (1),\n.BR tiffcp (1),\n.BR tiffsplit (1)");
}

// Compares the whole argument, so "--help=save" or "-hv" does not count as a request for help.
bool asksForHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }
