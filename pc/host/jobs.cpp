/*
 * Runs one piece of work on its own thread and completes it on the caller's. The worker writes to
 * the job's Progress and then sets `finished`; `poll` or `finish` joins it, empties `job_` and
 * calls `done`. `job_` itself has no lock, so a Runner's methods belong on one thread, while
 * Progress is shared through its mutex and an atomic flag.
 */
#include "pc/host/jobs.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "assets/format.h"

namespace morvek_pc::jobs {

namespace {

// Shown in a debugger's and the system's thread lists.
constexpr const char* kThreadName = "morvek-files";

}  // namespace

struct Runner::Job {
    std::string title;
    Progress progress;
    std::function<void()> done;
    std::atomic<bool> finished{false};
    std::thread worker;
};

void Progress::report(double fraction, std::string line) {
    const std::lock_guard lock(mutex_);
    // A NaN reads as no progress.
    fraction_ = fraction >= 0.0 ? std::min(fraction, 1.0) : 0.0;
    line_ = std::move(line);
}

std::pair<double, std::string> Progress::seen() const {
    const std::lock_guard lock(mutex_);
    return {fraction_, line_};
}

Runner::Runner() = default;

Runner::~Runner() {
    if (!job_) return;
    job_->progress.cancel();
    // Cancelling is only a request, so this blocks until the work returns; destroying a joinable
    // thread would terminate the program.
    job_->worker.join();
}

morvek_assets::Status Runner::launch(std::string title, std::function<void(Progress&)> work,
                                     std::function<void()> done) {
    if (job_) return morvek_assets::fail(kBusy);
    auto job = std::make_unique<Job>();
    job->title = std::move(title);
    job->done = std::move(done);
    // The worker keeps this raw pointer: the Job's address survives the move into `job_`, and each
    // path joins before freeing it.
    Job* running = job.get();
    running->worker = std::thread([running, work = std::move(work)] {
        pthread_setname_np(pthread_self(), kThreadName);
        work(running->progress);
        // Set last, so the join in `poll` waits only for the thread's exit.
        running->finished.store(true, std::memory_order_release);
    });
    job_ = std::move(job);
    return {};
}

void Runner::cancel() {
    if (job_) job_->progress.cancel();
}

bool Runner::poll() {
    if (!job_ || !job_->finished.load(std::memory_order_acquire)) return false;
    job_->worker.join();
    // The runner is free before `done` runs, so that it may start the next job.
    const std::unique_ptr<Job> job = std::move(job_);
    job->done();
    return true;
}

void Runner::finish() {
    if (!job_) return;
    // Waits without cancelling, however long the work takes.
    job_->worker.join();
    const std::unique_ptr<Job> job = std::move(job_);
    job->done();
}

std::string Runner::line() const {
    if (!job_) return {};
    const auto [fraction, text] = job_->progress.seen();
    // Rounded down, so 0.999 shows 99 and 100 appears only at a full fraction.
    const int percent = int(std::floor(fraction * 100.0));
    std::string shown = morvek_assets::format("{} \u00b7 {} %", job_->title, percent);
    if (!text.empty()) shown += " \u00b7 " + text;
    return shown;
}

}  // namespace morvek_pc::jobs
