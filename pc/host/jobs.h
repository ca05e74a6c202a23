// Long file work beside the window: one job at a time runs on a worker
// thread while the window keeps drawing. The work reports how far it got
// (a fraction and a line of text) and polls a cancel flag between its
// steps; its result is handed back on the window's thread, once, by `poll`.
//
//     jobs::Runner runner;
//     runner.start<std::string>("Exporting", [](jobs::Progress& p) { ... },
//                               [](Result<std::string> notice) { ... });
//     every frame: runner.poll(); draw runner.line();
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "assets/result.h"

namespace morvek_pc::jobs {

inline constexpr const char* kBusy = "Wait for the current file work to finish or cancel it";
inline constexpr const char* kExportCancelled = "Export cancelled";
inline constexpr const char* kImportCancelled = "Import cancelled";
// Follows a running job's line in the window's notice.
inline constexpr const char* kCancelHint = " \u00b7 Esc cancels";

// What the work sees of its job; safe to use from the worker.
class Progress {
public:
    // `fraction` is held within [0, 1].
    void report(double fraction, std::string line);
    bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }

    // The window's side.
    void cancel() { cancel_.store(true, std::memory_order_relaxed); }
    std::pair<double, std::string> seen() const;

private:
    mutable std::mutex mutex_;
    double fraction_ = 0.0;
    std::string line_;
    std::atomic<bool> cancel_{false};
};

class Runner {
public:
    Runner();
    // Cancels a running job and waits for it; its result is dropped.
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Starts `work` on a worker; `done` gets its result on the thread that
    // calls `poll`. Refused with kBusy while a job runs or waits to be
    // handed back.
    template <class T>
    morvek_assets::Status start(std::string title, std::function<morvek_assets::Result<T>(Progress&)> work,
                                std::function<void(morvek_assets::Result<T>)> done) {
        auto slot = std::make_shared<std::optional<morvek_assets::Result<T>>>();
        return launch(
            std::move(title), [work = std::move(work), slot](Progress& p) { slot->emplace(work(p)); },
            [done = std::move(done), slot] { done(std::move(**slot)); });
    }

    bool busy() const { return job_ != nullptr; }
    // Asks the running job to stop at its next check.
    void cancel();
    // Hands a finished job's result to its `done` and frees the runner;
    // true when it did. Call on the window's thread.
    bool poll();
    // Waits for the running job, then hands its result over as `poll` does.
    void finish();
    // "{title} · {percent} % · {line}" while a job runs; empty otherwise.
    std::string line() const;

private:
    struct Job;
    morvek_assets::Status launch(std::string title, std::function<void(Progress&)> work, std::function<void()> done);

    std::unique_ptr<Job> job_;
};

}  // namespace morvek_pc::jobs
