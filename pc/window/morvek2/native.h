// The second game hosted in the main window: while present it takes every
// window event, and the main game's campaign stands still.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/host/controller.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/morvek2/native/transport.h"
#include "pc/host/platform.h"
#include "pc/settings/settings.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::window::morvek2::native {

namespace m2 = ::morvek_pc::morvek2::native;
namespace platform = ::morvek_pc::host::platform;
using morvek_assets::Result;
using morvek_assets::Status;

// How the mode is entered.
enum class NativeEntry : uint8_t { Campaign, Title };
// The commands keys, pad and touch buttons share.
enum class NativeCommand : uint8_t { ToggleMenu, Pause, Back, Refresh, Leave };

// The rewind recorder's CPU time of the frame, reset after rebuilds.
struct FrameSamples {
    float rewind = 0;  // milliseconds
};

// The content whose audio was last started, resynchronised or silenced.
struct AudioMarker {
    uint64_t content = 0;  // the playback's content number
    bool silenced = false;  // silenced for review: start it again
};

// What the after-pass checks compare the frame against.
struct BeforePass {
    settings::Settings settings;
    bool busy = false;    // `menu_busy`
    bool dialog = false;  // the menu's dialog or confirmation
    bool paused = false;
};

struct Native {
    m2::campaign::Playback playback;
    FrameSamples frame_samples;
    std::optional<AudioMarker> audio_marker;
    std::optional<m2::presentation::ContentDrawing> drawing;
    m2::preferences::Menu menu;
    m2::rewind::Rewind rewind;
    m2::transport::Transport transport;
    std::shared_ptr<morvek_core::game::Game> donor;  // built on the first body override that needs it
    std::optional<std::string> donor_error;          // why it could not be built; not retried
    std::optional<std::string> error;  // while present, play is suspended
    bool error_to_title = false;       // Enter leaves that error for the title
    m2::host::Built built;             // the content and graphics the drawing and renderer were last made for
    std::optional<std::string> library_error;  // why the model library could not load; not retried
    bool screenshot = false;

    // A fresh hosted state over `playback`.
    static Native create(m2::campaign::Playback playback, const settings::Settings& settings);
    Native(m2::campaign::Playback playback, m2::preferences::Menu menu, settings::Graphics graphics);
    Native(Native&&) noexcept;
    Native& operator=(Native&&) noexcept;
    ~Native();

    m2::Content content() const { return playback.content.kind(); }
    // The preferences menu is open, one of its dialogs or confirmations
    // waits, or a benchmark runs.
    bool menu_busy() const;
    // The content's music stops with a pause: a film's.
    bool silenced_content() const { return m2::is_film(content()); }
    // Gameplay while its main-game cinematic runs: music stops with a pause.
    bool cinematic() const;
    // A death hold that is not a live death scene holds the audio too.
    bool holds_audio() const;
    // The report's "lights": the drawing's lights in gameplay or a 3-D
    // cutscene, 0 for other content, none before the drawing exists.
    std::optional<uint64_t> light_count(const settings::Lighting& lighting) const;
    // The content drawing while it was built for the current content.
    m2::presentation::ContentDrawing* current_drawing();
    // After the Level Studio: the drawing is built again and the transport
    // starts over on the restored content.
    void restore_after_studio(::morvek_pc::audio::output::Output* output);
};

}  // namespace morvek_pc::window::morvek2::native

namespace morvek_pc::window {
class Application;
}

namespace morvek_pc::window::morvek2::native {

// The hosted second game as the main window's mode: its own state while it
// runs, every window event while it does, and the second game's host steps
// over the main window's renderer, audio, pause and pointer. What differs
// from the second game's own window on purpose lives here: F6 and the way
// out of a campaign entered at a sequence give the main window back, and
// Shift+F10 on the title opens the Level Studio.
class Hosted final : public m2::host::Window {
public:
    explicit Hosted(Application& app) : app_(app) {}
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;

    // The hosted state while the mode runs.
    std::optional<Native> session;

    // Entered from the launcher or start-up: nothing changes before the
    // playback exists.
    Status start(NativeEntry entry);
    // Entering with the playback built; a previous hosted state is replaced.
    Status enter(m2::campaign::Playback playback);
    // Every window event while the mode runs.
    Status event(const platform::WindowEvent& event);
    // One presented frame on the second game's fixed clock.
    Status redraw();
    // A frame while the second game's benchmark runs: the run's frame in
    // place of the game's, the hosted state put back after it.
    void benchmark_frame();
    // A key; `gui_keyboard`: the GUI wants the keys.
    Status key(const platform::event::KeyboardInput& input, bool gui_keyboard);
    // After presenting, what the GUI pass asked for, against the state
    // before the pass.
    Status requests(m2::preferences::Action& action, const BeforePass& before);
    // The slot actions: saves (true) or loads the selected slot; the
    // refusal, which the menu shows too.
    Status state_action(bool save);
    // One rewind timeline command, every outcome the menu's notice; and the
    // hosted state brought in step with what the rewinder restored.
    void rewind_action(const m2::rewind::Action& command);
    void rewind_result(const m2::savestate::Outcome<std::optional<std::string>>& result);
    // A step failed: reported, play stopped with the message and its way
    // out shown.
    void failed(const std::string& message);
    // Enter on a failed step: the second game's title, or back to the main
    // game for a campaign entered at a sequence or a title that cannot be
    // shown.
    Status leave_failure();
    // One tick while paused; true: the content asked to go back.
    Result<bool> step();
    // Back to the launcher; `back` also opens the main title after the
    // second game's title.
    Status leave();
    Status back();
    // The commands keys, pad and touch buttons share.
    Status shared_command(NativeCommand command);
    // The second game's own randomizer setup opened or shut; a refusal is
    // the notice. An error only without the hosted state.
    Status toggle_randomizer();

    // The host steps over the hosted state.
    m2::host::Controller controller();
    m2::presentation::ContentDrawing* current_drawing() override;
    m2::presentation::ContentDrawing* drawing_slot() override;
    renderer::Renderer* view_renderer() override;
    audio::output::Output* output() override;
    void drawing_restored(std::optional<m2::presentation::ContentDrawing> drawing) override;
    void drawing_outdated() override;
    void pause_changed() override;
    void restart_clock() override;
    morvek_assets::Result<std::string> report() override;
    std::chrono::steady_clock::time_point now() override;
    jobs::Runner& file_jobs() override;

private:
    Application& app_;
};

}  // namespace morvek_pc::window::morvek2::native
