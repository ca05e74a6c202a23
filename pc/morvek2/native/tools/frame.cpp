// The practice tools' per-frame half: the pad, the synchronisation with the
// running content, window events and the follow and free cameras.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/format.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/tools.h"
#include "pc/morvek2/native/tools/internal.h"
#include "pc/settings/settings.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_pc::morvek2::native::tools {

namespace {

using namespace detail;
namespace platform = ::morvek_pc::host::platform;

// Pad bits in the controls' order, before the bytes are exchanged.
constexpr uint32_t kDirections = 0xF000;  // up, right, down, left
// This bit and the next are consumed by `input` itself, through the walking and sheathing states,
// and removed from the mask it returns for gameplay.
constexpr uint32_t kWalk = 0x200;
constexpr uint32_t kSheathe = 0x400;
// The player's flag that keeps the camera from turning it.
constexpr uint32_t kNoCameraControl = 0x04;

// In units of 4096 to the turn, so 910 is about 80 degrees either way.
constexpr int32_t kAimPitch = 910;
// Applied on both sides of the walking threshold, so a stick resting near it does not flicker
// between walking and running.
constexpr float kWalkHysteresis = 0.03f;

// Swaps the two low bytes and drops anything above them: 0x1234 becomes 0x3412, and the directions
// 0xF000 become 0x00F0.
uint16_t exchanged(uint32_t mask) { return uint16_t(((mask >> 8) & 0xFF) | ((mask & 0xFF) << 8)); }

// The movement stick's length through the dead zone.
float stick_magnitude(const std::array<float, 2>& stick, uint16_t deadzone) {
    // The setting is a percentage held to 5..40. What lies beyond the dead zone is stretched back
    // to 0..1: at 20, a length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. Non-finite input counts as a
    // centred stick.
    const float dz = float(std::clamp<uint16_t>(deadzone, 5, 40)) / 100.0f;
    const float length = std::sqrt(stick[0] * stick[0] + stick[1] * stick[1]);
    if (!std::isfinite(length) || length <= dz) return 0.0f;
    return std::min(1.0f, (length - dz) / (1.0f - dz));
}

std::vector<settings::menu::Entry> body_list(const Session& session) {
    std::vector<settings::menu::Entry> out;
    const auto& registry = session.assets.resources.registry;
    for (const auto& actor : registry.actors) {
        // Actors without a usable kind or a loaded rig for their model are left out of the menu.
        if (actor.kind < 0 || !session.assets.rigs.contains(actor.model)) continue;
        out.push_back({morvek_assets::format("native:{}", actor.kind),
                       morvek_assets::format("{} · M2 JP 0x{:02x}", actor.model, actor.kind)});
    }
    return out;
}

// Cameras, modes and queued work of another content.
void forget(Tools& t) {
    // Indices, positions and queued edits refer to the content they were made in, so none may
    // survive into another one. Clearing the cursor also means the next mouse movement has no
    // earlier point to turn the view from.
    debug::Debug& d = t.debug;
    d.free_camera.reset();
    d.camera_actor.reset();
    d.orbit_camera.reset();
    d.looking = false;
    d.bookmark.reset();
    d.selected_actor = 0;
    t.camera = {};
    t.cursor.reset();
    t.pending_click.reset();
    t.teleport.reset();
    t.pending_kill.reset();
    t.actor_edit.reset();
    t.preview.reset();
    t.position_picked = false;
    t.edits.clear();
    d.click_kill = false;
    d.teleport_armed = false;
    d.place_actor = false;
    d.click_teleport = false;
    d.actors_edited = false;
    d.light.reset();
    d.light_follow = false;
    d.trail.clear();
    t.inspect_light = false;
}

// The free camera or the orbit turns with a mouse movement.
void look(Tools& t, double dx, double dy, const settings::navigation::Navigation& navigation) {
    // A free camera takes the whole movement, so the orbit keeps its angles while it flies.
    if (auto& free = t.debug.free_camera) {
        free->look(dx, dy);
        return;
    }
    if (!t.debug.camera_actor && !t.camera_relative) return;
    if (const auto target = follow_target(t)) follow(t, *target);
    t.camera.mouse(float(dx), float(dy), navigation);
}

}  // namespace

// Only records state: clicks wait in `pending_click`, and turning applies just to the tools'
// cameras. Events that do not reach the game are still followed far enough to end a drag and keep
// the cursor current.
void Tools::event(const platform::WindowEvent& event, bool game, const settings::navigation::Navigation& navigation) {
    camera_relative = navigation.camera_relative;
    if (!game) pending_click.reset();
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, platform::event::CursorMoved>) {
                // The movement is measured from the last cursor position, which is updated below
                // even when the game does not get the event. Otherwise the view would jump by the
                // whole distance covered over the menu.
                if (game && debug.looking && cursor) look(*this, e.x - (*cursor)[0], e.y - (*cursor)[1], navigation);
                cursor = std::array<float, 2>{float(e.x), float(e.y)};
            } else if constexpr (std::is_same_v<E, platform::event::Focused>) {
                // The release of the right button may go to another window, so a drag must end
                // here rather than wait for it.
                if (!e.focused) {
                    debug.looking = false;
                    cursor.reset();
                    pending_click.reset();
                }
            } else if constexpr (std::is_same_v<E, platform::event::MouseInput>) {
                if (!game) {
                    // Any right-button event ends the drag, including a release over the GUI.
                    if (e.button == platform::MouseButton::Right) debug.looking = false;
                } else if (e.button == platform::MouseButton::Left) {
                    if (e.pressed && !debug.photo_mode && cursor) pending_click = cursor;
                } else if (e.button == platform::MouseButton::Right) {
                    debug.looking = e.pressed;
                }
            } else if constexpr (std::is_same_v<E, platform::event::Touch>) {
                // A touch becomes a click only while a tool is waiting for one, and it carries its
                // own position without moving the cursor.
                if (game && e.phase == ::morvek_pc::touch::Phase::Started && !debug.photo_mode &&
                           (debug.teleport_armed || debug.place_actor || debug.click_teleport || debug.click_kill ||
                            debug.sound_triggers)) {
                    pending_click = std::array<float, 2>{float(e.x), float(e.y)};
                }
            }
        },
        event.kind);
}

// Besides returning the mask, this writes requests straight into the session: the navigation
// record, walking, sheathing and bandage use. It therefore has to run before the updates that read
// them.
uint16_t Tools::input(campaign::Content& content, ::morvek_pc::controls::Controls& controls,
                      const settings::Settings& settings, bool game) {
    const bool menu = is_menu(content.kind());
    // Keys held across a switch between menu and game would otherwise act in the new mode. The
    // first call has no earlier mode and clears nothing.
    if (menu_mode && *menu_mode != menu) controls.clear();
    menu_mode = menu;
    camera_relative = settings.navigation.camera_relative;
    const bool blocked = !game || debug.free_camera.has_value();
    if (Session* session = gameplay(content)) {
        auto& world = session->world;
        // Dropped on each call, so a blocked frame or a switch to ordinary controls cannot leave
        // the previous camera record in force.
        session->navigation.reset();
        const bool allowed = !blocked && !cinematic(*session);
        morvek_core::morvek2::actor::Actor* player = world.player();
        if (player && player->bleeding) {
            const bool held = controls.bandage();
            if (allowed && held && !bandage_held) player->bleeding->requested = true;
            // Tracked even while input is blocked, so a control held through the block does not
            // count as a fresh press afterwards.
            bandage_held = held;
        }
        if (allowed) {
            if (camera_relative) {
                if (const auto target = follow_target(*this)) follow(*this, *target);
                ::morvek_pc::navigation::NativeInput record;
                record.yaw = camera.yaw;
                // Radians become 4096ths of a turn with the sign reversed: a pitch of 0.5 gives
                // -326. The clamp and the finite check come before the cast, which would be
                // undefined for a value outside 16 bits.
                const double pitch = std::round(double(camera.pitch) * -4096.0 / (2.0 * std::numbers::pi));
                record.pitch = int16_t(std::clamp<double>(std::isfinite(pitch) ? pitch : 0.0, -kAimPitch, kAimPitch));
                record.sticks = controls.sticks();
                record.deadzone = settings.navigation.deadzone;
                record.align_aim = settings.navigation.align_aim;
                session->navigation = record;
            }
            uint32_t mask = 0;
            float magnitude = 1.0f;
            // With a navigation record the stick travels in the record, so the walking layout is
            // used only without one.
            if (!session->navigation && settings.walking.enabled) {
                const auto walking = controls.walking_buttons(settings.navigation.deadzone);
                mask = walking.mask;
                magnitude = walking.magnitude;
            } else {
                if (session->navigation) {
                    // The stick reaches the game through the record; the
                    // keys keep their directions.
                    uint32_t keys = 0;
                    for (const auto key : controls.held_keys) keys |= controls.bindings.key(key);
                    mask = (controls.relative_buttons() & ~kDirections) | (keys & kDirections);
                } else {
                    mask = controls.buttons();
                }
                // A direction bit counts as full deflection, so holding a direction key never
                // walks by itself.
                magnitude = (mask & kDirections) ? 1.0f
                                                 : stick_magnitude(controls.sticks()[0], settings.navigation.deadzone);
            }
            if (auto& walk = world.controls.walking) {
                if (mask & kWalk) {
                    walk->held = true;
                } else {
                    const float threshold = float(std::clamp<uint16_t>(settings.walking.threshold, 25, 95)) / 100.0f;
                    // At a threshold of 60, walking begins below 0.57 and, once begun, lasts until
                    // 0.63. A centred stick clears the state.
                    const float limit = threshold + (walk->held ? kWalkHysteresis : -kWalkHysteresis);
                    walk->held = magnitude > 0 && std::isfinite(magnitude) && magnitude < limit;
                }
            }
            if (player && player->sheathing) {
                const bool held = (mask & kSheathe) != 0;
                // Requested on the press edge only, so holding the control does not ask again
                // every frame.
                if (held && !sheathe_held) player->sheathing->requested = true;
                sheathe_held = held;
            }
            return exchanged(mask & ~(kWalk | kSheathe));
        }
        // Blocked input must not leave a walk or an unserved sheathe request behind for the next
        // update.
        if (auto& walk = world.controls.walking) walk->held = false;
        if (player && player->sheathing) player->sheathing->requested = false;
        sheathe_held = false;
    }
    if (blocked) return 0;
    if (menu) return exchanged(controls.japanese_menu_buttons(settings.circle_confirm));
    return exchanged(controls.buttons());
}

// Order matters: `forget` resets the selection before `experiment::sync` reads it, and the final
// clamp needs the finished snapshot.
void Tools::sync(const campaign::Content& content, uint64_t content_generation) {
    const Session* session = gameplay(content);
    player_editable = false;
    if (session) {
        const auto* p = session->world.player();
        player_editable = !cinematic(*session) && !scripted(*session) && p && p->health > 0;
    }
    // True on the first call as well, since an empty optional differs from every number. The body
    // list is built only then, not every frame.
    const bool fresh = generation != content_generation;
    if (fresh) {
        bodies = session ? body_list(*session) : std::vector<settings::menu::Entry>{};
        forget(*this);
        generation = content_generation;
    }
    snapshot.clear();
    controllable = false;
    experiment::sync(debug, content.kind(), session);
    game_camera.reset();
    if (const auto* story = std::get_if<campaign::content::Story>(&content.value)) {
        player = 0;
        game_camera = pose(story->host.playback.camera);
    } else if (session && cinematic(*session)) {
        // A cinematic runs its own game state, so the tick and view come from the director instead
        // of the session's world.
        const auto& game = session->director->director.game;
        tick = game.tick;
        debug.orbit_camera.reset();
        debug.trail.clear();
        game_camera = pose(game.view);
    } else if (session) {
        const auto& world = session->world;
        const auto* p = world.player();
        controllable = world.player_can_orbit() && p && (p->flags & kNoCameraControl) == 0;
        tick = world.tick;
        // One point per simulation tick: a paused world adds nothing, and a tick that went
        // backwards, as after a rewind, starts the trail anew.
        if (p && tick != debug.trail_tick) {
            if (tick < debug.trail_tick) debug.trail.clear();
            debug.trail.push_back({float(p->position.x), float(p->position.y), float(p->position.z)});
            while (debug.trail.size() > debug::Debug::kTrailLength) debug.trail.pop_front();
            debug.trail_tick = tick;
        }
        player = world.player_id;
        // Set from the player only for new content, so a destination chosen later is not
        // overwritten each frame.
        if (fresh && p) debug.target = {p->position.x, p->position.y, p->position.z};
        snapshot.reserve(world.agents.size());
        for (size_t i = 0; i < world.agents.size(); ++i) snapshot.push_back(summary(world.agents[i], i));
        game_camera = pose(world.camera.view);
    }
    // With 5 actors a selection of 9 becomes 4. The empty case is separate because `size() - 1`
    // would wrap to a huge index.
    debug.selected_actor = snapshot.empty() ? 0 : std::min(debug.selected_actor, snapshot.size() - 1);
}

// Stores the frame time before the early return, because `update_camera` eases by it even while
// the menu is open.
void Tools::advance(::morvek_pc::controls::Controls& controls, float frame_seconds, bool game,
                    const settings::navigation::Navigation& navigation) {
    camera_relative = navigation.camera_relative;
    seconds = frame_seconds;
    if (!game) {
        debug.looking = false;
        return;
    }
    const auto target = follow_target(*this);
    if (target) follow(*this, *target);
    // The click is taken once and cleared, so it recentres a single time; without a target it is
    // discarded rather than kept for later.
    const bool recenter = controls.pad.right_stick_click;
    controls.pad.right_stick_click = false;
    if (recenter && target) behind(camera, target->facing);
    const auto stick = controls.sticks()[1];
    camera.analog_look(stick[0], stick[1], frame_seconds, navigation);
    if (auto& free = debug.free_camera) free->advance(controls, frame_seconds, float(debug.flight_speed) * 1000.0f);
}

// Rebuilds the orbit camera from nothing each frame, so losing the target also removes the camera.
void Tools::update_camera(const campaign::Content& content, presentation::ContentDrawing& drawing,
                          const settings::Settings& settings, float blend, renderer::Renderer* renderer) {
    debug.orbit_camera.reset();
    const auto target = follow_target(*this);
    if (!target) {
        debug.camera_actor.reset();
        // With camera-relative steering the orbit keeps its target and tick through a moment
        // without a target.
        if (!camera_relative) {
            camera.target.reset();
            camera.tick.reset();
        }
        return;
    }
    follow(*this, *target);
    std::array<float, 3> point = camera.blended_focus(blend);
    // Lives to the end of the function because the pointer below may still refer to it when the
    // camera is placed.
    const visuals::surfaces::Surfaces none;
    const visuals::surfaces::Surfaces* surfaces = &none;
    const Session* session = gameplay(content);
    if (render::Drawing* d = drawing.gameplay(); session && d) {
        // The drawn pose's interpolated root replaces the blended focus when there is one, so the
        // camera follows the actor as drawn between ticks.
        if (session->interpolation)
            if (const auto root = session->interpolation->root(session->world.tick, target->index, blend))
                point = {(*root)[0], (*root)[1] - kTargetRise, (*root)[2]};
        // If the surfaces cannot be built, the empty set stays in use and the camera is placed
        // without collision instead of failing the frame.
        if (renderer)
            if (auto built = d->navigation_surfaces(*session, *renderer); built.ok()) surfaces = *built;
    }
    debug.orbit_camera = camera.camera_at(point, seconds, settings.navigation, *surfaces);
}

}  // namespace morvek_pc::morvek2::native::tools
