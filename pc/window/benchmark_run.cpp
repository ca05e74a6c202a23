// The benchmark run of the main window: the player's campaign put aside,
// the built-in scenes played one 1/60-s step per rendered frame, then put
// back with what an interactive run tuned.
#include <iostream>
#include <memory>
#include <utility>

#include "pc/campaign/sound.h"
#include "pc/window/application.h"
#include "pc/window/benchmark/saved.h"

namespace morvek_pc::window {

using morvek_assets::fail;

namespace {

// One frame of 1/60 s in the clip player's clock (nanoseconds × 60).
constexpr unsigned __int128 kBenchmarkFrame = 1'000'000'000;

}  // namespace

Status Application::start_benchmark(benchmark::Options options) {
    if (studio_session) return fail("Return from Level Studio before starting a benchmark");
    rewind.clear(rewind_session);
    if (campaign.randomized) return fail("End the randomizer run before starting a benchmark");
    if (showcase || benchmarks.running()) return fail("Finish the current demo first");
    // 5 to 7. Built before anything is exchanged.
    demo::Player player = MORVEK_TRY(demo::Player::benchmark(options.seconds));
    campaign::Campaign fresh = MORVEK_TRY(campaign::Campaign::create(campaign.options, assets, std::nullopt));
    debug::Debug tools = MORVEK_TRY(debug::Debug::create(fresh.game));
    if (!view) return fail("Window is not ready");
    // 9. The faulted flag stays as it is.
    auto saved = std::make_shared<BenchmarkSaved>();
    saved->campaign = std::exchange(campaign, std::move(fresh));
    saved->debug = std::exchange(debug, std::move(tools));
    saved->settings = settings;
    saved->fault = std::exchange(pause_diagnostic, std::nullopt);
    saved->recording = std::exchange(recording, std::nullopt);
    saved->paused = paused;
    saved->menu_open = menu.open;
    if (options.size) {
        if (view->window()) view->window()->request_inner_size((*options.size)[0], (*options.size)[1]);
        MORVEK_TRY(view->resize((*options.size)[0], (*options.size)[1]));
    }
    benchmarks.run = benchmark::Run::make(std::move(saved), options, settings, view->renderer, view->adapter,
                                          view->size, view->artwork_status());
    showcase = std::move(player);
    benchmarks.open = false;
    release_pointer();
    const demo::catalog::Clip* first = showcase->clip();
    benchmarks.run->start_scene(first ? first->title : std::string(), benchmarks.run->artwork);
    if (const Status started = start_demo_clip(); !started.ok()) return finish_benchmark(started.error());
    return {};
}

Status Application::benchmark_frame() {
    if (!benchmarks.run || !showcase) return {};
    for (;;) {
        benchmark::Run& run = *benchmarks.run;
        demo::Player& player = *showcase;
        const demo::catalog::Clip* current = player.clip();
        if (!current) return finish_benchmark("Demo has no clip to play");
        const demo::catalog::Clip clip = *current;
        const uint64_t length = uint64_t(clip.seconds) * 60;
        // 3. Every rendered frame advances the scene by exactly 1/60 s.
        if (player.ticks < length) {
            player.clock = kBenchmarkFrame;
            run_demo_frames();
            if (halted) return finish_benchmark(pause_diagnostic);
            if (!benchmarks.run || !showcase) return {};
            benchmarks.run->frames = showcase->ticks;
            benchmarks.run->scene_index = showcase->position;
            benchmarks.run->title = clip.title;
            return {};
        }
        if (run.cpu_frames.empty()) return finish_benchmark("No frames were measured; keep the game visible");
        run.finish_scene(clip.id);
        if (player.position + 1 < player.order.size()) {
            player.reset(player.position + 1);
        } else {
            player.halted = true;
            player.clock = 0;
            if (!run.tuner) return finish_benchmark(std::nullopt);
            if (!run.next_trial(std::cout)) return finish_benchmark(std::nullopt);
            player.reset(0);
        }
        // 5. The clip loads inside this redraw, a warm-up frame.
        const demo::catalog::Clip* next = player.clip();
        run.start_scene(next ? next->title : std::string(), run.artwork);
        if (const Status started = start_demo_clip(); !started.ok()) return finish_benchmark(started.error());
    }
}

Status Application::finish_benchmark(std::optional<std::string> reason) {
    // 1 to 7.
    std::optional<benchmark::Finished> finished = benchmarks.finish(std::move(reason), std::cout);
    if (!finished) return {};
    if (view) view->renderer.timing = finished->timing;
    const bool closes = finished->options.close_when_done;
    if (closes && finished->cancelled) exit_error = *finished->cancelled;
    // 9. A recording held now is the run's own: flushed and closed first.
    showcase.reset();
    if (recording) finish_recording();
    if (auto* held = std::any_cast<std::shared_ptr<BenchmarkSaved>>(&finished->saved); held && *held) {
        BenchmarkSaved& saved = **held;
        campaign = std::move(saved.campaign);
        settings = std::move(saved.settings);
        debug = std::move(saved.debug);
        paused = saved.paused;
        halted = saved.fault.has_value();
        pause_diagnostic = std::move(saved.fault);
        menu.open = saved.menu_open;
        recording = std::move(saved.recording);
    }
    // 10. Only an interactive run adopts what it tuned.
    std::optional<std::string> pending;
    if (!closes && finished->recommendation) {
        const settings::library::Auto recommendation = *finished->recommendation;
        if (const Status stored = presets.save_auto(recommendation); !stored.ok()) {
            pending = stored.error();
        } else {
            settings.graphics = recommendation.visual.graphics;
            settings.sharp_text = recommendation.visual.sharp_text;
            settings.retro = false;
            if (auto written = store.write(settings); !written.ok()) pending = written.error();
        }
    }
    exit_requested = closes;
    if (view) {
        MORVEK_TRY(view->reload(campaign.game, settings));
        MORVEK_TRY(view->settings(settings, campaign.game));
    }
    if (audio) {
        MORVEK_TRY(audio->reload(assets, campaign));
        audio->screen(campaign::screen_number(campaign));
        audio->master_volume(audio->fast_forwarding ? 0 : settings.volume);
    }
    controls.clear();
    sync_pause();
    update_view();
    if (pending) return fail(*pending);
    if (finished->error) return fail(*finished->error);
    return {};
}

void Application::benchmark_failed(std::string text) {
    if (exit_requested)
        exit_error = std::move(text);
    else
        pause_error(std::move(text));
}

}  // namespace morvek_pc::window
