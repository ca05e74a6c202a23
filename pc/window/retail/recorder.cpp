/*
 * Replays a recorded campaign and writes the chosen range of its 60 fps frames to a video. run
 * hands the Recorder to an event loop, where resumed opens the view and the export, and
 * about_to_wait then calls pass. Each pass turns the frame counter into a time in fields and
 * brings the campaign up to that time before it draws. The frame counter and mission index only
 * move forward, so frames ahead of the start are simulated without being drawn. The first failure
 * is kept in error and ends the loop.
 */
#include "pc/window/retail/recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "assets/format.h"
#include "core/drawing.h"
#include "core/game/game.h"
#include "core/progress/progress.h"
#include "pc/frontend/showcase.h"
#include "pc/settings/presets.h"
#include "pc/settings/store.h"
#include "pc/startup/select.h"
#include "pc/storage/storage.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/window/overlay.h"

namespace morvek_pc::window::retail {

namespace fs = std::filesystem;
namespace tape = morvek_pc::retail::tape;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::game::Game;

namespace {

constexpr uint16_t kShowcasePreset = 10;
constexpr double kFrontendStep = 16'666'667e-9;  // 1/60 s in whole nanoseconds
// The game never runs a closing tail longer than its one-byte counter.
constexpr int kMostTailUpdates = 256;

bool frontend_screen(const campaign::Screen& screen) {
    return std::holds_alternative<campaign::screen::Frontend>(screen) ||
           std::holds_alternative<campaign::screen::Results>(screen);
}

// The caption language of the launch options as a scene's code.
std::string language_code(const session::Options& options) {
    using morvek_assets::script::Language;
    if (!options.language) return std::string(frontend::showcase::english);
    switch (*options.language) {
        case Language::French: return "fr";
        case Language::Italian: return "it";
        case Language::Japanese: return "ja";
        default: return std::string(frontend::showcase::english);
    }
}

}  // namespace

// Rounds up, so the result is the first frame whose field_at has reached the field. Field 1 gives
// (125829120 + 125703416) / 125703417 = 2: frame 1 shows field 0.999, just short of it, and frame
// 2 shows 1.998.
uint64_t frame_of_field(uint64_t field) {
    // Fields are 32-bit, so the product fits in 64 bits.
    return (field * kFrameUnits + kFieldUnits - 1) / kFieldUnits;
}

double field_at(uint64_t frame) { return double(frame) * double(kFieldUnits) / double(kFrameUnits); }

uint64_t total_frames(const tape::Tape& tape) { return frame_of_field(tape.length); }

fs::path settings_path(const fs::path& video) {
    fs::path out = video;
    out.replace_extension("settings.json");
    return out;
}

Result<settings::Settings> recording_settings() {
    if (std::getenv("MORVEK_SETTINGS") == nullptr) {
        settings::Settings s;
        s.graphics = settings::presets::preset(kShowcasePreset);
        s.graphics.weather.mode = settings::weather::WeatherMode::Original;
        s.graphics.asset_pack = true;
        s.sharp_text = true;
        return s;
    }
    auto store = MORVEK_TRY(settings::store::Store::make());
    return store.load();
}

// --- Set-up ------------------------------------------------------------------------

Result<std::unique_ptr<Recorder>> Recorder::create(const morvek_assets::game::GameAssets& assets,
                                                   const fs::path& disc_path, tape::Tape tape, const fs::path& video,
                                                   uint64_t start, std::optional<uint64_t> end) {
    // An outside tape may be empty or hold a mission without updates: the
    // replay indexes both.
    MORVEK_TRY(tape.validate());
    const uint64_t total = total_frames(tape);
    const uint64_t last = end.value_or(total);
    // The range is half open and may not be empty, so a tape of length 0 is refused as well.
    if (!(start < last && last <= total)) return fail("Invalid video frame range");
    settings::Settings chosen = MORVEK_TRY(recording_settings());
    const session::Options options = MORVEK_TRY(tape.missions.front().initial.options(1));
    campaign::Campaign made = MORVEK_TRY(campaign::Campaign::create(options, assets, std::nullopt));
    // The front end and the debug tools are built from the campaign before it is moved into the
    // recorder.
    frontend::Frontend title = MORVEK_TRY(frontend::Frontend::create(assets, disc_path, made, chosen.frontend));
    debug::Debug tools = MORVEK_TRY(debug::Debug::create(made.game));
    std::unique_ptr<Recorder> r(new Recorder(std::move(made), std::move(tools)));
    r->frontend.emplace(std::move(title));
    r->assets = &assets;
    r->settings = std::move(chosen);
    r->tape = std::move(tape);
    r->output = video;
    r->start_frame = start;
    r->end_frame = last;
    // The title page is shown until the first mission.
    r->campaign.screen = campaign::screen::Frontend{};
    return r;
}

Status Recorder::menu(uint64_t mission_number) {
    // Staging the page already staged does nothing. start_mission and show_results clear the mark,
    // so a page can be staged afresh after them.
    if (menu_staged == mission_number) return {};
    menu_staged = mission_number;
    frontend::showcase::Scene scene;
    scene.page = mission_number != 0 ? frontend::showcase::Menu::Missions : frontend::showcase::Menu::Title;
    scene.language_code = language_code(campaign.options);
    return frontend->stage_showcase(scene, *assets, campaign);
}

uint64_t Recorder::mission_number() const { return campaign.options.mission; }

void Recorder::stop(platform::ActiveEventLoop& loop, std::string text) {
    // The first text is kept, so an error while closing can't hide the cause.
    if (!error) error = std::move(text);
    loop.exit();
}

// --- Handlers ----------------------------------------------------------------------

Status Recorder::open(platform::ActiveEventLoop& loop) {
    // The view is built in a local and stored last: if a step fails, the member stays empty and
    // about_to_wait does nothing.
    view::View made = MORVEK_TRY(view::View::create(loop, *assets, campaign.game, settings));
    if (made.window()) made.window()->set_title(kTitle);
    MORVEK_TRY(made.resize(size[0], size[1]));
    std::vector<video::Chapter> chapters;
    chapters.push_back({0, start_frame == 0 ? "Boot and mission selection" : "Campaign replay"});
    for (size_t i = 0; i < tape.missions.size(); ++i) {
        const uint64_t at = frame_of_field(tape.missions[i].updates.front().field);
        // A mission at or before the start falls under the chapter at 0. With a start of 600, a
        // mission first updated at frame 1001 gets its chapter at 401.
        if (at > start_frame && at < end_frame) chapters.push_back({at - start_frame, format("Mission {}", i + 1)});
    }
    const video::Chapters timeline =
        MORVEK_TRY(video::Chapters::timeline(kProgramme, chapters, end_frame - start_frame));
    video_export.emplace(MORVEK_TRY(
        video::Export::timeline(made.renderer, output, timeline, size[0], size[1], made.config.format)));
    std::string text;
    try {
        // dump throws on text that is not valid UTF-8, and the caller expects a Status.
        text = made.recording_settings().dump(2) + "\n";
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    MORVEK_TRY(storage::atomic_write(settings_path(output), morvek_assets::ByteSpan(
                                                                reinterpret_cast<const uint8_t*>(text.data()),
                                                                text.size())));
    view.emplace(std::move(made));
    return menu(0);
}

void Recorder::resumed(platform::ActiveEventLoop& loop) {
    // A repeated resume must not open a second view and export over the first.
    if (view || error) return;
    loop.set_control_flow(platform::ControlFlow::Poll);
    if (const Status opened = open(loop); !opened.ok()) stop(loop, opened.error());
}

void Recorder::window_event(platform::ActiveEventLoop& loop, platform::WindowId, const platform::WindowEvent& event) {
    // Closing early is stored as an error, so run does not report a partial video as done.
    if (std::holds_alternative<platform::event::CloseRequested>(event.kind))
        stop(loop, "Campaign recording cancelled");
}

void Recorder::about_to_wait(platform::ActiveEventLoop& loop) {
    if (!view || !video_export || error) return;
    // Only frames ahead of the start let this loop go on; a drawn frame ends the wake-up. With a
    // start of 300, three wake-ups run 120, 120 and 60 passes, and drawing begins in the fourth.
    for (int n = 0; n < kPassesPerWake; ++n) {
        const Result<bool> more = pass(loop);
        if (!more.ok()) {
            stop(loop, more.error());
            return;
        }
        if (!*more) return;
    }
}

void Recorder::exiting(platform::ActiveEventLoop&) {
    // The export was made from the view's renderer, so it is dropped before the view.
    video_export.reset();
    if (view) {
        if (const Status idle = view->finish(); !idle.ok() && !error) error = "Device::poll";
        view.reset();
    }
}

// --- The replay --------------------------------------------------------------------

Status Recorder::run_tail() {
    Game& game = campaign.game;
    for (int n = 0; game.cinematic.tail != 0 && n < kMostTailUpdates; ++n)
        if (MORVEK_TRY(game.begin_update(0, morvek_core::drawing::Step::Normal, false)))
            MORVEK_TRY(game.finish_recorded_update(true));
    return {};
}

Status Recorder::start_mission() {
    const tape::Mission& m = tape.missions[mission];
    // The game is loaded first because the options need its stage number. Debug and the view then
    // read campaign.game, so the new game must be in place before them.
    Game game = MORVEK_TRY(m.initial.load(*assets));
    const uint64_t number = game.assets.stage.mission;
    campaign.options = MORVEK_TRY(m.initial.options(number));
    campaign.game = std::move(game);
    debug = MORVEK_TRY(debug::Debug::create(campaign.game));
    MORVEK_TRY(view->reload(campaign.game, settings));
    // Equal fields make draw use a cadence of 1 until an update is applied. The screen is left
    // alone here: the first update switches it to Playing.
    previous_field = current_field = m.entry_field;
    mission_active = true;
    results_shown = false;
    updates_done = 0;
    menu_staged.reset();
    startup::print_line(stderr, format("Rendering mission {} at source field {}", number, m.entry_field));
    return {};
}

Status Recorder::apply_updates(double t) {
    const tape::Mission& m = tape.missions[mission];
    Game& game = campaign.game;
    // Catches up with the updates due by t, so one video frame may apply none, one or several.
    while (updates_done < m.updates.size() && t >= double(m.updates[updates_done].field)) {
        const tape::Update& u = m.updates[updates_done];
        campaign.screen = campaign::screen::Playing{};
        // run_tail plays the closing tail without taking tape entries, so it has to come before
        // the recorded update begins.
        MORVEK_TRY(run_tail());
        if (u.skip > 2) return fail("Invalid recorded draw cadence");
        const auto step = static_cast<morvek_core::drawing::Step>(u.skip);
        if (!MORVEK_TRY(game.begin_update(u.input, step, false))) return fail("Recorded update stopped early");
        // The tape's values are compared after begin_update and before the update is finished. A
        // mismatch stops the export, since later updates would build on a wrong state.
        if (uint32_t(game.clock) != u.clock || game.random.seed != u.seed)
            return fail(format("Replay diverged at field {}: clock {}/{}, RNG {:08x}/{:08x}", u.field, game.clock,
                               u.clock, game.random.seed, u.seed));
        MORVEK_TRY(game.finish_recorded_update(u.swap));
        (void)debug.update(game);
        view->history.record(visuals::interpolation::Snapshot::create(game));
        view->cosmetic_tick(game, settings, debug);
        previous_field = current_field;
        current_field = u.field;
        ++updates_done;
    }
    return {};
}

Status Recorder::show_results() {
    const tape::Mission& m = tape.missions[mission];
    if (updates_done < m.updates.size()) return fail("Results precede final update");
    Game& game = campaign.game;
    MORVEK_TRY(run_tail());
    // One more update on an empty pad, which is not on the tape; after it the outcome has to be
    // Complete.
    if (MORVEK_TRY(game.begin_update(0, morvek_core::drawing::Step::Normal, false)))
        MORVEK_TRY(game.finish_recorded_update(true));
    if (game.events.outcome != morvek_core::game::events::Outcome::Complete)
        return fail("Mission did not complete during export");
    morvek_core::progress::Completion done;
    done.stage = game.assets.stage;
    done.character = uint8_t(campaign.options.character);
    // Layouts above 255 are stored as 255, where a plain cast would wrap 256 to 0.
    done.layout = uint8_t(std::min<uint32_t>(game.assets.layout, 0xFF));
    done.result = game.record();  // the clock capped at one hour less one second
    const auto& carried = game.player_actor().inventory;
    // The size of carried sets the count, so the inventory must hold at least that many entries.
    std::copy_n(carried.begin(), done.carried.size(), done.carried.begin());
    done.language = campaign.options.language.value_or(morvek_assets::script::Language::English);
    campaign::Report report = MORVEK_TRY(campaign.progress.complete(done, game.random));
    campaign.screen = campaign::screen::Results{std::move(report)};
    frontend->recorded_results();
    results_shown = true;
    menu_staged.reset();
    return {};
}

Status Recorder::next_mission() {
    // pass calls this only when another mission follows, so the index stays in range. Mission
    // numbers are one more than the index: index 2 asks for mission 3.
    ++mission;
    mission_active = false;
    results_shown = false;
    campaign.options = MORVEK_TRY(tape.missions[mission].initial.options(mission + 1));
    return menu(mission + 1);
}

Result<bool> Recorder::pass(platform::ActiveEventLoop& loop) {
    const double t = field_at(frame);
    // The steps below can fall on the same frame, and their order matters: each tests the state
    // left by those before it. m stays on the mission the pass began with, even after
    // next_mission.
    const tape::Mission* m = &tape.missions[mission];
    if (!mission_active && t >= double(m->entry_field)) MORVEK_TRY(start_mission());
    if (mission_active && !results_shown) MORVEK_TRY(apply_updates(t));
    if (mission_active && !results_shown && m->result_field && t >= double(*m->result_field))
        MORVEK_TRY(show_results());
    if (results_shown && m->result_end && t >= double(*m->result_end) && mission + 1 < tape.missions.size())
        MORVEK_TRY(next_mission());
    if (frame < start_frame) {
        ++frame;
        return frame < start_frame;
    }
    MORVEK_TRY(draw(t));
    ++frame;
    // end_frame is exclusive: a range of 0 to 600 writes frames 0 to 599. Emptying video_export
    // also keeps about_to_wait from running another pass.
    if (frame >= end_frame) {
        video::Export finishing = std::move(*video_export);
        video_export.reset();
        MORVEK_TRY(std::move(finishing).finish());
        loop.exit();
    }
    return false;
}

Status Recorder::draw(double t) {
    // The gap between the last two updates, held to 1 to 4 fields, is the time the blend is spread
    // over. With updates at fields 10 and 12 it is 2, so t = 13 gives a blend of 0.5. The
    // comparison keeps the unsigned subtraction from wrapping and the divisor from being 0.
    const double cadence =
        current_field > previous_field ? double(std::min<uint32_t>(current_field - previous_field, 4)) : 1.0;
    const bool on_frontend = frontend_screen(campaign.screen);
    // The title page, staged as 0, stands still. An empty menu_staged also differs from 0, so the
    // results screen advances, by a fixed step however long the drawing takes.
    if (on_frontend && menu_staged != uint64_t{0}) {
        MORVEK_TRY(frontend->advance(kFrontendStep, false, campaign, *assets));
        frontend->events.clear();
    }
    if (!on_frontend) {
        const auto blend = float(std::clamp((t - double(current_field)) / cadence, 0.0, 1.0));
        view->update(campaign, settings, debug, std::nullopt, false, false, 60.0f, blend, true);
    }
    view->front_end_shown = on_frontend;
    if (view->overlay && view->window()) {
        overlay::Extras extras;
        // Seconds from the start of the tape, while write_frame counts from the start of the
        // video: with a start of 600, frame 630 shows 10.5 s and is written as frame 30.
        extras.export_time = double(frame) / 60.0;
        extras.labels = view->labels;
        extras.text = view->texts;
        extras.performance = &performance;
        if (on_frontend) extras.frontend = overlay::Extras::Frontend{&*frontend, &campaign};
        const overlay::Record record{&settings, &debug, false, view->lights.size()};
        (void)overlay::update(*view->overlay, view->window()->sdl(), view->renderer, settings_state, record, std::move(extras));
    }
    MORVEK_TRY(view->render(video_export->view, campaign.game, campaign.screen, debug));
    return video_export->write_frame(view->renderer, frame - start_frame,
                                     format("Mission {} \u00b7 field {:.1f}", mission_number(), t));
}

// --- The run -----------------------------------------------------------------------

Status run(Recorder& recorder) {
    auto loop = MORVEK_TRY(platform::EventLoop::create());
    // The handlers return nothing, so their failures wait in recorder.error until the loop ends. A
    // failed loop returns before that is read.
    MORVEK_TRY(loop.run(recorder));
    if (recorder.error) return fail(*recorder.error);
    return {};
}

Status record(const morvek_assets::game::GameAssets& assets, const fs::path& disc_path, const tape::Tape& tape,
              const fs::path& video, uint64_t start, std::optional<uint64_t> end) {
    auto recorder = MORVEK_TRY(Recorder::create(assets, disc_path, tape, video, start, end));
    return run(*recorder);
}

}  // namespace morvek_pc::window::retail
