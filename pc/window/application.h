// The one application object of a graphical run. It owns everything a play
// session needs, is built in a fixed order from the opened disc and is then
// driven by the window library's event loop as its handler. Members are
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
#include "pc/window/view/view.h"

namespace morvek_pc::window {

namespace overlay {
struct Outcome;
}
namespace savestate {
template <class Held>
struct BasicState;
struct State;
using LiveState = BasicState<std::reference_wrapper<const morvek_core::game::Game>>;
}  // namespace savestate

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
    // The fixed step (window/fixed_step).
    void advance_simulation(double seconds);
    // One update with `pad`; false stops the frame's updates.
    bool game_tick(uint16_t pad);
    // An update's sounds, music events, ambience and thunder played on the
    // offline export's own mixer.
    Status mirror_export_sound(morvek_assets::Result<std::vector<morvek_core::audio::SourcedSound>> sounds,
                               const morvek_audio::ambience::Levels& ambience,
                               const std::optional<morvek_audio::thunder::ThunderCue>& thunder);
    bool simulating() const;
    // The pad mask of the coming update, with the player's walking,
    // bandage and sheathe latches and the game's navigation input.
    uint16_t update_pad();
    // The progress auto-save: the campaign's pending checkpoint stored.
    void save();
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
    // The launcher's second-game row first, then the campaign.
    void action(campaign::Command code);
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
    // Front-end glue (window/frontend).
    void frontend_events();
    void frontend_action(campaign::Command code);
    // Makes that campaign save slot the active campaign.
    Status select_campaign(uint64_t campaign);
    void start_ending();
    void open_title();
    // Campaign selection and start (window/campaign): a menu command to the
    // campaign and what a new game needs of the rest of the application.
    void campaign_action(campaign::Command code);
    // Whether the game plays other than the retail game, so that no input
    // recording may be made of it.
    bool gameplay_modified() const;
    // Settings application and menu items (window/settings_apply): an edit
    // copies the settings, changes the live value, then `apply_settings`
    // brings everything in line with it.
    void settings_action(std::optional<controls::MenuInput> input);
    // The item's change in `direction` (a step count): its refusal, or a
    // notice for the status line.
    host::mode::Told apply_item(const settings::menu::Item& item, int32_t direction);
    void apply_settings(const settings::Settings& previous);
    // Value resets (window/settings_reset).
    void reset_selected_setting();
    host::mode::Told reset_item(const settings::menu::Item& item);
    // Gameplay options and practice tools (window/tools): settings and game
    // changed together.
    Status mission_edit() const;
    Status set_stealth(bool on);
    Status set_god_mode(bool on);
    Status set_inventory(size_t slot, uint8_t count);
    Status set_walking(bool on);
    // The groups are clamped in place.
    Status set_sheathing(morvek_core::game::sheathing::Settings& group);
    void set_bleeding(morvek_core::game::bleeding::Settings& group);
    void set_dismemberment(morvek_core::game::dismemberment::Settings& group);
    void set_circle_action();
    void set_guard_controls(bool on);
    void keep_enemies_active(bool on);
    void set_damage_escalation(uint16_t increment, uint16_t maximum);
    void set_reinforcement_call(uint16_t count, bool random, bool witnessed_kills);
    void set_reinforcement_limit(uint16_t limit);
    Status set_gameplay_preset(uint64_t number);
    Status sync_model_moveset();
    // The diagnostic report (window/diagnostics): the encoded report of the
    // running session, redacted, or the encoder's error.
    Result<std::vector<uint8_t>> diagnostic_report() const;
    // The same while a second-game session is hosted.
    Result<std::vector<uint8_t>> native_diagnostic_report() const;
    // The report offered for saving under its suggested name; the error
    // when it cannot be built.
    Status save_diagnostics();
    std::string report_file_name() const;
    // Once per frame: a finished save's notice.
    void poll_diagnostics();
    // Navigation camera, picking and actor tools (window/navigation).
    bool orbit_enabled() const;
    bool orbit_available() const;
    // The navigation camera's view at `blend` between the last two updates,
    // its distance eased over `seconds`.
    std::optional<debug::camera::Camera> navigation_camera(float blend, float seconds = 0.0f);
    void advance_navigation(double seconds);
    void pick_debug_target();
    void recenter_orbit();
    // The player moved to the debug tools' destination.
    Status teleport();
    // Arms the next click to teleport, from the free camera.
    Status pick_teleport_destination();
    // One actor-tool button or row.
    Status edit_actor(settings::menu::Item::Kind kind);
    // Save states (window/savestate): the selected slot saved (F11) or
    // loaded (`load`, F12); the notice to show, success or refusal.
    host::mode::Told state_action(bool load);
    // Whether the state tools may act now; their refusal otherwise.
    Status state_tools_available() const;
    // The running mission as a save state, the game referenced.
    Result<savestate::LiveState> snapshot() const;
    // Applies a decoded state; `rewinding` for states of the rewind history
    // or a rewind recording. Every refusal leaves the running game as it was.
    Status restore_snapshot(savestate::State state, bool rewinding);
    void state_notice(std::string notice);
    // A freshly built game given the user's gameplay options (unless
    // `keep_options`) and everything that depends on it reloaded; with a
    // studio terrain (the game it was edited from) refreshed in place, true
    // when the view did not need a reload.
    Result<bool> reload_game_with_preview(const morvek_core::game::Game* studio_terrain, bool keep_options);

    // The imported moves, read from the second game's disc or written for
    // another device; a notice says what was done.
    host::mode::Told import_unarmed();
    host::mode::Told export_unarmed();
    Status edit_behavior(settings::menu::Item::Kind kind, int32_t direction, bool reset);
    void set_behavior_profiles(const morvek_core::ai::profiles::Settings& profiles);

    // Owned members, in release order.
    std::filesystem::path disc_path;
    morvek_assets::game::GameAssets assets;
    campaign::Campaign campaign;
    storage::Storage storage;
    std::optional<view::View> view;
    controls::Controls controls;
    touch::Overlay touch;
    std::optional<std::string> pause_diagnostic;
    std::optional<std::string> exit_error;
    std::optional<audio::Audio> audio;
    recording::Controller recording;
    settings::Settings settings;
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
    std::optional<video::Export> video_export;  // `export` is a keyword
    std::optional<frontend::Frontend> frontend;

    // Plain members.
    navigation::Orbit orbit;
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
    // The settings window's notice as the overlay last saw it and when it
    // changed: the overlay shows it for `kNoticeDuration`, the terminal
    // prints it once.
    std::string notice_seen;
    Instant notice_since{};

    Clock clock;

private:
    Application(morvek_assets::game::GameAssets assets, Clock clock);
    // Releases the owned members in declaration order; idempotent.
    void teardown();
    // Ends the loop with a text.
    void end_loop(platform::ActiveEventLoop& loop, std::string text);
    // The user's gameplay settings copied into the campaign's game; a
    // randomizer run keeps its own sight and enemy options.
    Status apply_gameplay();
    // The parts of window_event.
    void touch_action(touch::SystemButton button);
    void window_kind(platform::ActiveEventLoop& loop, const platform::WindowEvent& event);
    void mouse_input(const platform::event::MouseInput& input);
    void keyboard(const platform::event::KeyboardInput& input);
    void redraw(platform::ActiveEventLoop& loop);
    // The offline export: the view at the video's size and the export
    // opened; then one rendered, written and timed video frame per wake-up.
    Status open_export(platform::ActiveEventLoop& loop);
    void export_frame(platform::ActiveEventLoop& loop);
    bool in_play() const;
    // The orbit observes the debug follow target while it exists, else the
    // player.
    void observe_orbit();
    bool frontend_screen() const;
    bool capturing() const;
    host::mode::Told apply_edit(const settings::overlay::Edit& edit);
    // The edits stage of the round trip.
    void apply_edits(const OverlayFlags& before, const std::vector<settings::overlay::Edit>& edits);
    // After a refused renderer step: every gameplay value again from the
    // restored settings.
    void resync_gameplay();
    // The shell's own settings rows, after the generic editor and the debug
    // tools passed on them (window/settings_items).
    host::mode::Told shell_row(const settings::menu::Item& item, int32_t direction);
    Status restore_defaults();
    // The optional enemy and attack rules off in settings and game.
    void enemy_tweaks_off();
    void attack_tweaks_off();
    Status reset_simulation_tweaks();
    // What both resets begin with: god mode, the recording and never noticed
    // off, the debug tools updated.
    Status practice_tools_off();
    // What both resets share later on: enemy activation, the optional enemy
    // and attack rules and the gameplay groups from guard controls to the
    // behaviour profiles back to their defaults.
    Status gameplay_groups_to_defaults();
    // The gameplay copies after a restore: dismemberment clamped and stored.
    void apply_dismemberment();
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
