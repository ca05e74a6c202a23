// The application modes: showcase, benchmark, level studio, tile-mission
// editor, second game, rewind and the input recording.
#include "assets/format.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"

namespace morvek_pc::window {

using morvek_assets::fail;
using startup::print_line;

Status Application::start_demo_clip() { return {}; }
void Application::advance_demo(double) {}
void Application::run_demo_frames() {}
bool Application::demo_key(controls::bindings::Key, bool) { return false; }
void Application::demo_action(demo::Action) {}

Status Application::start_benchmark() { return fail(std::string(benchmark::kUnavailable)); }
Status Application::benchmark_frame() { return {}; }
Status Application::finish_benchmark(std::string_view) { return {}; }

void Application::studio_action(level_editor::Request request) {
    if (request == level_editor::Request::Open) menu.notice = "The Level Studio is not available in this build";
}
Status Application::refresh_studio() { return {}; }
void Application::advance_studio_preview(double) {}

void Application::trial_action(trial::Action) {}
void Application::open_trial() { menu.notice = "The mission editor is not available in this build"; }

Status Application::apply_morvek2(const morvek_pc::morvek2::menu::Action& request) {
    using Action = morvek_pc::morvek2::menu::Action;
    if (std::holds_alternative<Action::Close>(request.change)) {
        morvek2_menu.connecting = false;
        controls.clear();
        return {};
    }
    // The main game's half of the request: the quick launcher on its start
    // row, the windows in front of it closed, play resumed.
    if (std::holds_alternative<Action::OpenLauncher>(request.change)) {
        morvek2_menu.connecting = false;
        randomizer.open = false;
        menu.open = false;
        if (frontend) {
            frontend->quick_launcher();
            frontend_events();
        } else {
            campaign.use_launcher = true;
            campaign.screen = campaign::screen::Launcher{};
        }
        campaign.cursor = campaign::kStartRow;
        paused = false;
        controls.clear();
        return {};
    }
    return fail(std::string(morvek_pc::morvek2::menu::kUnavailable));
}

void Application::morvek2_action(campaign::Command code) {
    using campaign::Command;
    const bool sideways = (code == Command::Left || code == Command::Right) && morvek2_menu.importing_title;
    if (code != Command::Back && !sideways) return;
    if (const Status closed = apply_morvek2(morvek_pc::morvek2::menu::Action{morvek_pc::morvek2::menu::Action::Close{}});
        !closed.ok()) {
        morvek2_menu.notice = closed.error();
        morvek2_menu.connecting = true;
    }
    sync_pause();
    update_view();
}
Status Application::start_native_morvek2() { return fail("Morvek 2 is not available in this build"); }
Status Application::handle_native_morvek2_event(const platform::WindowEvent&) {
    return fail("Morvek 2 is not available in this build");
}

std::optional<std::string> Application::toggle_rewind() { return std::string("Rewind is not available in this build"); }
std::optional<std::string> Application::seek_rewind(uint64_t) { return std::string("Rewind is not available in this build"); }
std::optional<std::string> Application::play_rewind_forward() {
    return std::string("Rewind is not available in this build");
}
std::optional<std::string> Application::export_rewind() { return std::string("Rewind is not available in this build"); }
std::optional<std::string> Application::import_rewind() { return std::string("Rewind is not available in this build"); }
std::optional<std::string> Application::import_unarmed() {
    return std::string("Imported second-game moves are not available in this build");
}
std::optional<std::string> Application::export_unarmed() {
    return std::string("Imported second-game moves are not available in this build");
}
Status Application::resume_rewind() {
    // Without a captured update there is no shown frame to continue from.
    if (rewind.entries.empty()) return fail("Rewind is not available in this build");
    rewind_playback.playing = false;
    rewind_playback.preview = false;
    return {};
}
Status Application::studio_tick() { return {}; }
bool Application::trial_records_eligible() const { return true; }

void Application::flush_recording() {
    if (!recording) return;
    if (const Status flushed = recording->flush(); !flushed.ok()) recording_error(flushed.error());
}

void Application::finish_recording() {
    if (!recording) return;
    const Status finished = recording->finish();
    recording.reset();
    if (!finished.ok()) print_line(stderr, morvek_assets::format("Recording: {}", finished.error()));
}

void Application::recording_error(const std::string& error) {
    print_line(stderr, morvek_assets::format("Recording stopped: {}", error));
    recording.reset();
}

void Application::stop_edited_recording() {
    if (!recording) return;
    finish_recording();
    menu.notice = "Recording ended before gameplay edit";
}

void Application::clear_rewind() {
    rewind.clear();
    rewind_playback.imported.reset();
}

// One frame per update: two calls in one update add one frame.
void Application::record_rewind(const std::optional<morvek_pc::rewind::recording::Input>& input) {
    const bool running = std::holds_alternative<campaign::screen::Playing>(campaign.screen) ||
                         std::holds_alternative<campaign::screen::DeathHold>(campaign.screen);
    if (settings.rewind_seconds == 0 || !running || halted || showcase || benchmarks.running() || studio_session ||
        trial.open || randomizer.open)
        return;
    const uint64_t tick = campaign.game.tick;
    if (!rewind.entries.empty() && rewind.entries.back().tick >= tick) return;
    const Status recorded = [&]() -> Status {
        const savestate::LiveState state = MORVEK_TRY(snapshot());
        rewind.recorder.begin();
        MORVEK_TRY(state.capture(rewind.recorder));
        morvek_pc::rewind::Snapshot frame = MORVEK_TRY(rewind.recorder.finish());
        return rewind.push(tick, settings.rewind_seconds, std::move(frame), input);
    }();
    if (recorded.ok()) return;
    clear_rewind();
    settings.rewind_seconds = 0;
    state_notice(morvek_assets::format("Rewind disabled: {}", recorded.error()));
}

std::optional<std::string> Application::edit_behavior(settings::menu::Item::Kind, int32_t, bool) {
    return std::string("Behaviour profiles are not available in this build");
}

void Application::set_behavior_profiles(const morvek_core::ai::profiles::Settings& profiles) {
    morvek_core::game::Game& game = campaign.game;
    if (!(game.intelligence.behavior_profiles == profiles)) stop_edited_recording();
    settings.behavior_profiles = profiles;
    game.set_behavior_profiles(profiles);
    debug.update(game);
}

}  // namespace morvek_pc::window
