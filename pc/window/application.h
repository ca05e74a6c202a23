// The one application object of a graphical run: the main window, a host of
// modes. It owns the platform's parts, the loop, focus, the notice line, the
// overlay and the settings window's apply path every mode shares, knows which
// mode is active and dispatches keys and frames to it; the main game's play
// is `play::Controller`, every other mode a controller beside its feature. It
// is built in a fixed order from the opened disc and is then driven by the
// window library's event loop as its handler. Members are
// listed in the order they are released; C++ would destroy them in reverse,
// so one teardown routine releases them in this order instead (on exit, on
// a failed construction and in the destructor).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "assets/game/game_assets.h"
#include "assets/result.h"
#include "pc/audio/audio.h"
#include "pc/campaign/campaign.h"
#include "pc/campaign_saves/main_progress.h"
#include "pc/controls/controls.h"
#include "pc/debug/debug.h"
#include "pc/demo/player.h"
#include "pc/diagnostics/environment/save.h"
#include "pc/frontend/frontend.h"
#include "pc/host/jobs.h"
#include "pc/level_editor/mode.h"
#include "pc/morvek2/menu.h"
#include "pc/morvek2/menu/mode.h"
#include "pc/navigation/navigation.h"
#include "pc/performance/performance.h"
#include "pc/randomizer_mode/mode.h"
#include "pc/recording/mode.h"
#include "pc/rewind/exchange.h"
#include "pc/rewind/history.h"
#include "pc/rewind/recording.h"
#include "pc/session/options.h"
#include "pc/settings/library.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings/settings.h"
#include "pc/settings/store.h"
#include "pc/showcase/mode.h"
#include "pc/storage/storage.h"
#include "pc/touch/overlay.h"
#include "pc/trial/mode.h"
#include "pc/video/export.h"
#include "pc/host/mode.h"
#include "pc/window/benchmark_run.h"
#include "pc/window/host.h"
#include "pc/window/diagnostics/recent_inputs.h"
#include "pc/window/morvek2/entry.h"
#include "pc/window/launcher.h"
#include "pc/window/morvek2/native.h"
#include "pc/window/randomizer.h"
#include "pc/window/rewind.h"
#include "pc/window/showcase.h"
#include "pc/window/run.h"
#include "pc/window/studio.h"
#include "pc/window/tile_missions.h"
#include "pc/window/video_export.h"
#include "pc/window/view/view.h"
#include "pc/window/play/controller.h"

namespace morvek_pc::window {

namespace overlay {
struct Outcome;
}

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

// Where every "now" of the application comes from: the steady clock in the
// program, a manual one in tests.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// How long a notice stays over the game, as the settings window's notice
// line keeps one.
inline constexpr std::chrono::seconds kNoticeDuration{5};

inline constexpr std::string_view kBenchmarkDescription =
    "Run fixed camera paths through lights, architecture, vegetation and water.";

class Application final : public platform::Handler, public host::mode::Window {
public:
    using Instant = std::chrono::steady_clock::time_point;

    // Construction in its fixed order; a failing step returns its text with
    // everything built so far released.
    static Result<std::unique_ptr<Application>> create(morvek_assets::game::GameAssets assets,
                                                       session::Options options,
                                                       const std::filesystem::path& disc_path,
                                                       std::optional<std::filesystem::path> record_path,
                                                       std::optional<demo::Player> showcase, Startup startup,
                                                       Clock clock);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The help text of start-up.
    void print_help() const;

    // The window every mode is given.
    void notice(std::string text) override;
    void halt(std::string text) override;
    void reset_frame_clock() override;
    void end_recording() override;
    host::mode::Kind active() const override;

    // The handler.
    void resumed(platform::ActiveEventLoop& loop) override;
    void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                      const platform::WindowEvent& event) override;
    void device_event(platform::ActiveEventLoop& loop, platform::DeviceId device,
                      const platform::DeviceEvent& event) override;
    void about_to_wait(platform::ActiveEventLoop& loop) override;
    void exiting(platform::ActiveEventLoop& loop) override;

    // --- Shell operations the handlers call, by group ---------------------------
    // The fixed step (window/fixed_step): the frame's updates handed to the
    // mode that runs them.
    void advance_simulation(double seconds);
    // Pause, suspension and commands (window/pause).
    bool is_suspended() const;
    void set_paused(bool on);
    void sync_pause() override;
    void sync_audio_pause();
    // Pauses the audio output, music too, unless it is already so paused.
    void hold_audio();
    // Halts play with a diagnostic: "Tick {}: {}. Press F5 to retry."
    void pause_error(std::string text);
    void toggle_menu();
    void release_pointer() override;
    // A menu command or the pause toggle, routed to the editor, menu, front
    // end or game that owns it.
    void command(controls::MenuInput input);
    // View refresh and screenshots (window/view_refresh).
    void update_view() override;
    void save_screenshot();
    // The overlay round trip (window/overlay).
    void update_overlay();
    // What the response is compared with: the flags before the GUI pass.
    struct OverlayFlags {
        bool showcase = false;
        bool settings_open = false;
        bool subwindow_open = false;
        bool randomizer_open = false;
        bool trial_open = false;
        bool frontend_shown = false;
        bool picking = false;  // the showcase's clip picker
    };
    // The preparation before the GUI pass, then the pass's response applied.
    OverlayFlags prepare_overlay();
    // The view's part of the preparation: the appearance library, the
    // choice lists and the artwork line.
    void prepare_choices();
    // The notice the overlay shows this frame (empty for none); a new one
    // is printed on standard output, one shown for `kNoticeDuration` is
    // cleared.
    std::string_view track_notice();
    // One pass of the GUI host with this frame's inputs; nothing without
    // the host.
    overlay::Outcome gui_pass(const OverlayFlags& before);
    void apply_overlay(const OverlayFlags& before, const overlay::Outcome& outcome);
    // Settings application and menu items (window/settings_apply): an edit
    // copies the settings, changes the live value, then `apply_settings`
    // brings everything in line with it.
    void settings_action(std::optional<controls::MenuInput> input);
    // The item's change in `direction` (a step count): its refusal, or a
    // notice for the status line.
    host::mode::Told apply_item(const settings::menu::Item& item, int32_t direction);
    void apply_settings(const settings::Settings& previous);
    // Between frames: the model set built beside put in once done. A
    // failed build reports its error and takes the settings back to those
    // before the change that asked for it.
    void install_built_models();
    // Value resets (window/settings_reset).
    void reset_selected_setting();
    host::mode::Told reset_item(const settings::menu::Item& item);

    // Owned members, in release order.
    std::filesystem::path disc_path;
    morvek_assets::game::GameAssets assets;
    // The main game's play, and the campaign it owns under the name the
    // other modes read.
    play::Controller play{*this};
    campaign::Campaign& campaign = play.campaign;
    storage::Storage storage;
    std::optional<view::View> view;
    controls::Controls controls;
    touch::Overlay touch;
    std::optional<std::string> pause_diagnostic;
    // The error of the progress save that halted play, while it does.
    std::optional<std::string> save_failure;
    std::optional<std::string> exit_error;
    std::optional<audio::Audio> audio;
    recording::Controller recording;
    settings::Settings settings;
    // The settings before the change whose model set is being built.
    std::optional<settings::Settings> before_models;
    std::filesystem::path settings_path;
    settings::store::Store store;  // writes `settings` to settings_path
    settings::menu::Menu menu;
    performance::Performance performance;
    diagnostics::RecentInputs recent_inputs;
    std::optional<::morvek_pc::diagnostics::environment::Save> report_save;
    // The rewind mode, and the application as its session.
    morvek_pc::rewind::Controller rewind;
    RewindSession rewind_session{*this};
    // File work beside the window (rewind export and import); Escape cancels.
    jobs::Runner file_jobs;
    // The benchmark mode, and the application as its session.
    host::benchmark::Controller benchmarks;
    BenchmarkSession benchmarks_session{*this};
    settings::library::Manager presets;
    // The randomizer's setup window, and the application as its session.
    morvek_pc::randomizer::mode::Controller randomizer;
    RandomizerSession randomizer_session{*this};
    // The tile-mission mode, and the application as its session.
    morvek_pc::trial::Controller tiles;
    TileMissionSession tiles_session{*this};
    // Level Studio, and the application as its session.
    level_editor::mode::Controller studio;
    StudioSession studio_session{*this};
    // The second game's launcher, and the application as its session.
    morvek_pc::morvek2::menu::mode::Controller launcher;
    LauncherSession launcher_session{*this};
    // How the launcher's discs are opened: the program's, or a test's.
    morvek2::native::Openers morvek2_openers = morvek2::native::Openers::product();
    // The hosted second game, its state while it runs; `native` names that
    // state for the window's other modes.
    morvek2::native::Hosted hosted{*this};
    std::optional<morvek2::native::Native>& native = hosted.session;
    debug::Debug debug;
    // The showcase, and the application as its session.
    morvek_pc::showcase::Controller showcase;
    ShowcaseSession showcase_session{*this};
    // The offline video export, and the file it writes under the name the
    // overlay and the showcase read.
    VideoExport exporter{*this};
    std::optional<video::Export>& video_export = exporter.file;
    std::optional<frontend::Frontend> frontend;

    // Plain members.
    navigation::Orbit& orbit = play.orbit;
    Instant last_frame{};
    unsigned __int128 step_accumulator = 0;  // nanoseconds × 30
    std::array<double, 2> cursor{};
    float fps = 0;
    float fps_seconds = 0;
    uint32_t fps_frames = 0;
    uint32_t modifiers = 0;
    // A Shift, Control or Alt pressed with nothing pressed since: in menus
    // its pad button counts when it is released so.
    std::optional<controls::bindings::Key> lone_modifier;
    bool paused = false;
    bool halted = false;
    bool focused = true;
    bool screenshot_requested = false;
    bool exit_requested = false;
    // Input reached the GUI or the shell's handlers since the last frame:
    // what it asked may be carried out in the frame's GUI round trip, after
    // the frame's updates, so the frame marks the rewind history again.
    bool outside_input = false;
    // The settings window's notice as the overlay last saw it and when it
    // changed: the overlay shows it for `kNoticeDuration`, the terminal
    // prints it once.
    std::string notice_seen;
    Instant notice_since{};
    // Why a first run took the look it did, until the settings window,
    // where that look is chosen, has shown it.
    std::string renderer_note;

    Clock clock;

private:
    friend class play::Controller;
    friend class VideoExport;

    Application(morvek_assets::game::GameAssets assets, Clock clock);
    // Releases the owned members in declaration order; idempotent.
    void teardown();
    // Ends the loop with a text.
    void end_loop(platform::ActiveEventLoop& loop, std::string text);
    // The parts of window_event.
    void touch_action(touch::SystemButton button);
    void window_kind(platform::ActiveEventLoop& loop, const platform::WindowEvent& event);
    // The window's close: every editor holding work writes it first, and
    // one that cannot asks before the window goes.
    bool may_quit();
    void mouse_input(const platform::event::MouseInput& input);
    void keyboard(const platform::event::KeyboardInput& input);
    void redraw(platform::ActiveEventLoop& loop);
    // The time since the last frame, the frame clock moved on to `now`.
    double frame_seconds(Instant now);
    // The frame-rate counter advanced by a frame of `delta` seconds; true
    // when it took a new rate.
    bool count_frame_rate(double delta);
    bool in_play() const;
    // The orbit observes the debug follow target while it exists, else the
    // player.
    void observe_orbit();
    bool frontend_screen() const;
    bool capturing() const;
    host::mode::Told apply_edit(const settings::overlay::Edit& edit);
    // The edits stage of the round trip.
    void apply_edits(const OverlayFlags& before, const std::vector<settings::overlay::Edit>& edits);
    // The shell's own settings rows, after the generic editor and the debug
    // tools passed on them (window/settings_items).
    host::mode::Told shell_row(const settings::menu::Item& item, int32_t direction);
    Status restore_defaults();
    Status build(session::Options options, const std::filesystem::path& disc_path,
                 std::optional<std::filesystem::path> record_path, std::optional<demo::Player> showcase,
                 Startup startup);

    std::optional<Startup> startup_;  // kept between construction and the first frame
};

// `window::run` with a clock of its own: builds, prints the help, runs the
// loop and finishes the recording.
Status run_with(morvek_assets::game::GameAssets assets, session::Options options,
                const std::filesystem::path& disc_path, std::optional<std::filesystem::path> record_path,
                std::optional<demo::Player> showcase, Startup startup, Clock clock);

}  // namespace morvek_pc::window
