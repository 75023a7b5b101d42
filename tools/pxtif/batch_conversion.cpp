/*
 * Plans the inputs in parallel, then converts them in parallel; in both passes the threads draw
 * input indexes from an atomic counter. Between the passes the calling thread works alone: it
 * fails folder-mode inputs whose output name is taken, sums the pages for the meter and opens the
 * single output file. A plan sits at its input's index, so threads fill separate elements and need
 * no lock. In single-file mode a writing turn travels from input to input, and an input that fails
 * has to pass it on too. The outcome is read only after the threads have been joined.
 */
#include "batch_conversion.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "file_conversion.h"
#include "file_identity.h"
#include "spooled_file.h"
#include "output_names.h"
#include "progress_meter.h"
#include "reports.h"

namespace {

// One input, as the first pass finds it.
struct InputPlan : pxhost::ConversionPlan {
    std::string output;  // folder mode
};

// Pages of the single output file are written in input order: input i writes once every input
// before it has finished. Decoding runs ahead on every thread; only saving waits for its turn.
struct WritingTurn {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex; it grows by one each time the current input passes the turn.
    size_t next = 0;
    // Conversion uses this without the mutex: only the input holding the turn touches it, and the
    // locking in pass and waitFor carries its value to the next holder.
    bool anyPageWritten = false;

    void waitFor(size_t input) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return next == input; });
    }
    void pass(size_t input) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (next == input) next = input + 1;
        }
        // The waiters share one condition but wait for different indexes. Waking just one could
        // pick the wrong input, which would sleep again while the right one is never woken.
        changed.notify_all();
    }
};

struct Batch {
    const BatchSettings& settings;
    std::vector<InputPlan> plans;
    std::atomic<size_t> nextInput{0};
    std::atomic<int64_t> pagesWritten{0};
    std::atomic<int64_t> failedFiles{0};
    // Created once the page total is known and before the workers start, because they use it
    // without a null check.
    std::unique_ptr<ProgressMeter> meter;
    WritingTurn turn;
    pxhost::SpooledFile singleOutput;  // the one output file while it is written
};

void planInput(const BatchSettings& settings, const std::string& input, InputPlan& plan) {
    // Assigns only the base part of the plan, so output stays empty until the folder-mode branch
    // below fills it.
    static_cast<pxhost::ConversionPlan&>(plan) = pxhost::planConversion(input, settings.pages.first, settings.pages.last);
    if (!plan.failure.empty()) return;
    if (!settings.singleFile) {
        plan.output = folderOutputOf(settings.output, input);
        if (pxhost::sameFile(input, plan.output)) plan.failure = input + ": is its own output " + plan.output + "; convert never writes over its input";
    }
}

// Warnings go above the bar.
pxhost::ConversionSettings conversionSettings(Batch& batch) {
    const BatchSettings& settings = batch.settings;
    pxhost::ConversionSettings conversion{settings.formatCode, settings.bits, settings.strip, settings.strict, {}};
    // The callback keeps a reference to the batch, so these settings must not outlive it.
    conversion.warn = [&batch](const std::string& line) { batch.meter->report("pxtif: " + line); };
    return conversion;
}

// Converts one input into its own file.
void convertToOwnFile(Batch& batch, size_t index) {
    const InputPlan& plan = batch.plans[index];
    const std::string problem = pxhost::convertInputToFile(batch.settings.inputs[index], plan, plan.output,
                                                           conversionSettings(batch),
                                                           [&] { batch.meter->pageDone(); });
    if (!problem.empty()) {
        batch.meter->report("pxtif: " + problem);
        ++batch.failedFiles;
        return;
    }
    // The page range includes both ends: pages 2 to 5 count as 4. A failed input has returned
    // above and adds nothing here.
    batch.pagesWritten += plan.lastPage - plan.firstPage + 1;
}

// Converts one input into the shared output file, in its turn.
void convertIntoSingleFile(Batch& batch, size_t index) {
    const std::string& input = batch.settings.inputs[index];
    const InputPlan& plan = batch.plans[index];
    const pxhost::ConversionSettings settings = conversionSettings(batch);
    std::string problem;
    std::set<std::string> losses;
    int32_t written = 0;
    bool holdsTurn = false;
    for (int32_t p = plan.firstPage; p <= plan.lastPage; ++p) {
        pxhost::ConvertedPage page;
        if (!pxhost::readInputPage(input, plan.tiff, p, settings, page, &problem)) break;
        // The first page is decoded before the wait, so threads get ahead by one page each. From
        // then on the input keeps the turn through its last page, which keeps its pages together.
        if (!holdsTurn) {
            batch.turn.waitFor(index);
            holdsTurn = true;
        }
        if (!pxhost::saveConvertedPage(page, batch.singleOutput.path(), batch.turn.anyPageWritten, settings, &losses,
                                       &problem)) {
            problem = batch.settings.output + ": " + problem;
            break;
        }
        batch.turn.anyPageWritten = true;
        ++written;
        batch.meter->pageDone();
    }
    // An input whose first page cannot be read arrives here without the turn. It must still wait,
    // because pass does nothing out of turn and the later inputs would then block forever.
    if (!holdsTurn) batch.turn.waitFor(index);
    batch.turn.pass(index);
    // Pages appended before a failure stay counted, unlike in folder mode.
    batch.pagesWritten += written;
    pxhost::warnOfLosses(input, losses, settings);
    if (!problem.empty()) {
        if (written > 0) problem += " (" + pagesText(written) + " of " + input + " were written before)";
        batch.meter->report("pxtif: " + problem);
        ++batch.failedFiles;
    }
}

void worker(Batch& batch) {
    for (;;) {
        const size_t index = batch.nextInput.fetch_add(1);
        if (index >= batch.plans.size()) return;
        if (!batch.plans[index].failure.empty()) {
            batch.meter->report("pxtif: " + batch.plans[index].failure);
            ++batch.failedFiles;
            if (batch.settings.singleFile) {
                batch.turn.waitFor(index);
                batch.turn.pass(index);
            }
            continue;
        }
        if (batch.settings.singleFile) convertIntoSingleFile(batch, index);
        else convertToOwnFile(batch, index);
    }
}

// Runs body(i) for every i below count on the given number of threads.
template <typename Body>
void onThreads(int threads, Body body) {
    // The body takes no argument and runs once per thread, drawing its own indexes. Joining before
    // the return keeps the caller's locals, which the body captures by reference, alive long
    // enough.
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(body);
    for (std::thread& thread : pool) thread.join();
}

// Two inputs of the same name would go to the same file in folder mode: the later ones fail.
void refuseSharedOutputs(const BatchSettings& settings, std::vector<InputPlan>& plans) {
    std::map<std::string, size_t> firstWith;
    for (size_t i = 0; i < plans.size(); ++i) {
        // An input that has already failed reserves no name, so a later input may still use it.
        if (!plans[i].failure.empty()) continue;
        // emplace leaves an existing entry alone, so at->second is the first input with that name
        // and can be cited in the message.
        const auto [at, fresh] = firstWith.emplace(plans[i].output, i);
        if (!fresh) {
            plans[i].failure = settings.inputs[i] + ": would be written to " + plans[i].output + ", as " +
                               settings.inputs[at->second] + " is";
        }
    }
}

}  // namespace

std::string folderOutputOf(const std::string& folder, const std::string& input) {
    const std::string separator = !folder.empty() && folder.back() == '/' ? "" : "/";
    return folder + separator + baseNameOf(input) + ".tif";
}

BatchOutcome runBatch(const BatchSettings& settings) {
    Batch batch{settings, std::vector<InputPlan>(settings.inputs.size()), {}, {}, {}, {}, {}, {}};
    // At least one thread and no more than there are inputs: 8 threads asked for 3 inputs become
    // 3.
    const int threads = std::max(1, std::min<int>(settings.threads, static_cast<int>(settings.inputs.size())));

    // First pass: what each input is and how many pages it gives, so that the bar knows the total.
    std::atomic<size_t> next{0};
    onThreads(threads, [&] {
        for (size_t i; (i = next.fetch_add(1)) < batch.plans.size();) planInput(settings, settings.inputs[i], batch.plans[i]);
    });
    // Needs the finished plans of all inputs. In single-file mode it must be skipped: output is
    // empty in every plan, so all but the first would look like duplicates.
    if (!settings.singleFile) refuseSharedOutputs(settings, batch.plans);
    int64_t total = 0;
    for (const InputPlan& plan : batch.plans) {
        if (plan.failure.empty()) total += plan.lastPage - plan.firstPage + 1;
    }

    BatchOutcome outcome;
    if (settings.singleFile) {
        const std::string problem = settings.toStandardOutput ? batch.singleOutput.create(".tif")
                                                              : batch.singleOutput.createFor(settings.output);
        if (!problem.empty()) {
            failure(problem);
            outcome.failedFiles = static_cast<int64_t>(settings.inputs.size());
            return outcome;
        }
    }
    batch.meter = std::make_unique<ProgressMeter>(total, settings.progress);
    onThreads(threads, [&] { worker(batch); });
    batch.meter->finish();

    outcome.files = static_cast<int64_t>(settings.inputs.size());
    outcome.failedFiles = batch.failedFiles;
    outcome.pages = batch.pagesWritten;
    outcome.seconds = batch.meter->secondsSoFar();
    // When no page was written, the single file is neither copied out nor moved to its
    // destination.
    if (settings.singleFile && batch.turn.anyPageWritten) {
        const std::string problem = settings.toStandardOutput ? batch.singleOutput.copyToStandardOutput()
                                                              : batch.singleOutput.finishInto(settings.output);
        if (!problem.empty()) {
            failure(settings.output + ": " + problem);
            // The pages exist only in the shared file, so failing to deliver it turns the whole
            // batch into failures with no pages.
            outcome.failedFiles = outcome.files;
            outcome.pages = 0;
        }
    }
    return outcome;
}
