// The one state object of the main window's inspection and editing tools:
// the tools' own settings and modes (free camera, bookmark, followed and
// selected actor, overlay switches, teleport target, movable light, click
// modes, simulation speed), mirrors of game state the tools window shows as
// rows, and the player trail, terrain surfaces and sight occluders. Its
// values last only while the program runs; none is saved.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/debug/camera.h"
#include "pc/debug/inspection.h"
#include "pc/debug/sight.h"
#include "pc/debug/terrain.h"
#include "assets/result.h"
#include "pc/visuals/appearance/library/import.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::actor {
struct Actor;
}
namespace morvek_pc::lighting {
struct Source;
}
namespace morvek_pc::debug::overlay {
class Builder;
}
namespace morvek_pc::settings::overlay::rewind {
struct TimelineStatus;
}

namespace morvek_pc::debug {

using Vec3 = std::array<float, 3>;

inline constexpr const char* kNoView = "Start a mission or a 3D cutscene before using the camera.";
inline constexpr const char* kNoLightView = "Start a mission or a 3D cutscene before placing a light.";

// One row of the player's inventory.
struct InventorySlot {
    std::string_view name;  // from kInventoryNames
    size_t slot = 0;        // 0 to 19
    uint8_t count = 0;
    bool operator==(const InventorySlot&) const = default;
};

inline constexpr size_t kInventoryNameCount = 20;

// By slot.
inline constexpr std::array<std::string_view, kInventoryNameCount> kInventoryNames = {
    "Grappling hook", "Shuriken", "Caltrops", "Healing potion", "Grenade", "Smoke bomb", "Mine", "Poisoned rice",
    "Colored rice", "Sleeping gas", "Resurrection", "Disguise", "Protection", "Speed scroll", "Decoy",
    "Eight-way shuriken", "Ninja dog", "Fire-eater scroll", "Ninja flute", "Ninja armour",
};

// The shell's copy of the rewind history for the timeline, refreshed every
// frame. A direction of kAbsent marks everything before `bytes` as absent,
// which is how an empty history is shown; `bytes` is always written.
struct RewindView {
    static constexpr uint8_t kBackward = 0;
    static constexpr uint8_t kForward = 1;
    static constexpr uint8_t kAbsent = 2;

    uint64_t first = 0;  // the selection's first and last ticks
    uint64_t last = 0;
    uint64_t oldest = 0;
    uint64_t newest = 0;
    uint64_t current = 0;  // the game's update number
    uint8_t option = 0;    // the playback's three-state option byte, as it is
    bool playing = false;
    bool preview = false;
    uint8_t direction = kAbsent;
    uint64_t bytes = 0;  // the history's size

    bool present() const { return direction != kAbsent; }
    // What the timeline shows: none for an empty history; the recorded
    // graphics choice offered when the option byte reads 0 (off) or 1 (on).
    // Defined with the timeline (pc/settings_window/overlay/rewind.cpp).
    std::optional<settings::overlay::rewind::TimelineStatus> status() const;
    bool operator==(const RewindView&) const = default;
};

// A transient notice: the text and the monotonic time it was set.
struct Notice {
    std::string text;
    std::chrono::steady_clock::time_point at{};
    bool operator==(const Notice&) const = default;
};

struct Debug {
    using Imported = visuals::appearance::library::import::Imported;

    static constexpr size_t kTrailLength = 1800;  // 60 seconds of updates
    static constexpr uint8_t kNotOverridable = 254;  // combat_override: no overridable guard selected
    static constexpr uint8_t kAuthoredAi = 255;      // combat_profile: the guard's authored AI

    std::optional<camera::Subject> camera_actor;
    size_t selected_actor = 0;
    std::optional<camera::Camera> free_camera;
    std::optional<camera::Camera> orbit_camera;
    std::optional<camera::Camera> bookmark;
    bool looking = false;                     // the right mouse button turns the free camera
    uint16_t flight_speed = 12;               // thousands of world units per second, 2 to 100
    uint16_t simulation_speed_percent = 100;  // 0 runs as fast as the frame allows
    uint32_t steps_requested = 0;             // updates with no input, one a press, at the next frame
    uint16_t sight_percent = 100;
    std::array<int32_t, 3> target{};  // teleport and placement target, game units
    bool snap_to_floor = true;
    bool teleport_armed = false;
    bool place_actor = false;
    bool click_teleport = false;
    bool click_kill = false;
    bool hitboxes = false;
    bool sight = false;
    bool collision = false;
    bool collision_only = false;
    bool patrols = false;
    bool events = false;
    bool sound_triggers = false;
    bool labels = false;
    bool xray = false;
    bool show_trail = false;
    bool inspect_actor = false;
    bool photo_mode = false;
    uint8_t sight_stance = 0;  // 0 the player's own, 1 standing, 2 sneaking
    std::optional<Vec3> light;
    bool light_follow = false;
    bool god_mode = false;
    bool stealth = false;  // never noticed
    bool armor = false;
    std::optional<uint16_t> bandages;
    uint8_t combat_override = kNotOverridable;
    uint8_t idle_override = 0;
    uint8_t combat_profile = kAuthoredAi;
    std::vector<InventorySlot> inventory;
    bool morvek2_inventory = false;  // the slots came from the second game's engine
    std::vector<terrain::Surface> surfaces;
    std::deque<Vec3> trail;  // oldest first, at most kTrailLength
    uint64_t trail_tick = 0;
    std::optional<sight::Occluders> occluders;  // built on first use
    std::optional<Notice> notice;
    std::map<std::string, Imported> imported_actor_models;
    bool actors_edited = false;
    bool pause_view = false;
    bool studio_presentation = false;  // the level studio presents: clicks pick nothing
    RewindView rewind_view;
    bool rewind_playing = false;
    uint8_t savestate_slot = 0;  // 0 to 4

    // The defaults of every field, lists empty.
    static Debug defaults() { return Debug{}; }
    // Fresh tools for a game: the player selected and the teleport target at
    // its feet, the game's sight distance and update number, the mirrored
    // rows and the stage's terrain surfaces (whose error text it returns).
    static morvek_assets::Result<Debug> create(const morvek_core::game::Game& game);

    // The refresh after every change of the game: a follow whose actor is
    // gone ends, the selected guard's profile rows, the mirrors, and one
    // trail sample a tick.
    morvek_assets::Status update(const morvek_core::game::Game& game);
    // The tools made to follow a rebuilt game: modes and cameras off, the
    // player selected, surfaces listed again, occluders and trail dropped.
    // When the surfaces fail the rest of it has happened.
    morvek_assets::Status reload(const morvek_core::game::Game& game);
    // At most one sample a tick; an earlier tick (a rewind, a restore)
    // starts the trail again.
    void record_trail(uint64_t tick, const Vec3& position);
    void clear_trail();
    // The trail's steps 20 units above the recorded feet while it shows;
    // a step of 4000 or more is a teleport and is left out.
    void draw_trail(overlay::Builder& builder) const;
    // The eye of the current view: the orbit camera (unless the free one
    // flies), the free camera, else the game's camera.
    Vec3 eye(const morvek_core::game::Game& game) const;
    // The current view's view-projection at a width / height aspect.
    glm::mat4 matrix(const morvek_core::game::Game& game, float aspect) const;
    // The free camera, switched on at the current view when it is off;
    // following stops.
    camera::Camera& free_camera_on(const morvek_core::game::Game& game);
    // Frames the selected actor (else the player) with the free camera:
    // from behind along its heading, or from nearly straight above.
    void focus(const morvek_core::game::Game& game, bool overhead);
    // F2: the free camera off, or on at the current view; while an actor
    // is followed it returns to the game's camera instead.
    void toggle_camera(const morvek_core::game::Game& game);
    // The actor the follow target names while its slot still holds it.
    const morvek_core::actor::Actor* followed_actor(const morvek_core::game::Game& game) const;
    // The owner of the nearest body box the ray meets becomes the selected
    // actor, shown inspected (never the player in click-to-kill mode); its
    // index, or none when nothing is hit.
    std::optional<size_t> pick_actor(const morvek_core::game::Game& game, const camera::Point& origin,
                                     const camera::Point& direction);

    // The free, orbit and followed cameras off, with the mouse look and an
    // armed teleport or placement.
    void reset_camera();
    // The view the tools look through: the free camera, the orbit camera,
    // the scene's own.
    std::optional<camera::Camera> current_view(const inspection::Scene& scene) const;
    // F2 over a scene.
    morvek_assets::Status toggle_inspection_camera(const inspection::Scene& scene);
    // Frames the selected actor (else the player) from the current view.
    morvek_assets::Status focus_inspection(const inspection::Scene& scene, bool overhead);
    // The orbit camera follows the selected actor.
    morvek_assets::Status follow_selected(const inspection::Scene& scene);
    // Looks at a light source from 4500 units, slightly above.
    morvek_assets::Status focus_light(const inspection::Scene& scene, const lighting::Source& source);
    // The eye of the current view: the free camera, the orbit camera, the
    // scene's own.
    morvek_assets::Result<Vec3> inspection_eye(const inspection::Scene& scene) const;
    // Where the movable light is this frame, if anywhere.
    std::optional<Vec3> light_position(const inspection::Scene& scene) const;
    // The free camera, switched on at the current view when it is off.
    morvek_assets::Result<camera::Camera> inspection_camera(const inspection::Scene& scene);
    // The followed actor while the snapshot lists it with the same serial.
    std::optional<inspection::Actor> followed_inspection(const inspection::Snapshot& snapshot) const;

    bool operator==(const Debug&) const = default;
};

// The entry distance of a ray into an axis-aligned box, 0 from inside.
std::optional<float> ray_box(const Vec3& origin, const Vec3& direction, const Vec3& min, const Vec3& max);

}  // namespace morvek_pc::debug
