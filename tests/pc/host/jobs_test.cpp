// File work beside the window: the work's progress is seen while it runs,
// a cancel reaches it, its result arrives once on the polling thread, and
// one job runs at a time.
#include "pc/host/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace morvek_pc::jobs {
namespace {

using morvek_assets::Result;

// Polls until the job is handed back; the test's stand-in for frames.
int frames_until_done(Runner& runner) {
    // Counts the polls that came back empty, not the one that delivered. There is no time limit,
    // so work that waits on a promise must be released before this is called.
    int frames = 0;
    while (!runner.poll()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    return frames;
}

TEST(Jobs, ProgressIsSeenWhileTheWorkRunsAndTheResultArrivesOnceOnThePollingThread) {
    Runner runner;
    // Two gates between the threads: the work opens the first once it has reported, and the test
    // opens the second to let the work end. The checks in between therefore meet a job that is
    // certainly still running.
    std::promise<void> reported, release;
    std::shared_future<void> released = release.get_future().share();
    // Written by the worker before it fulfils the first promise and read after the test has waited
    // on it, which orders the two without a lock.
    std::thread::id worker;
    std::vector<std::pair<std::thread::id, std::string>> results;
    ASSERT_TRUE(runner
                    .start<std::string>(
                        "Exporting",
                        [&](Progress& p) -> Result<std::string> {
                            worker = std::this_thread::get_id();
                            p.report(0.425, "compressing");
                            reported.set_value();
                            released.wait();
                            return std::string("written");
                        },
                        [&](Result<std::string> r) {
                            results.emplace_back(std::this_thread::get_id(), r.ok() ? r.value() : r.error());
                        })
                    .ok());
    reported.get_future().wait();
    EXPECT_TRUE(runner.busy());
    // 0.425 shows as 42, because the percentage is cut off and not rounded.
    EXPECT_EQ(runner.line(), "Exporting \u00b7 42 % \u00b7 compressing");
    // While the work is held back, a poll has nothing to deliver and must not call the answer's
    // callback.
    EXPECT_FALSE(runner.poll());
    EXPECT_TRUE(results.empty());
    release.set_value();
    frames_until_done(runner);
    ASSERT_EQ(results.size(), 1u);
    // The callback ran inside poll, so it may touch the test's own data without a lock.
    EXPECT_EQ(results[0].first, std::this_thread::get_id());
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(results[0].second, "written");
    EXPECT_FALSE(runner.busy());
    EXPECT_EQ(runner.line(), "");
    // An idle runner's poll is false as well, so frames_until_done on an idle runner would not
    // end.
    EXPECT_FALSE(runner.poll());
    EXPECT_EQ(results.size(), 1u);
}

TEST(Jobs, ACancelReachesTheWorkAndItsAnswerIsHandedBack) {
    Runner runner;
    // Atomic because the worker counts while the test reads. A count above zero proves the work
    // had entered its loop before the cancel is sent.
    std::atomic<int> checks{0};
    std::optional<Result<int>> got;
    ASSERT_TRUE(runner
                    .start<int>(
                        "Importing",
                        [&](Progress& p) -> Result<int> {
                            // Cancelling is cooperative: the flag interrupts nothing, and the work
                            // has to look at it and return.
                            while (!p.cancelled()) {
                                ++checks;
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            }
                            return morvek_assets::fail("Import cancelled");
                        },
                        [&](Result<int> r) { got.emplace(std::move(r)); })
                    .ok());
    while (checks.load() == 0) std::this_thread::yield();
    // This only raises the request. The job still has to be polled to its end, and the answer is
    // the error the work itself chose.
    runner.cancel();
    frames_until_done(runner);
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->ok());
    EXPECT_EQ(got->error(), "Import cancelled");
}

TEST(Jobs, OneJobAtATimeAndTheNextMayStartFromTheFirstsAnswer) {
    Runner runner;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> answers;
    const auto work = [&](int n) {
        // The number is captured by value because the parameter is gone once this outer lambda
        // returns. The future outlives both, so a reference is enough.
        return [&, n](Progress&) -> Result<int> {
            released.wait();
            return n;
        };
    };
    ASSERT_TRUE(runner.start<int>("First", work(1), [&](Result<int> r) {
        answers.push_back(r.value());
        // Started from the answer: the runner is free by now.
        EXPECT_TRUE(runner.start<int>("Second", [](Progress&) -> Result<int> { return 2; }, [&](Result<int> s) {
            answers.push_back(s.value());
        }).ok());
    }).ok());
    // The first job is still held at the gate, so this start is refused at once. Its callback does
    // not run later either, which is why 3 is missing from the answers.
    const auto refused = runner.start<int>("Other", work(3), [&](Result<int> r) { answers.push_back(r.value()); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kBusy);
    release.set_value();
    // The first loop ends with the first answer, whose callback has already started the second
    // job. The second loop collects that one.
    frames_until_done(runner);
    frames_until_done(runner);
    EXPECT_EQ(answers, (std::vector<int>{1, 2}));
}

TEST(Jobs, FinishWaitsAndHandsOverAndDestroyingCancels) {
    {
        Runner runner;
        int answer = 0;
        ASSERT_TRUE(runner
                        .start<int>(
                            "Work",
                            [](Progress&) -> Result<int> {
                                // The delay makes it likely that finish meets a job still running
                                // and has to wait for it.
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                return 7;
                            },
                            [&](Result<int> r) { answer = r.value(); })
                        .ok());
        // No poll is needed: finish has run the callback by the time it returns.
        runner.finish();
        EXPECT_EQ(answer, 7);
        EXPECT_FALSE(runner.busy());
    }
    // A runner that goes away with a job running stops it and drops its answer.
    bool answered = false;
    // Atomic because the worker sets it. It lives outside the inner scope so that it can be read
    // once the runner is gone.
    std::atomic<bool> saw_cancel{false};
    {
        Runner runner;
        ASSERT_TRUE(runner
                        .start<int>(
                            "Endless",
                            [&](Progress& p) -> Result<int> {
                                while (!p.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                saw_cancel = true;
                                return 0;
                            },
                            [&](Result<int>) { answered = true; })
                        .ok());
    }
    // Being set right after the scope shows that the destructor raised the cancel and also waited
    // for the work to return.
    EXPECT_TRUE(saw_cancel);
    EXPECT_FALSE(answered);
}

TEST(Jobs, TheLineHoldsItsFractionInRange) {
    // Values below zero and NaN show as 0 and values above one as 100. 0.999 stays at 99, so a
    // full 100 is not shown early.
    const struct {
        double fraction;
        const char* line;
    } cases[] = {
        {-1.0, "Work \u00b7 0 % \u00b7 step"},
        {std::numeric_limits<double>::quiet_NaN(), "Work \u00b7 0 % \u00b7 step"},
        {0.999, "Work \u00b7 99 % \u00b7 step"},
        {7.0, "Work \u00b7 100 % \u00b7 step"},
    };
    for (const auto& c : cases) {
        Runner runner;
        std::promise<void> reported, release;
        std::shared_future<void> released = release.get_future().share();
        ASSERT_TRUE(runner
                        .start<int>(
                            "Work",
                            [&](Progress& p) -> Result<int> {
                                p.report(c.fraction, "step");
                                reported.set_value();
                                released.wait();
                                return 0;
                            },
                            [](Result<int>) {})
                        .ok());
        // Without this wait the line could be read before the worker has reported its step.
        reported.get_future().wait();
        EXPECT_EQ(runner.line(), c.line) << c.fraction;
        // The gate must open before finish, which would otherwise wait for work that is waiting
        // for the test.
        release.set_value();
        runner.finish();
    }
}

}  // namespace
}  // namespace morvek_pc::jobs
