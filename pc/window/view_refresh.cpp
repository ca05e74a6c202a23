// The view refresh and screenshots: the shell's state handed to the game
// view, the shell's own lines over it, and the window's screenshot.
#include "pc/window/view_refresh.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "assets/format.h"
#include "core/game/bleeding.h"
#include "pc/capture/readback.h"
#include "pc/demo/player.h"
#include "pc/window/application.h"
#include "pc/window/host.h"

namespace morvek_pc::window {

namespace refresh {

// Entries must run in ascending tick order: the front is taken as the oldest, the back as the
// newest, and std::clamp needs its low bound no higher than its high one. The byte count is set
// before the early return, so an empty history still reports it.
debug::RewindView timeline(const morvek_pc::rewind::History& history, const rewind::Playback& playback,
                           uint64_t current) {
    debug::RewindView view;
    view.bytes = history.used;
    if (history.entries.empty()) return view;
    const uint64_t oldest = history.entries.front().tick;
    const uint64_t newest = history.entries.back().tick;
    view.oldest = oldest;
    view.newest = newest;
    view.first = oldest;
    view.last = newest;
    // Without a range the selection stays the whole history. With entries from tick 100 to 400, a
    // range of 50 to 250 becomes 100 to 250, and one of 10 to 20 collapses to 100 to 100.
    if (playback.range) {
        view.first = std::clamp(playback.range->first, oldest, newest);
        view.last = std::clamp(playback.range->second, oldest, newest);
    }
    view.current = current;
    view.option = uint8_t(playback.recorded_view);
    view.playing = playback.playing;
    view.preview = playback.preview;
    view.direction = playback.backward ? debug::RewindView::kBackward : debug::RewindView::kForward;
    return view;
}

float showcase_blend(const demo::Player& player) {
    const demo::catalog::Clip* clip = player.clip();
    if (clip && clip->feature.name == demo::catalog::Feature::Name::Step) return 1.0f;
    const float pending = float(player.clock) / 1e9f;
    const float blend = std::min(1.0f, (float(player.speed) * pending + float(player.phase)) / 200.0f);
    return std::isnan(blend) ? 1.0f : blend;
}

// An accumulator of 3.25 gives 0.25 forwards and 0.75 backwards. A whole number gives 0 forwards
// but 1 backwards.
float playback_blend(const rewind::Playback& playback) {
    const float fraction = float(playback.accumulator - std::floor(playback.accumulator));
    return playback.backward ? 1.0f - fraction : fraction;
}

// The cap comes before the cast to 64 bits, so a large backlog gives exactly 1 instead of a
// fraction of its low bits. Half of kUpdateUnits gives 0.5.
float step_blend(unsigned __int128 step_accumulator) {
    const auto units = double(uint64_t(std::min<unsigned __int128>(step_accumulator, fixed_step::kUpdateUnits)));
    return float(units / double(uint64_t(fixed_step::kUpdateUnits)));
}

// The order of the tests matters: a showcase decides even while the game is suspended, and a
// playback that is not playing falls through to the fixed step.
float blend(const Pace& p) {
    if (p.showcase) return showcase_blend(*p.showcase);
    if (p.playback && p.playback->playing) return playback_blend(*p.playback);
    // The cutscene speed and Backspace count only during a cinematic; outside one, a cutscene
    // speed of 0 does not stop the blending.
    const bool paced = !p.cinematic || (p.cutscene_speed != 0 && !p.backspace);
    if (!p.suspended && p.simulating && p.speed != 0 && paced) return step_blend(p.step_accumulator);
    return 1.0f;
}

// The remaining time counts 30 to the second and is rounded up, so 31 shows as 2 s, 30 as 1 s, and
// the last count still shows 1 s. It is widened to 64 bits before 29 is added, so the sum cannot
// wrap.
debug::overlay::Label bleeding_label(const morvek_core::game::bleeding::State& state, std::string_view treat) {
    std::string status;
    if (!state.active)
        status = "No bleeding";
    else if (state.settings.seconds == 0)
        status = "Bleeding until treated";
    else
        status = morvek_assets::format("Bleeding · {} s", (uint64_t(state.remaining) + 29) / 30);
    debug::overlay::Label label;
    label.text = morvek_assets::format("{} · {} bandages · {}: treat", status, state.bandages, treat);
    label.anchor = debug::overlay::kTopLeft;
    // The playback line in update_view uses the same anchor at height 132, so the two can show
    // together.
    label.position = {10, 108};
    label.colour = state.active ? std::array<float, 3>{1.0f, 0.4f, 0.35f} : std::array<float, 3>{0.8f, 0.8f, 0.8f};
    return label;
}

std::string playback_text(bool backward, uint16_t rewind_speed) {
    return morvek_assets::format("{} {:.2f}×  Ctrl+F12: stop  F3: resume", backward ? "REWIND" : "PLAYBACK",
                                 double(rewind_speed) / 100.0);
}

// The ticks run at 60 to the second, so 90 shows as 1.5. Without a clip the id is empty and the
// duration 0.
std::string showcase_title(const demo::Player& player, uint64_t tick) {
    const demo::catalog::Clip* clip = player.clip();
    return morvek_assets::format("Morvek — showcase | {} | {:.1f} / {}s | tick {}", clip ? clip->id : "",
                                 double(player.ticks) / 60.0, clip ? clip->seconds : 0, tick);
}

// Zero padding keeps a clip's pictures in frame order when sorted by name: frame 42 gives 00042.
// Two pictures of the same tick get the same stem.
std::string screenshot_stem(const std::optional<demo::Player>& showcase, uint64_t tick) {
    if (showcase) {
        const demo::catalog::Clip* clip = showcase->clip();
        return morvek_assets::format("demo-{}-{:05}", clip ? clip->id : "", showcase->ticks);
    }
    return morvek_assets::format("morvek-{}", tick);
}

}  // namespace refresh

void Application::update_view() {
    morvek_core::game::Game& game = campaign.game;
    if (native) return;
    debug.rewind_view = refresh::timeline(rewind.history, rewind.playback, game.tick);
    refresh::Pace pace;
    // Pace owns nothing: its pointers lead into this object and serve only for the blend call
    // below.
    pace.showcase = showcase.player ? &*showcase.player : nullptr;
    pace.playback = &rewind.playback;
    pace.suspended = is_suspended();
    pace.simulating = play.simulating();
    pace.speed = debug.simulation_speed_percent;
    pace.cinematic = game.cinematic.active;
    pace.cutscene_speed = settings.cutscene_speed;
    pace.backspace = controls.held(controls::bindings::Key::Backspace);
    pace.step_accumulator = step_accumulator;
    const float blend = refresh::blend(pace);
    // The camera takes the same blend as the view and is set before debug is passed to
    // view->update. Like the timeline, it is refreshed even without a view.
    debug.orbit_camera = play.navigation_camera(blend);
    if (!view) return;
    install_built_models();
    const bool fixed = (showcase.player && showcase.player->exports()) || benchmarks.running();
    view->update(campaign, settings, debug, pause_diagnostic, paused && !showcase.player, menu.open, fps, blend,
                 fixed);
    const morvek_core::actor::Actor& player = game.player_actor();
    // The test of player.bleeding guards the dereference below.
    if (settings.show_hud && !view->preview_time && std::holds_alternative<campaign::screen::Playing>(campaign.screen) &&
        !game.cinematic.active && player.health > 0 && player.bleeding)
        view->labels.push_back(refresh::bleeding_label(*player.bleeding, controls.bandage_label()));
    if (rewind.playback.playing) {
        // The pause lines are found by how their text starts, so a change to that wording must be
        // made here too.
        std::erase_if(view->labels, [](const debug::overlay::Label& l) { return l.text.starts_with("PAUSED"); });
        view->labels.push_back({refresh::playback_text(rewind.playback.backward, settings.rewind_speed),
                                debug::overlay::kTopLeft,
                                {10, 132},
                                {1.0f, 0.85f, 0.35f}});
    }
    if (showcase.player) {
        if (view->window()) view->window()->set_title(refresh::showcase_title(*showcase.player, game.tick));
        // Top left labels stay, the playback line among them.
        std::erase_if(view->labels,
                      [](const debug::overlay::Label& l) {
                          return l.anchor == debug::overlay::kBottomLeft || l.anchor == debug::overlay::kAboveHud;
                      });
    }
}

void Application::save_screenshot() {
    // Cleared first, so a failed attempt does not leave the request standing.
    screenshot_requested = false;
    // 2 to 5. The capture prints where it saved the picture.
    const std::string stem = refresh::screenshot_stem(showcase.player, campaign.game.tick);
    std::optional<std::string> failure;
    // The path stays in scope through the whole else-if chain, so the capture below can use it
    // once this branch has ruled out an error.
    if (auto path = capture::screenshot_path(stem); !path) {
        failure = path.error();
    } else if (!view) {
        failure = "Window is not ready";
    } else if (const Status written = view->capture(campaign.game, campaign.screen, debug, *path); !written) {
        failure = written.error();
    }
    if (failure) {
        std::cerr << "Screenshot: " << *failure << '\n';
        menu.notice = "Screenshot: " + *failure;
    } else {
        menu.notice = "Screenshot saved; path in terminal";
    }
    update_view();
}

}  // namespace morvek_pc::window
