/*
 * Carries out one host step at a time on state the controller borrows: playback, menu, controls,
 * transport, rewind and the failure and pause flags. A frame's time goes through the tick step
 * into the transport, while keys and menu requests become playback actions, loads or rewind
 * commands. Steps that replace the content share a pattern: drop the recorded rewind frames and
 * held input, hand the transport the new state, then restart the window's clock and report the
 * pause change. Refusals mostly end as menu notices; a returned error is left to the caller.
 */
#include "pc/morvek2/native/host/controller.h"

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/format.h"
#include "assets/texture/vram.h"
#include "assets/utf8.h"
#include "pc/morvek2/native/savestate.h"
#include "pc/savestate/container.h"
#include "pc/settings/menu.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

namespace morvek_pc::morvek2::native::host {

using ::morvek_pc::controls::bindings::Key;
using morvek_assets::fail;

// Content without a panel name takes the second form: with name "A", sequence 3 and tick 120 the
// title is "A · sequence 3 · tick 120", while the results panel gives "A · sequence 3 · results".
std::string window_title(std::string_view name, size_t sequence, const campaign::Content& content) {
    // The panels after an area have no clock of their own: a "tick 0" there
    // reads as a restarted area, so they are named instead.
    const std::string_view panel = std::visit(
        [](const auto& c) -> std::string_view {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, campaign::content::Results>) return "results";
            if constexpr (std::is_same_v<C, campaign::content::MissionFailed>) return "mission failed";
            if constexpr (std::is_same_v<C, campaign::content::CampaignComplete>) return "campaign complete";
            return {};
        },
        content.value);
    if (!panel.empty()) return morvek_assets::format("{} \u00b7 sequence {} \u00b7 {}", name, sequence, panel);
    return morvek_assets::format("{} \u00b7 sequence {} \u00b7 tick {}", name, sequence, content.tick());
}

std::string window_title(std::string_view name, const campaign::Playback& playback) {
    return window_title(name, playback.run.sequence, playback.content);
}

// Ctrl matters for F12 alone; every other key gives the same command with or without it, so
// Ctrl+F11 still saves.
std::optional<Command> key_command(Key key, bool control) {
    switch (key) {
        case Key::F1: return Command::ToggleMenu;
        case Key::F2: return Command::FreeCamera;
        case Key::F3: return Command::Pause;
        case Key::F4: return Command::Step;
        case Key::F6: return Command::Leave;
        case Key::F7: return Command::Randomizer;
        case Key::F8: return Command::RetroLook;
        case Key::F9: return Command::Screenshot;
        case Key::F10: return Command::CleanPhoto;
        case Key::F11: return Command::SaveState;
        case Key::F12: return control ? Command::RewindBackward : Command::LoadState;
        case Key::Enter:
        case Key::NumpadEnter: return Command::Enter;
        default: return std::nullopt;
    }
}

settings::Graphics frame_graphics(const settings::Settings& settings) { return preferences::graphics(settings); }

// The multiplier counts for films only: at multiplier 2 and 100 percent gameplay still rumbles,
// but a film does not. A percentage of 0 stops rumble in both.
bool rumble_allowed(bool running, bool film, const transport::Options& options, const settings::Settings& settings) {
    if (!running || !settings.frontend.rumble || options.percentage == 0) return false;
    return !film || (!options.fast_forward && options.multiplier == 1);
}

// This mirrors the rumble rule for sound: at multiplier 2 a film is muted and gameplay is heard.
// Focus plays no part here, unlike in the rumble flag that advance() computes.
bool presentation_muted(bool paused, bool reviewing, const transport::Options& options, bool film) {
    return paused || reviewing || options.percentage == 0 || (film && (options.fast_forward || options.multiplier != 1));
}

// No value means that nothing may drive the motors, which differs from a session asking for still
// ones; advance() passes either on to the controls.
std::optional<::morvek_pc::controls::rumble::MotorState> motors(const campaign::Content& content, bool cinematic) {
    const auto* gameplay = std::get_if<campaign::content::Gameplay>(&content.value);
    if (!gameplay || cinematic) return std::nullopt;
    return transport::motors(gameplay->session.feedback);
}

// --- The frame's ticks ----------------------------------------------------------------------

transport::Host Controller::tick_host(bool rumble) {
    transport::Host reach;
    presentation::ContentDrawing* drawing = window_.current_drawing();
    // While menu.changed is set the drawing no longer matches the actors, so the transport gets
    // none until it has been rebuilt.
    reach.drawing = drawing && !p_.menu.changed ? drawing : nullptr;
    reach.controls = &p_.controls;
    reach.vibration = &p_.settings.vibration;
    reach.rumble_allowed = rumble;
    reach.rewind = &p_.rewind;
    reach.settings = &p_.settings;
    reach.menu = &p_.menu;
    // The closure holds the window's address and not this controller, so it outlives the
    // controller but not the window.
    reach.clock = [window = &window_] { return window->now(); };
    return reach;
}

// Order matters: graphics and options are fixed first, then the film state and the flags derived
// from it, then the ticks. Rumble and mute therefore describe the frame as it began, not content
// that a tick may have reached.
Result<Ticked> Controller::advance(const Tick& tick) {
    Ticked out;
    out.graphics = frame_graphics(p_.settings);
    MORVEK_TRY(p_.playback.content.interpolate(out.graphics.interpolation));
    transport::Options options;
    // The cutscene speed is filled in for gameplay too; the rumble and mute rules look at it only
    // when the frame counts as a film.
    options.multiplier = p_.settings.cutscene_speed;
    options.percentage = p_.menu.tools.speed();
    options.fast_forward = p_.controls.held(Key::Backspace) || p_.menu.fast_forward;
    options.paused = tick.halted;
    out.options = options;
    out.word = options.pack();
    transport::Campaign steppable{p_.playback, out.graphics};
    out.film = is_film(p_.playback.content.kind()) || steppable.cinematic();
    out.rumble = rumble_allowed(tick.focused && !tick.halted, out.film, options, p_.settings);
    out.muted = presentation_muted(p_.paused, p_.rewind.reviewing, options, out.film);
    // In review no update runs, so `ran` and `pads` keep their initial values and the pad is not
    // read.
    if (p_.rewind.reviewing) {
        p_.transport.preview(steppable, window_.output());
    } else {
        transport::Host reach = tick_host(out.rumble);
        // The callback captures locals by reference and must not be kept after this call. The
        // transport may call it several times in a frame; the words are combined with OR, so a
        // button seen in just one update, say 0x0001 then 0x0000, still shows in `pads` as 0x0001.
        reach.pad = [this, &tick, &out] {
            const uint16_t pad = p_.menu.tools.input(p_.playback.content, p_.controls, p_.settings, tick.input);
            out.pads = uint16_t(out.pads | pad);
            return pad;
        };
        out.ran = MORVEK_TRY(p_.transport.advance(steppable, tick.elapsed, out.word, window_.output(), reach));
    }
    // A pending hold silences the motors even where rumble is allowed, except when its death scene
    // still plays live. The cinematic state is asked again here because the ticks may have changed
    // it.
    const bool hold = p_.playback.hold.pending.has_value();
    const bool live_hold = hold && p_.playback.hold.live_death_scene;
    p_.controls.native_feedback(motors(p_.playback.content, steppable.cinematic()), out.rumble && (!hold || live_hold),
                                p_.settings.vibration);
    return out;
}

// This only stores the action, replacing one that already waits; the content does not change here.
// Until the action is gone save_state() refuses to save.
bool Controller::enter() {
    std::optional<campaign::Action> action = campaign::panels::continue_action(p_.playback);
    if (!action) return false;
    p_.playback.action = std::move(action);
    return true;
}

// --- The pass's requests ---------------------------------------------------------------------

Status Controller::drawing_requests(preferences::Action& action, const Requests& requests) {
    preferences::Host& host = requests.host;
    const settings::Graphics graphics = frame_graphics(p_.settings);
    // Both the drawing and its renderer are needed; without either one the requests in this block
    // are skipped, while the audio preview below still runs.
    if (presentation::ContentDrawing* drawing = requests.drawing; drawing && requests.renderer) {
        if (action.spawn) p_.menu.apply_spawn(host, *action.spawn, host.gallery);
        if (action.reload_artwork) {
            // A failed rebuild is only a notice and the remaining requests go on, whereas an error
            // of the presentation audio further down ends the step.
            const Status rebuilt = drawing->replace(p_.playback.content, morvek_assets::texture::Vram{}, graphics,
                                                    *requests.renderer, true);
            p_.menu.notice(rebuilt.ok() ? std::string(kArtworkReloaded) : rebuilt.error());
        }
        if (action.clear_blood) drawing->clear_blood();
        if (action.weather) drawing->seek_weather(*action.weather, graphics);
        if (action.clear_weather) drawing->clear_weather(true);
        if (action.clear_footprints) drawing->clear_weather(false);
        p_.menu.apply_tools(host, requests.width, requests.height);
    }
    p_.menu.preview_audio(host, window_.output());
    if (requests.drawing)
        MORVEK_TRY(requests.drawing->presentation_audio(p_.playback.content, graphics, requests.muted, window_.output()));
    return {};
}

void Controller::campaign_requests(preferences::Action& action, preferences::Host& host) {
    if (action.mission_selection) {
        // The change of screen is only queued here; closing the menu and lifting the pause lets
        // play run on to it.
        p_.playback.action = campaign::action::ToMissionSelection{};
        p_.menu.settings.open = false;
        p_.paused = false;
        window_.pause_changed();
    }
    if (action.campaign) {
        // A refused selection leaves the failure, rewind frames, controls and pause as they were.
        // On success the old campaign's recordings and held keys must go, or they would reach into
        // the new one.
        if (const Status selected = p_.menu.select_campaign(host, *action.campaign); selected.ok()) {
            p_.failure.reset();
            p_.rewind.clear(p_.playback);
            p_.controls.clear();
            const settings::Graphics graphics = frame_graphics(p_.settings);
            transport::Campaign steppable{p_.playback, graphics};
            p_.transport.restored(steppable, window_.output());
            p_.paused = false;
            window_.restart_clock();
        } else {
            p_.menu.notice(selected.error());
        }
        window_.pause_changed();
    }
    // Input, gathered time and clock are reset even after a refusal, but the failure, the rewind
    // frames and the pause change only on success.
    if (action.randomizer) {
        if (const Status acted = p_.menu.randomizer_action(host, *action.randomizer); acted.ok()) {
            p_.failure.reset();
            p_.rewind.clear(p_.playback);
            p_.paused = false;
        } else {
            p_.menu.notice(acted.error());
        }
        p_.controls.clear();
        p_.transport.accumulator = 0;
        window_.restart_clock();
        window_.pause_changed();
    }
    if (action.export_unarmed) {
        p_.menu.export_unarmed(host, startup::native_dialogs());
        // The export goes through native dialogs that can stay open for long; dropping the
        // gathered time and restarting the clock keeps that wait from being played as ticks.
        p_.transport.accumulator = 0;
        window_.restart_clock();
    }
}

void Controller::toggle_randomizer(preferences::Host& host, const std::optional<std::filesystem::path>& dravel_disc) {
    // A refusal returns before input or timing is touched, so play continues exactly where it was.
    if (const Status toggled = p_.menu.toggle_randomizer(host, dravel_disc); !toggled.ok()) {
        p_.menu.notice(toggled.error());
        return;
    }
    p_.controls.clear();
    p_.controls.editor.capture.reset();
    p_.controls.clear();
    p_.transport.accumulator = 0;
    window_.restart_clock();
    window_.pause_changed();
}

void Controller::tool_key(Command command) {
    if (p_.menu.open()) return;
    using Kind = settings::menu::Item::Kind;
    // Any command other than FreeCamera selects the clean photo view, so callers must pass only
    // FreeCamera or CleanPhoto.
    const settings::menu::Item item(command == Command::FreeCamera ? Kind::FreeCamera : Kind::CleanPhotoView);
    if (const Status changed = p_.menu.tools.change(item, 1); !changed.ok()) p_.menu.notice(changed.error());
    p_.controls.clear();
}

// --- Save states ------------------------------------------------------------------------------

void Controller::state(bool save) {
    // The clock restarts whether the work succeeded or not, since capturing or reading a state
    // takes time in both cases; load_state() relies on this and does not restart it itself.
    const Status result = save ? save_state() : load_state();
    window_.restart_clock();
    p_.menu.state_result(save, result);
}

Status Controller::save_state() {
    const std::filesystem::path file = MORVEK_TRY(savestate::path(p_.menu.tools.debug.savestate_slot));
    if (!window_.view_renderer()) return fail(kNoWindowStates);
    // A scene change under way, a failed step, a drawing of other content
    // or actors the tools placed would save a scene the game never reached.
    const presentation::ContentDrawing* drawing = window_.current_drawing();
    if (p_.playback.action || p_.failure || !drawing || p_.menu.changed) return fail(kWaitForScene);
    // The whole state is captured in memory before the slot's file is written, so a failed capture
    // leaves an earlier save in that slot untouched.
    const std::vector<uint8_t> bytes = MORVEK_TRY(savestate::capture(p_.playback, *drawing, p_.settings, p_.menu.tools));
    MORVEK_TRY(storage::atomic_write(file, bytes));
    p_.transport.accumulator = 0;
    return {};
}

// The path, renderer and file are checked before anything is restored, so a failure up to that
// point leaves play as it was. After a restore the drawing is handed over first, then menu, input
// and transport follow the loaded content.
Status Controller::load_state() {
    const std::filesystem::path file = MORVEK_TRY(savestate::path(p_.menu.tools.debug.savestate_slot));
    renderer::Renderer* renderer = window_.view_renderer();
    if (!renderer) return fail(kNoWindowStates);
    const std::vector<uint8_t> bytes = MORVEK_TRY(::morvek_pc::savestate::read(file));
    savestate::Outcome<presentation::ContentDrawing> restored =
        savestate::restore(p_.playback, bytes, p_.settings, p_.menu.tools, *renderer);
    if (!restored.ok()) {
        // rebuild() separates a failure that reached the drawing's content from one that did not;
        // only the former makes the next frame build the drawing anew.
        if (restored.rebuild()) window_.drawing_outdated();
        return ::morvek_pc::savestate::of_file(file, fail(restored.error()));
    }
    window_.drawing_restored(std::move(restored.value()));
    p_.menu.loaded_state(p_.controls, p_.presets);
    p_.controls.clear();
    p_.controls.stop_rumble();
    const settings::Graphics graphics = frame_graphics(p_.settings);
    transport::Campaign steppable{p_.playback, graphics};
    p_.transport.restored(steppable, window_.output());
    // Recorded frames, a waiting scene change and a failure all belong to the state just replaced.
    // A leftover action would carry the loaded scene away at once.
    p_.rewind.clear(p_.playback);
    p_.playback.action.reset();
    p_.failure.reset();
    // A loaded slot starts paused, unlike a selected campaign; the flag must be set before the
    // window is told, so that it sees the new value.
    p_.paused = true;
    window_.pause_changed();
    return {};
}

// --- Rewind -----------------------------------------------------------------------------------

void Controller::rewind_command(const rewind::Action& command) {
    // An export carries the window's report.
    std::optional<std::string> report;
    // The report is built and checked as UTF-8 before play is paused, so a bad report costs a
    // notice and changes nothing else.
    if (std::holds_alternative<rewind::Export>(command)) {
        Result<std::string> built = window_.report();
        if (!built.ok()) {
            p_.menu.notice(built.error());
            return;
        }
        if (const std::optional<morvek_assets::utf8::Fault> fault = morvek_assets::utf8::validate(built.value())) {
            p_.menu.notice(fault->description());
            return;
        }
        report = std::move(built).value();
    }
    // Marking a range leaves play running.
    if (!std::holds_alternative<rewind::Select>(command)) {
        p_.paused = true;
        p_.controls.clear();
        p_.controls.stop_rumble();
        window_.pause_changed();
    }
    // The missing-window failure is the default and stands when there is no renderer. Its false
    // flag means that no drawing has to be rebuilt.
    savestate::Outcome<std::optional<std::string>> result = savestate::Failure{kNoWindowRewind, false};
    renderer::Renderer* renderer = window_.view_renderer();
    presentation::ContentDrawing* slot = window_.drawing_slot();
    if (renderer && !slot) {
        result = savestate::Failure{kNoSceneRewind, false};
    } else if (renderer) {
        rewind::Context context{p_.playback, *slot, p_.settings, p_.menu, startup::native_dialogs(), renderer,
                                &window_.file_jobs()};
        result = p_.rewind.apply(command, context, report);
        if (result.ok()) {
            // Play was paused above, so a Resume that fails stays paused. The menu closes for the
            // four commands that show the scene; the others leave it as it is.
            const bool resume = std::holds_alternative<rewind::Resume>(command);
            if (resume) p_.paused = false;
            if (resume || std::holds_alternative<rewind::PlayBackward>(command) ||
                std::holds_alternative<rewind::PlayForward>(command) || std::holds_alternative<rewind::Import>(command))
                p_.menu.settings.open = false;
        }
    }
    rewind_result(result);
    window_.restart_clock();
    window_.pause_changed();
}

// Shared by direct commands and finished file jobs, so it handles every outcome itself: adopt the
// frame or give up the drawing, show the notice, then bring the menu and the transport in line
// with the review state.
void Controller::rewind_result(const savestate::Outcome<std::optional<std::string>>& result) {
    if (result.ok()) {
        // A frame of another content was restored.
        if (!window_.current_drawing()) {
            // Passing no drawing tells the window that its slot was already changed in place and
            // only has to be accepted as current.
            window_.drawing_restored(std::nullopt);
            // Loading the menu's state may change whether it is open, so the value
            // rewind_command() settled on is kept and put back.
            const bool open = p_.menu.settings.open;
            p_.menu.loaded_state(p_.controls, p_.presets);
            p_.menu.settings.open = open;
            p_.controls.clear();
            p_.controls.stop_rumble();
            p_.failure.reset();
        }
        if (result.value()) p_.menu.notice(*result.value());
    } else {
        if (result.rebuild()) window_.drawing_outdated();
        // The play-back stays on the frame it reached.
        p_.rewind.playing = false;
        p_.menu.notice(result.error());
    }
    // The sync runs after success and failure alike, and after `playing` was cleared, so the menu
    // shows the state that really remains.
    p_.rewind.sync(p_.menu);
    // Review plays silent; leaving it starts the audio again.
    if (p_.rewind.reviewing) {
        const settings::Graphics graphics = frame_graphics(p_.settings);
        transport::Campaign steppable{p_.playback, graphics};
        p_.transport.preview(steppable, window_.output());
    }
    window_.pause_changed();
}

void Controller::take_files() {
    jobs::Runner& jobs = window_.file_jobs();
    jobs.poll();
    if (jobs.busy()) {
        // Other file work can keep the runner busy as well; the progress line appears only while a
        // rewind job waits for its answer.
        if (p_.rewind.files) p_.menu.notice(jobs.line() + jobs::kCancelHint);
        return;
    }
    if (!p_.rewind.files_answered()) return;
    renderer::Renderer* renderer = window_.view_renderer();
    presentation::ContentDrawing* slot = window_.drawing_slot();
    // An imported recording waits for the drawing it restores into.
    if (p_.rewind.files->imported && (!renderer || !slot)) return;
    // An import has already returned above when the slot is missing, so the answer here is an
    // export's and `exported` is set. The exchange empties the field first, which makes the notice
    // appear once.
    if (!slot) {
        // An export's notice needs no drawing.
        const std::shared_ptr<rewind::FileAnswer> answer = std::exchange(p_.rewind.files, nullptr);
        const Result<std::string>& exported = *answer->exported;
        p_.menu.notice(exported.ok() ? exported.value() : exported.error());
        return;
    }
    rewind::Context context{p_.playback, *slot, p_.settings, p_.menu, startup::native_dialogs(), renderer,
                            &jobs};
    // An empty optional means there is no result to show, and then neither the drawing nor the
    // clock is touched.
    if (std::optional<savestate::Outcome<std::optional<std::string>>> answered = p_.rewind.take_files(context)) {
        rewind_result(*answered);
        window_.restart_clock();
    }
}

// The job is not waited for: take_files() keeps polling and collects its answer later. The return
// value lets the caller give Escape another meaning when nothing ran.
bool Controller::cancel_file_job() {
    jobs::Runner& jobs = window_.file_jobs();
    if (!jobs.busy()) return false;
    jobs.cancel();
    return true;
}

// --- A failed step ------------------------------------------------------------------------------

bool title_after_failure(const campaign::Playback& playback) {
    // The origin is tested first, so a campaign entered at a sequence never reads the title from
    // the disc.
    return playback.origin != campaign::Origin::Sequence && title::Title::load(playback.disc).ok();
}

void Controller::failed(const std::string& message) {
    // The way out is decided once, so that its line says what Enter does.
    if (!p_.failure) {
        p_.failure = message;
        p_.failure_to_title = title_after_failure(p_.playback);
    }
    p_.paused = true;
    p_.playback.content.clear_feedback();
    p_.controls.stop_rumble();
    window_.pause_changed();
}

bool Controller::failure_to_title() const { return p_.failure_to_title; }

Status Controller::leave_failure() {
    // If the title cannot be shown the function returns here with the failure and the pause still
    // standing. The failure may be cleared only once there is new content to play.
    MORVEK_TRY(p_.playback.show_title());
    p_.failure.reset();
    p_.paused = false;
    p_.rewind.clear(p_.playback);
    p_.controls.clear();
    const settings::Graphics graphics = frame_graphics(p_.settings);
    transport::Campaign steppable{p_.playback, graphics};
    p_.transport.restored(steppable, window_.output());
    window_.restart_clock();
    window_.pause_changed();
    return {};
}

}  // namespace morvek_pc::morvek2::native::host
