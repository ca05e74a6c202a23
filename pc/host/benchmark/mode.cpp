/*
 * Drives a benchmark run from the window's redraws: `start` swaps the player's game for the clip
 * player, `frame` advances one tick or moves on to the next scene, and endings pass through
 * `finish`, which hands back what was put aside. The `Benchmarks` state holds the run and its
 * results, while the session loads, renders and swaps. Without a run, `frame` and `finish` do
 * nothing and succeed.
 */
#include "pc/host/benchmark/mode.h"

#include <iostream>
#include <utility>

namespace morvek_pc::host::benchmark {

using morvek_assets::fail;
using morvek_assets::Status;

namespace {

// One frame of 1/60 s in the clip player's clock (nanoseconds × 60).
constexpr unsigned __int128 kBenchmarkFrame = 1'000'000'000;

// The reason `Benchmarks::finish` records: none for a completed run.
std::optional<std::string> cancellation(const Status& ending) {
    if (ending.ok()) return std::nullopt;
    return ending.error();
}

}  // namespace

Status Controller::start(Session& session, Options options) {
    MORVEK_TRY(session.may_start());
    if (running()) return fail("Finish the current demo first");
    state.run = MORVEK_TRY(session.put_aside(options));
    state.open = false;
    session.release_pointer();
    demo::Player* player = session.player();
    const demo::catalog::Clip* first = player ? player->clip() : nullptr;
    state.run->start_scene(first ? first->title : std::string(), state.run->artwork);
    // The game is already put aside here, so a failed load goes through `finish`, which gives it
    // back, instead of returning the error directly.
    if (const Status started = session.start_clip(); !started.ok()) return finish(session, started);
    return {};
}

Status Controller::frame(Session& session) {
    for (;;) {
        demo::Player* held = session.player();
        if (!state.run || !held) return {};
        Run& run = *state.run;
        demo::Player& player = *held;
        const demo::catalog::Clip* current = player.clip();
        if (!current) return finish(session, fail("Demo has no clip to play"));
        const demo::catalog::Clip clip = *current;
        // A 5-second clip lasts 300 ticks: ticks 0 to 299 render, and the call that finds 300
        // closes the scene.
        const uint64_t length = uint64_t(clip.seconds) * 60;
        // Every rendered frame advances the scene by exactly 1/60 s.
        if (player.ticks < length) {
            player.clock = kBenchmarkFrame;
            session.run_frames();
            if (session.halted()) {
                std::optional<std::string> fault = session.fault();
                return finish(session, fault ? fail(std::move(*fault)) : Status{});
            }
            // The frame may have ended the run, so player and run are looked up again instead of
            // used through the earlier references.
            demo::Player* after = session.player();
            if (!state.run || !after) return {};
            state.run->frames = after->ticks;
            state.run->scene_index = after->position;
            state.run->title = clip.title;
            return {};
        }
        if (run.cpu_frames.empty()) return finish(session, fail("No frames were measured; keep the game visible"));
        run.finish_scene(clip.id);
        if (player.position + 1 < player.order.size()) {
            player.reset(player.position + 1);
        } else {
            // The pass is over. Only a run with a tuner and another trial to make goes back to the
            // first clip.
            player.halted = true;
            player.clock = 0;
            if (!run.tuner || !run.next_trial(std::cout)) return finish(session, {});
            player.reset(0);
        }
        // The next clip loads inside this redraw, a warm-up frame.
        const demo::catalog::Clip* next = player.clip();
        run.start_scene(next ? next->title : std::string(), run.artwork);
        if (const Status started = session.start_clip(); !started.ok()) return finish(session, started);
    }
}

Status Controller::finish(Session& session, Status ending) {
    std::optional<Finished> finished = state.finish(cancellation(ending), std::cout);
    if (!finished) return {};
    return session.put_back(std::move(*finished));
}

void Controller::cancel(Session& session, std::string reason) {
    if (const Status ended = finish(session, fail(std::move(reason))); !ended.ok()) session.failed(ended.error());
}

std::optional<Options> Controller::take_request() {
    // A queued request wins over the window's. Moving from an optional leaves it engaged, so both
    // are reset, and a window request made beside a queued one is dropped.
    std::optional<Options> asked = state.queued ? std::move(state.queued) : std::move(state.request);
    state.queued.reset();
    state.request.reset();
    return asked;
}

}  // namespace morvek_pc::host::benchmark
