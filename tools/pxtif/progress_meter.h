// The progress bar of long batch work, drawn on standard error only when it is a terminal: pages
// done of all pages, pages a second and the time left, redrawn a few times a second by a thread of
// its own. Lines reported while it shows are written above it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ProgressMeter {
public:
    // Draws only when `visible` (standard error is a terminal, as the caller decides).
    ProgressMeter(int64_t totalPages, bool visible);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void pageDone() { done_.fetch_add(1, std::memory_order_relaxed); }
    // Writes one line to standard error, above the bar.
    void report(const std::string& line);
    // Stops the drawing thread and clears the bar.
    void finish();

    int64_t pagesDone() const { return done_.load(std::memory_order_relaxed); }
    double secondsSoFar() const;

private:
    void drawLoop();
    void draw();

    const int64_t total_;
    const bool visible_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<int64_t> done_{0};
    std::mutex mutex_;  // standard error, and stopping_
    std::condition_variable wake_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::thread drawer_;
};

// The bar line itself, for a given state: "[#####.....]  40/100 pages  12.5 pages/s  0:05 left".
std::string progressLine(int64_t done, int64_t total, double seconds);
