// The second game's host steps, once for both of its windows: its own
// window (`play-m2-jp`) and the main window hosting it. The controller takes
// the parts both own for one step and a `Window` for what they differ in:
// where the drawing lives, how a pause and its audio follow, how the frame
// clock restarts and which report an export carries.
//
// The steps: the pad's own buttons, the rewind play-back, one frame's ticks
// (the options word, the F8-aware graphics, the transport or the review's
// preview, the pad's rumble), the drawing brought to the content and
// updated, the GUI pass, the key map of F1-F12 and Enter to commands,
// Enter's continue and retry, the save-state slots, the rewind commands and
// their results, and a failed step that stops play until Enter leaves it.
#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/result.h"
#include "pc/audio/output.h"
#include "pc/controls/bindings.h"
#include "pc/controls/controls.h"
#include "pc/host/jobs.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/morvek2/native/transport.h"
#include "pc/settings/library.h"
#include "pc/settings/settings.h"

struct ImGuiContext;

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::performance {
struct Performance;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::morvek2::native::host {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr const char* kNoWindowStates = "Wait for the game window before using savestates";
inline constexpr const char* kWaitForScene = "Wait for the current scene before saving a state";
inline constexpr const char* kNoWindowRewind = "Wait for the game window before using rewind";
inline constexpr const char* kNoSceneRewind = "Wait for the current scene before using rewind";
inline constexpr std::string_view kArtworkReloaded = "Artwork reloaded";

// The frame-rate area's GUI name.
inline constexpr const char* kFpsWindow = "##morvek2-fps";
// Escape in the native window's gameplay asks before the window ends.
inline constexpr std::string_view kQuitQuestion = "Quit the game? Enter: quit \u00b7 Esc: back";
// A failed step is shown with its message and the way out of it: back to
// the title, or out of the game for a campaign entered at a sequence.
inline constexpr std::string_view kFailureTitle = "The game stopped";
inline constexpr std::string_view kFailureToTitle = "Enter: back to the title";
inline constexpr std::string_view kFailureQuit = "Enter: quit";
inline constexpr std::string_view kFailureToLauncher = "Enter: back to the quick launcher";
inline constexpr const char* kQuestionWindow = "##morvek2-question";

// The frame-rate label: `fps` to the nearest whole number and " FPS".
std::string fps_label(float fps);
// The frame-rate area at the right top of the screen, 12 points in.
void fps_area(ImGuiContext& context, float fps);
// Escape's question, or the failure with its message and `way`, the line
// saying where Enter leads from it, in the middle of the screen.
void question_area(ImGuiContext& context, const std::optional<std::string>& failure, bool quit_asked,
                   std::string_view way);
// Whether Enter on a failure can go back to the title: a campaign entered
// at the title or the menu, on a disc whose title loads (the kit's has none).
bool title_after_failure(const campaign::Playback& playback);

// What the window's function keys and Enter ask for.
enum class Command : uint8_t {
    ToggleMenu,      // F1
    FreeCamera,      // F2
    Pause,           // F3
    Step,            // F4: one update while paused
    Leave,           // F6
    Randomizer,      // F7
    RetroLook,       // F8
    Screenshot,      // F9
    CleanPhoto,      // F10
    SaveState,       // F11
    LoadState,       // F12
    RewindBackward,  // Ctrl+F12
    Enter,           // Enter or the keypad's
};
// The command of a pressed key, with Ctrl held or not; none for the others.
std::optional<Command> key_command(::morvek_pc::controls::bindings::Key key, bool control);

// The window's title in either host: its name, the run's sequence and the
// content's tick, which a script playing keys by tick reads; the results,
// mission-failed and campaign-complete panels are named instead of a tick.
std::string window_title(std::string_view name, size_t sequence, const campaign::Content& content);
std::string window_title(std::string_view name, const campaign::Playback& playback);

// The graphics a frame draws and ticks with: F8's retro look when it is on,
// the same for the drawing, the ticks and a save state.
settings::Graphics frame_graphics(const settings::Settings& settings);

// Whether the pad rumbles: the rumble setting on, play running at a speed
// above 0 %, and a film only at its own pace.
bool rumble_allowed(bool running, bool film, const transport::Options& options, const settings::Settings& settings);
// The motors the session asks for, in gameplay outside a first-game
// cinematic.
std::optional<::morvek_pc::controls::rumble::MotorState> motors(const campaign::Content& content, bool cinematic);

// Whether the presentation's own sounds (the weather's ambience and thunder,
// the wounds' bleeding) are silent: while paused or reviewing, at a speed of
// 0 %, and in a film or a main-game cinematic run faster or slower than its
// own pace.
bool presentation_muted(bool paused, bool reviewing, const transport::Options& options, bool film);

// What the two windows differ in.
class Window {
public:
    virtual ~Window() = default;
    // The drawing built for the playback's current content; null while none is.
    virtual presentation::ContentDrawing* current_drawing() = 0;
    // The drawing a rewind seek may replace in place; null without one.
    virtual presentation::ContentDrawing* drawing_slot() = 0;
    // The window's renderer; null before it has one.
    virtual renderer::Renderer* view_renderer() = 0;
    virtual audio::output::Output* output() = 0;
    // A restore (a loaded slot: `drawing`; a rewind frame: the slot changed
    // in place) made the drawing the current content's; the bodies it
    // carries reach the window's model picker.
    virtual void drawing_restored(std::optional<presentation::ContentDrawing> drawing) = 0;
    // The content changed under the drawing: the next frame rebuilds it.
    virtual void drawing_outdated() = 0;
    // The pause or the review changed: the held audio and the pointer follow.
    virtual void pause_changed() = 0;
    // The frame clock starts again (after a dialog, a load).
    virtual void restart_clock() = 0;
    // The diagnostic report an export carries.
    virtual Result<std::string> report() = 0;
    // The frame's clock, for the transport's deadline.
    virtual std::chrono::steady_clock::time_point now() = 0;
    // The window's file work beside it: a rewind export's or import's job.
    virtual jobs::Runner& file_jobs() = 0;
};

// Where a window finds the main game's models that the settings dress the
// player in: the appearance library, the custom bodies and the donor of
// main-game bodies.
class Models {
public:
    virtual ~Models() = default;
    // Loads the library (and the custom bodies) for the first time.
    virtual Status load() = 0;
    // Null before a load succeeded.
    virtual const visuals::appearance::library::Library* library() const = 0;
    virtual std::shared_ptr<const visuals::pack::Pack>& bodies() = 0;
    // The donor game; null where the settings need none. An error is shown
    // once by the caller.
    virtual Result<morvek_core::game::Game*> donor() = 0;

    // A failed load, kept: it is not tried again.
    std::optional<std::string> load_error;
};

// What both windows own, lent to one step.
struct Parts {
    campaign::Playback& playback;
    settings::Settings& settings;
    preferences::Menu& menu;
    ::morvek_pc::controls::Controls& controls;
    transport::Transport& transport;
    rewind::Rewind& rewind;
    settings::library::Manager& presets;
    std::optional<std::string>& failure;  // a failed step: play stops until Enter leaves it
    bool& failure_to_title;               // Enter leaves that failure for the title
    bool& paused;
};

// What a drawing was last built for.
struct Built {
    std::optional<uint64_t> generation;  // the playback content's; none: build it again
    settings::Graphics graphics;
};

// What one GUI pass shows besides the parts.
struct GuiPass {
    presentation::ContentDrawing& drawing;
    preferences::Services& services;
    preferences::Host& host;
    performance::Performance& performance;
    bool gpu_timer = false;   // the renderer measures its passes
    float fps = 0;
    bool title_studio = false;  // the title offers the Level Studio (hosted)
    // Where Enter leads from a failure that does not go back to the title.
    std::string_view failure_leave = kFailureQuit;
    bool quit_asked = false;    // Escape's question stands (native)
};
// What it asked for.
struct Gui {
    preferences::Action action;
    bool open_studio = false;
};

// One frame's ticks asked for.
struct Tick {
    std::chrono::nanoseconds elapsed{0};
    bool input = true;     // the game has the input: each update reads the pad
    bool halted = false;   // the pause, a menu or a dialog holds play
    bool focused = true;
};
// What they did.
struct Ticked {
    transport::Ran ran;
    settings::Graphics graphics;  // as ticked
    transport::Options options;   // the frame's options
    uint64_t word = 0;            // and their word
    uint16_t pads = 0;            // every pad word the frame read, together
    bool film = false;            // a film or a first-game cinematic
    bool rumble = false;
    bool muted = false;           // the presentation's own sounds are silent
};

// What the GUI pass's requests reach besides the parts.
struct Requests {
    preferences::Host& host;
    presentation::ContentDrawing* drawing = nullptr;  // null before the window has one
    renderer::Renderer* renderer = nullptr;
    uint32_t width = 0;  // the view's size, for the tools' picks
    uint32_t height = 0;
    bool muted = false;  // the frame's presentation mute
};

class Controller {
public:
    Controller(Parts parts, Window& window) : p_(parts), window_(window) {}

    // The preferences menu is open, one of its dialogs or confirmations
    // waits, or a benchmark runs: the game's own input waits.
    bool menu_busy() const;

    // The pad's own buttons while the game has the input: Start pauses
    // gameplay, the confirm button or Start continues a death hold; a pad
    // that went away pauses in any case.
    void pad(const ::morvek_pc::controls::Polled& polled, bool focused);
    // The rewind play-back's frames for the time gone by, while neither a
    // lost focus nor the menu pauses play; a reached frame or a failure is
    // the command's result.
    void play_rewind(std::chrono::nanoseconds elapsed, bool focused);

    // The transport's reach for one tick: the drawing only while it is the
    // current content's and no actor or randomizer change waits. It reads
    // the window's clock while the window lives.
    transport::Host tick_host(bool rumble);
    // The frame's ticks, each reading the pad as it runs, or the review's
    // preview, and the pad's rumble.
    Result<Ticked> advance(const Tick& tick);

    // Enter outside a menu: the death hold's continue, else the screen's
    // own choice (continue or retry); whether an action was set.
    bool enter();

    // The randomizer's or the settings' player models brought to the content;
    // whether a body changed. The models are loaded when a model page shows
    // or the content does not wear what the settings choose. A model the
    // settings ask for and cannot have is a notice and play goes on; a
    // randomizer that cannot dress its run, or a session that cannot follow
    // a new body, is the error that stops the step.
    Result<bool> sync_bodies(Models& models);

    // The renderer and `drawing` brought to the current content and
    // `graphics` when something they show changed (other content, other
    // graphics, changed bodies, or an actor the tools placed, which the
    // menu's flag says and this consumes); whether it was rebuilt.
    Result<bool> build_drawing(presentation::ContentDrawing& drawing, Built& built, const settings::Graphics& graphics,
                               bool bodies_changed, renderer::Renderer& renderer);
    // The drawing's frame after the ticks: the blend between two updates,
    // the tools' camera, the drawing's update and the rewind frame recorded.
    Status update_drawing(presentation::ContentDrawing& drawing, const Ticked& ticked, renderer::Renderer& renderer);
    // The GUI pass over the drawn frame: the title's tools, the content's
    // paint and controls, the readout, the cutscene and death controls, the
    // performance window, the settings menu and the randomizer, the frame
    // rate, and the failure or Escape's question.
    Gui gui(ImGuiContext& context, GuiPass& pass);

    // The pass's requests of the drawing, in their order: a spawn, reloaded
    // artwork ("Artwork reloaded" or the error as the notice), blood and
    // weather, the tools, the audio previews and the presentation's own
    // sounds, whose error stops the step.
    Status drawing_requests(preferences::Action& action, const Requests& requests);
    // The pass's requests of the campaign, in their order: the mission
    // selection, a selected campaign, a randomizer event and the unarmed
    // moves' export; a refusal is the notice and play goes on.
    void campaign_requests(preferences::Action& action, preferences::Host& host);
    // F7 or the menu's row: the randomizer's setup opened or shut, with the
    // first-game disc it may take its bodies from. A refusal is the notice
    // and play goes on, from either.
    void toggle_randomizer(preferences::Host& host, const std::optional<std::filesystem::path>& dravel_disc);
    // F2 and F10 outside the menu: the free camera or the clean photo view
    // switched; a refusal is the notice.
    void tool_key(Command command);

    // F11 and F12: the selected slot saved or loaded, the result shown.
    void state(bool save);
    Status save_state();
    Status load_state();

    // A rewind command of the timeline or Ctrl+F12; its result shown.
    void rewind_command(const rewind::Action& command);
    void rewind_result(const savestate::Outcome<std::optional<std::string>>& result);
    // Every frame: the window's file job polled, its progress line the
    // notice while it runs, and a rewind file job's answer taken once the
    // job ended (an export's notice, an imported recording's oldest frame).
    void take_files();
    // Escape while a file job runs asks it to stop; whether one ran.
    bool cancel_file_job();

    // A step failed: play stops, the message shows with its way out.
    void failed(const std::string& message);
    // Whether Enter on a failure goes back to the title, as decided when the
    // step failed; else the campaign is left.
    bool failure_to_title() const;
    // Enter on a failure: back to the title (the failure cleared); an error
    // when the title cannot be shown. The caller leaves a campaign entered at
    // a sequence.
    Status leave_failure();

private:
    Parts p_;
    Window& window_;
};

}  // namespace morvek_pc::morvek2::native::host
