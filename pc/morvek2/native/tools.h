// The practice tools of the native second-game runtime, one value per host:
// the debug-tool state the settings rows change, the follow and free
// cameras, the click modes, and the world edits they queue. The rows and
// input events only queue work; `apply` carries it out between simulation
// steps so that every change to the running world happens at one point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/controls/controls.h"
#include "pc/debug/camera.h"
#include "pc/debug/debug.h"
#include "pc/debug/inspection.h"
#include "pc/morvek2/native/tools/experiment.h"
#include "pc/navigation/navigation.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings/menu.h"
#include "pc/settings/navigation.h"
#include "pc/host/platform.h"

struct ImGuiContext;

namespace morvek_assets::morvek2 {
struct DiscInput;
}
namespace morvek_pc::audio::output {
class Output;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::morvek2::native::campaign {
struct Content;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}

namespace morvek_pc::morvek2::native::tools {

using morvek_assets::Result;
using morvek_assets::Status;

// What rewind frames record of the tools' view: the followed actor, the
// movable light, the free camera and the view switches (bit 0 the clean
// photo view, bit 1 collision only, bit 2 the paused view).
struct View {
    std::optional<debug::camera::Subject> subject;
    std::optional<std::array<float, 3>> focus;
    std::optional<debug::camera::Camera> camera;
    uint8_t mode = 0;

    bool operator==(const View&) const = default;
};

// A queued removal or move of one actor.
struct Remove {
    size_t actor = 0;
    bool operator==(const Remove&) const = default;
};
struct Reposition {
    size_t actor = 0;
    std::array<int32_t, 3> destination{};
    int16_t heading = 0;  // 4096 to the turn
    bool snap = false;
    bool operator==(const Reposition&) const = default;
};
using ActorEdit = std::variant<Remove, Reposition>;

struct Teleport {
    std::array<int32_t, 3> destination{};
    bool snap = false;
    bool operator==(const Teleport&) const = default;
};

// What `preview_audio` plays: a narration, a sound effect, or the
// narration stopped.
struct Preview {
    static constexpr uint8_t kNarration = 0;
    static constexpr uint8_t kSound = 1;
    static constexpr uint8_t kStop = 2;
    uint8_t kind = kStop;
    uint16_t id = 0;
    bool operator==(const Preview&) const = default;
};

// The idle and combat override bytes while no guard can take one, and the
// byte that follows the global profile.
inline constexpr uint8_t kNoEligibleGuard = 254;
inline constexpr uint8_t kFollowGlobal = 255;

// The debug state with the second game's defaults.
debug::Debug fresh_debug();

struct Tools {
    debug::Debug debug = fresh_debug();
    ::morvek_pc::navigation::Orbit camera;  // the follow camera
    std::optional<uint64_t> generation;     // the content generation last seen
    std::optional<std::array<float, 2>> cursor;         // physical pixels
    std::optional<std::array<float, 2>> pending_click;  // resolved by the next `apply`
    std::optional<size_t> pending_kill;
    std::vector<settings::menu::Entry> bodies;          // the loaded area's bodies for the menu
    std::vector<debug::inspection::Actor> snapshot;     // rebuilt every frame
    size_t player = 0;
    std::optional<debug::camera::Camera> game_camera;
    std::vector<experiment::Edit> edits;
    std::optional<ActorEdit> actor_edit;
    std::optional<Teleport> teleport;
    uint64_t tick = 0;  // the world's frame counter at the last sync
    std::optional<Preview> preview;
    bool position_picked = false;
    bool inspect_light = false;
    bool camera_relative = false;
    bool controllable = false;  // the player may be steered relative to the camera
    bool reset_request = false;
    bool player_editable = false;
    std::optional<bool> menu_mode;  // of the last `input`
    // The bandage control and the sheathe bit at the last gameplay input,
    // for their press edges.
    bool bandage_held = false;
    bool sheathe_held = false;
    float seconds = 0;  // of the last `advance`: the follow camera eases over it

    bool operator==(const Tools&) const = default;

    // Settings rows (the settings menu). `delta` is the step or, for number
    // rows, the amount.
    Status change(const settings::menu::Item& item, int32_t delta);
    Status reset(const settings::menu::Item& item);
    // The actor-tool rows; `facing` is the menu's facing in degrees, which
    // "Copy selected position" rewrites.
    Status edit_actor(const settings::menu::Item& item, int16_t& facing);
    // A gameplay preset's practice part.
    Status gameplay_preset(const settings::gameplay::Preset& preset);
    void restore_defaults(bool full);
    // Back to the defaults for the restored `content` of content generation
    // `generation`, with the saved follow camera and edited flag.
    void restore_checkpoint(const campaign::Content& content, uint64_t generation,
                            const ::morvek_pc::navigation::Orbit& camera, bool edited);
    // Carries out the queued work on the content; the viewport in physical
    // pixels. The first refusal ends the call and its item is dropped.
    Status apply(campaign::Content& content, uint32_t width, uint32_t height);
    // The mode hints, the notice and the camera hint.
    void hint(ImGuiContext& context, bool menu_open) const;
    // Plays or stops the requested marker sound.
    Status preview_audio(const morvek_assets::morvek2::DiscInput& disc, const campaign::Content& content,
                         audio::output::Output* output);

    // Per frame. A window event; `game`: the event reaches the game
    // (focused, menu closed, not taken by the GUI, pointer off every GUI
    // area).
    void event(const ::morvek_pc::host::platform::WindowEvent& event, bool game,
               const settings::navigation::Navigation& navigation);
    // The pad mask of the next updates, in the game's byte order.
    uint16_t input(campaign::Content& content, ::morvek_pc::controls::Controls& controls,
                   const settings::Settings& settings, bool game);
    // After the updates of a frame: the content and its generation.
    void sync(const campaign::Content& content, uint64_t generation);
    void advance(::morvek_pc::controls::Controls& controls, float seconds, bool game,
                 const settings::navigation::Navigation& navigation);
    // The tools' camera into the drawing; the renderer builds the drawing's
    // environment the follow camera collides with (none: no collision).
    void update_camera(const campaign::Content& content, presentation::ContentDrawing& drawing,
                       const settings::Settings& settings, float blend, renderer::Renderer* renderer);

    // The host's helpers. A click or pick mode waits for the pointer.
    bool armed() const;
    void disarm();
    // The tools look through a camera of their own (a followed actor or the
    // free camera).
    bool own_camera() const;
    void release_camera();
    // The clean photo view hides hints and overlays.
    bool clean() const;
    // The game's speed in percent.
    uint16_t speed() const;
    // The recorded view, and a recorded view put back.
    View view() const;
    void set_view(const View& view);
    // The text becomes the notice, timed from now.
    void notify(const std::string& text);
};

}  // namespace morvek_pc::morvek2::native::tools
