/*
 * Prints the run to standard output from the CaseResults: the machine, a heading, a line for each
 * case and the summary. Speeds and ratios rest on median times, and a median of 0 gives 0 instead
 * of a division by it. The heading and the case lines repeat the same column widths, so a change
 * to one has to be made in the other.
 */
#include "compare/report.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace compare {

namespace {

std::string firstLineOf(const std::string& text) { return text.substr(0, text.find('\n')); }

// Takes the first "model name" line and skips the colon and the space after it. Where the file or
// such a line is absent the answer is "unknown".
std::string processor() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Binary units, unlike the speeds: 524288 bytes print as "512 KiB" and 1572864 as "1.5 MiB".
std::string bytesText(int64_t bytes) {
    char text[32];
    if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.0f KiB", double(bytes) / 1024);
    else std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024 * 1024));
    return text;
}

// Decimal megabytes: 12000000 bytes in a median of 0.05 s are 240.
double megabytesPerSecond(int64_t bytes, const SideResult& side) {
    const double seconds = side.medianSeconds();
    return seconds > 0 ? double(bytes) / 1e6 / seconds : 0;
}

// The faster of libtiff's modes, by median time.
double libtiffBest(const CaseResult& r) {
    // The mapped median counts only where that mode ran; without times it would be 0 and win the
    // minimum.
    const double read = r.libtiffRead.medianSeconds();
    return r.hasMapped ? std::min(read, r.libtiffMapped.medianSeconds()) : read;
}

// With ours at 0.020 s, libtiff reading at 0.030 s and mapped at 0.025 s, the ratio is 0.025 /
// 0.020 = 1.25.
double ratioOf(const CaseResult& r) {
    const double ours = r.ours.medianSeconds();
    return ours > 0 ? libtiffBest(r) / ours : 0;
}

}  // namespace

void printMachine(int32_t rounds) {
    std::printf("processor: %s; %ld cores online; load average %s\n", processor().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());
    std::printf("rival: %s\n", firstLineOf(TIFFGetVersion()).c_str());
    std::printf("%d rounds a case; each round runs every side once, in rotating order\n", rounds);
}

void printHeading() {
    std::printf("%-36s %10s %10s %10s %7s %11s %11s %11s\n", "case", "ours", "lt read", "lt mapped", "ratio",
                "ours peak", "lt read", "lt mapped");
}

// A failed case prints its reason and no figures, as its times may be incomplete. Both ways out
// flush, so each line shows as soon as its case is done, even through a pipe.
void printCase(const CaseResult& r) {
    if (!r.ok) {
        std::printf("%-36s FAILED: %s\n", r.name.c_str(), r.failure.c_str());
        std::fflush(stdout);
        return;
    }
    char read[16], mapped[16], ours[16];
    const bool walk = r.work == Work::pageWalk;
    // Loads and saves in MB/s of decoded page; the page walk in milliseconds a call.
    auto figure = [&](const SideResult& side, char* out) {
        // The 16 is the size of the three buffers above, which the pointer no longer tells; change
        // them together.
        if (walk) std::snprintf(out, 16, "%.3f ms", side.medianSeconds() * 1e3);
        else std::snprintf(out, 16, "%.1f", megabytesPerSecond(r.bytes, side));
    };
    figure(r.ours, ours);
    figure(r.libtiffRead, read);
    if (r.hasMapped) figure(r.libtiffMapped, mapped);
    else std::snprintf(mapped, sizeof mapped, "-");
    const double ratio = ratioOf(r);
    std::printf("%-36s %10s %10s %10s %6.2f%s %11s %11s %11s\n", r.name.c_str(), ours, read, mapped, ratio,
                ratio < 1.0 ? "<" : " ", bytesText(r.ours.peakBytes).c_str(), bytesText(r.libtiffRead.peakBytes).c_str(),
                r.hasMapped ? bytesText(r.libtiffMapped.peakBytes).c_str() : "-");
    std::fflush(stdout);
}

// Only failures decide the exit status: a case slower than libtiff is counted but still returns 0.
// Failed cases stay in the total and are left out of the count below 1.0.
int printSummary(const std::vector<CaseResult>& results) {
    std::printf("\nratio: libtiff's faster mode's median time over ours (above 1: ours is faster; '<' marks below 1)\n");
    std::printf("peak: ours by the kernel account, libtiff by the heap (its strip, tile and band buffers included;\n"
                "      a mapped file's pages are not heap)\n");
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    int below = 0, failures = 0;
    for (const CaseResult& r : results) {
        if (!r.ok) ++failures;
        else if (ratioOf(r) < 1.0) ++below;
    }
    std::printf("%d of %zu cases below 1.0; %d failed\n", below, results.size(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace compare
