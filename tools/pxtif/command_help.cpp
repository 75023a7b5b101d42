/*
 * Holds the help text of the command line tool as one constant table and prints it to standard
 * output in two forms. A command name is turned into a table entry by lookup, and that entry is
 * what the detailed printer takes; the general usage text walks the same table instead, so a new
 * entry shows up in both forms without further code. Nothing here parses options or runs a
 * command, so the wording has to be kept in step by hand with the code that does. There is no
 * state that changes and no order in which the functions must be called.
 */
#include "command_help.h"

#include <cstdio>

namespace {

// Entries are filled by position: name, synopsis, summary, details. Adjacent literals join, so a
// comma lost between summary and details still compiles, but merges the two and leaves details
// null. Each details text ends with its own newline because printCommandHelp adds none; synopsis
// and summary have none. Some texts restate rules kept elsewhere: the KIND names and numbers
// follow kindNames in comment_kinds.cpp, and the compression default of convert follows
// pageSettings in batch_conversion.cpp, where a depth of 1 gives Group 4 and other depths LZW.
constexpr CommandHelp commands[] = {
    {"info", "FILE... [--page N] [--json]", "Describes every page of each TIFF file (or one page).",
     "  FILE...      one or more TIFF files; - reads one from standard input\n"
     "                 pxtif info scan.tif fax/*.tif\n"
     "  --page N     only page N (1 to the page count)\n"
     "                 pxtif info scan.tif --page 2\n"
     "  --json       one JSON object per file: {\"file\", \"pageCount\", \"pages\": [...]}, each page with\n"
     "               the filter's ImageInfo names (width, height, bitsPerPixel, compressionName, ...)\n"
     "                 pxtif info scan.tif --json\n"
     "Text labels: size (width x height), bits (bitsPerPixel), compression (compressionName), orientation\n"
     "(viewPerspective: 0 top row first, 2 bottom row first), resolution (xResolution x yResolution, in\n"
     "dots per inch), decoded size (imageSize: bytes of the page with rows padded to 4 bytes).\n"},
    {"pages", "FILE", "Prints the number of pages of a TIFF file.",
     "  FILE         a TIFF file, or - for standard input\n"
     "                 pxtif pages scan.tif\n"},
    {"load", "FILE [--page N] -o OUT.png|.pnm|.ppm|.pgm|.pbm|.bmp",
     "Decodes a page and writes it as an image, as a person would see it.",
     "  --page N     the page to load, 1 to the page count (default 1)\n"
     "                 pxtif load scan.tif --page 2 -o page2.png\n"
     "  -o OUT       the image to write; its extension picks the format, in the smallest exact form\n"
     "               (.pgm grey only, .pbm black and white only, .pnm the smallest of P4, P5, P6);\n"
     "               - writes PNG to standard output\n"
     "                 pxtif load scan.tif -o page.pnm\n"
     "                 pxtif load scan.tif -o - | display\n"
     "FILE may be - to read the TIFF file from standard input.\n"},
    {"save", "IN.png|.pnm|... -o OUT.tif [--compression C] [--bits B] [--append] [--page N] [--comment KIND=TEXT]...",
     "Stores a PNG or PNM image as a TIFF page.",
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
     "  --comment KIND=TEXT a text tag; KIND is artist copyright datetime description host make model\n"
     "                      document pagename software, or 0 to 9\n"
     "                        pxtif save scan.png -o scan.tif --comment artist=Ada --comment description=Invoice\n"
     "  --dpi N             the resolution to store (default: the image's own, else 72)\n"
     "                        pxtif save scan.png -o scan.tif --dpi 300\n"
     "  --fill-lsb          Group 3 and Group 4 data with the bits of each byte reversed (FillOrder 2)\n"
     "                        pxtif save fax.png -o fax.tif --compression g4 --fill-lsb\n"
     "  --no-subfile-type   leave out the NewSubfileType tag\n"
     "                        pxtif save scan.png -o scan.tif --no-subfile-type\n"
     "  --force             write OUT even when its name does not end in .tif or .tiff\n"
     "                        pxtif save scan.png -o scan.dat --force\n"},
    {"comment", "FILE KIND [--page N]", "Prints one text tag of a page; exits with 1 when the page has none.",
     "  KIND         artist copyright datetime description host make model document pagename software,\n"
     "               or 0 to 9\n"
     "                 pxtif comment scan.tif description\n"
     "  --page N     the page, 1 to the page count (default 1)\n"
     "                 pxtif comment scan.tif artist --page 2\n"},
    {"convert", "IN... -o OUTDIR|OUT.tif [--compression C] [--bits B] [--pages all|N|N-M] [-j N] [-@]",
     "Converts every page of every input (TIFF, PNG or PNM) into TIFF pages, on all cores.",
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
     "A progress bar shows on a terminal; a summary line ends the run. Every input that fails is named\n"
     "on a line of its own, the others go on, and the exit status is then 2.\n"},
    {"split", "IN.tif -o PREFIX [--png]", "Writes each page of a TIFF file to a file of its own.",
     "  -o PREFIX    pages go to PREFIX-1.tif, PREFIX-2.tif, ... (numbers padded to the same width)\n"
     "                 pxtif split document.tif -o pages/doc\n"
     "  --png        write PNG images instead of TIFF files\n"
     "                 pxtif split document.tif -o pages/doc --png\n"
     "IN.tif may be - to read the file from standard input.\n"},
};

}  // namespace

// Scans the table from the top for an exact, case-sensitive match: "pages" gives the second entry,
// while "page", "Pages" and an empty name give nullptr. The result points into the constant table,
// so it stays valid for the whole run and must not be freed.
const CommandHelp* findCommand(const std::string& name) {
    // Iterating by reference matters, since the address of the element is returned; a copy would
    // be gone once the function ends.
    for (const CommandHelp& command : commands) {
        // The left side is a std::string, so this compares characters and not pointers.
        if (name == command.name) return &command;
    }
    // Callers have to test for this before passing the entry on, as printCommandHelp takes a
    // reference.
    return nullptr;
}

// Lists the commands in table order, so reordering the entries reorders this text.
void printOverview() {
    std::puts("pxtif: inspect, load, save, convert and split TIFF files through the TIFF filter.\n\nusage:");
    // Name and synopsis are passed as arguments, not as the format, so a percent sign in them
    // would print unchanged. The entry for pages gives "  pxtif pages FILE".
    for (const CommandHelp& command : commands) std::printf("  pxtif %s %s\n", command.name, command.synopsis);
    // --version is written out here because it has no table entry. The exit statuses repeat the
    // contract in commands.h and must change with it. puts adds the last newline, which is why the
    // literal ends without one.
    std::puts("  pxtif --version\n\n"
              "pxtif COMMAND --help tells more, with examples. Exit status: 0 success, 1 the asked-for\n"
              "thing is absent (a comment), 2 any error, with one line on standard error naming the cause.");
}

// Prints the usage line, the summary, a blank line and then the details, whose own last newline
// ends the output.
void printCommandHelp(const CommandHelp& command) {
    std::printf("usage: pxtif %s %s\n%s\n\n%s", command.name, command.synopsis, command.summary, command.details);
}

// Looks at one whole argument, so "-help" and "--help=save" do not match. It cannot tell a request
// for help from an option value that happens to be "-h"; that distinction is left to the caller.
bool asksForHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }
