/*
 * Draws a progress bar from a thread of its own while other threads count pages and report lines.
 * The page count is atomic, so counting takes no lock; writing to the terminal and the stop flag
 * are guarded by mutex_. finish sets the flag, wakes the thread, joins it and clears the bar, and
 * the destructor calls it too.
 */
#include "progress_meter.h"

#include <cstdio>

namespace {

constexpr int barWidth = 30;
constexpr auto redrawInterval = std::chrono::milliseconds(200);

}  // namespace

std::string progressLine(int64_t done, int64_t total, double seconds) {
    const int64_t shownTotal = total > 0 ? total : 1;
    // For 40 of 100 pages this is 40 * 30 / 100 = 12 marks and 18 dots. done must lie between 0
    // and the total.
    const int filled = static_cast<int>(done * barWidth / shownTotal);
    std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(barWidth - filled), '.') + "]";
    char figures[128];
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    if (rate > 0 && done < total) {
        // Adding 0.5 rounds to the nearest second: 60 pages left at 12.5 a second is 4.8, shown as
        // 0:05.
        const int64_t left = static_cast<int64_t>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(figures, sizeof figures, " %lld/%lld pages  %.1f pages/s  %lld:%02lld left",
                      static_cast<long long>(done), static_cast<long long>(total), rate,
                      static_cast<long long>(left / 60), static_cast<long long>(left % 60));
    } else {
        std::snprintf(figures, sizeof figures, " %lld/%lld pages  %.1f pages/s", static_cast<long long>(done),
                      static_cast<long long>(total), rate);
    }
    return line + figures;
}

ProgressMeter::ProgressMeter(int64_t totalPages, bool visible)
    : total_(totalPages), visible_(visible), start_(std::chrono::steady_clock::now()) {
    // Started in the body, when every member the thread uses has been initialised.
    if (visible_) drawer_ = std::thread([this] { drawLoop(); });
}

ProgressMeter::~ProgressMeter() { finish(); }

double ProgressMeter::secondsSoFar() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressMeter::report(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (drawn_) draw();
}

void ProgressMeter::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Makes a second call harmless, such as the destructor's after an explicit finish.
        if (stopping_) return;
        stopping_ = true;
    }
    // The lock must be released by now: drawLoop needs it to leave its wait, and join would
    // otherwise never return.
    wake_.notify_all();
    if (drawer_.joinable()) drawer_.join();
    if (drawn_) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void ProgressMeter::drawLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The bar shows from the start, so that even short work is seen to run.
    do {
        draw();
        drawn_ = true;
    } while (!wake_.wait_for(lock, redrawInterval, [this] { return stopping_; }));
}

// Called with mutex_ held, by both drawLoop and report.
void ProgressMeter::draw() {
    std::fprintf(stderr, "\r%s\033[K", progressLine(pagesDone(), total_, secondsSoFar()).c_str());
    std::fflush(stderr);
}
