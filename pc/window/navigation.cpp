// The navigation camera, picking and the actor tools.
#include "pc/window/navigation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/matrix.hpp>

#include "core/ai/programs.h"
#include "core/game/game.h"
#include "pc/debug/terrain.h"
#include "pc/renderer/camera.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

using Kind = settings::menu::Item::Kind;
using morvek_core::game::Game;

}  // namespace

// The cursor counts down from the top edge, so y is flipped. In an 800 by 600 window the cursor
// (200, 150) gives x = 400 / 800 - 1 = -0.5, y = 1 - 300 / 600 = 0.5 and an aspect of 1.33.
DevicePoint device_point(std::array<double, 2> cursor, std::array<uint32_t, 2> size) {
    const double width = size[0] == 0 ? 1.0 : double(size[0]);
    const double height = size[1] == 0 ? 1.0 : double(size[1]);
    return {float(2.0 * cursor[0] / width - 1.0), float(1.0 - 2.0 * cursor[1] / height),
            float(width) / float(height)};
}

int16_t facing_of_heading(int16_t heading) {
    // The remainder keeps the sign of a negative heading, so a turn is added and the remainder
    // taken again: -1024 becomes 3072, which is 270 degrees. The sum is 32 bits wide because 4095
    // * 360 does not fit in 16.
    const int32_t wrapped = ((int32_t(heading) % 4096) + 4096) % 4096;
    return int16_t(wrapped * 360 / 4096);
}

// There is no wrapping here: -90 gives -1024, and a facing outside -2880 to 2879 would not fit the
// result. Both conversions drop the fraction, so 1 degree becomes heading 11, which reads back as
// 0 degrees.
int16_t heading_of_facing(int16_t facing) { return int16_t(int32_t(facing) * 4096 / 360); }

// Whether the orbit applies in the current mode at all. Following an actor also works during the
// death hold, while the camera-relative setting counts only in play.
bool Application::orbit_enabled() const {
    const bool playing = campaign::on<campaign::screen::Playing>(campaign);
    if (showcase.player || benchmarks.running()) return false;
    if (settings.navigation.camera_relative && playing) return true;
    return debug.camera_actor && (playing || campaign::on<campaign::screen::DeathHold>(campaign));
}

// Narrower than orbit_enabled: the orbit may be on yet blocked for the moment. advance_navigation
// keeps the orbit's state in that case and discards it only when the mode itself is off. The pad
// test applies to the player alone, not to a followed actor.
bool Application::orbit_available() const {
    if (!orbit_enabled() || debug.free_camera) return false;
    const Game& game = campaign.game;
    if (debug.camera_actor) return debug.followed_actor(game) != nullptr;
    return game.player_can_orbit() && !(game.player_actor().pad.held & 0x0004);
}

// Turns the subject's heading into radians and adds half a turn, so heading 1024 gives a yaw of pi
// / 2 + pi, about 4.71. The player is the subject when no actor is followed.
void Application::recenter_orbit() {
    const Game& game = campaign.game;
    const morvek_core::actor::Actor* subject = debug.followed_actor(game);
    const int16_t heading = (subject ? *subject : game.player_actor()).rotation[1];
    orbit.yaw = float(heading) * 2.0f * std::numbers::pi_v<float> / 4096.0f + std::numbers::pi_v<float>;
    orbit.pitch = -0.22f;
}

// Gives no camera when the orbit is blocked or there is no view. The blend places the focus
// between two ticks; the seconds go to the orbit's own motion.
std::optional<debug::camera::Camera> Application::navigation_camera(float blend, float seconds) {
    if (!orbit_available()) return std::nullopt;
    const Game& game = campaign.game;
    observe_orbit();
    if (!view) return std::nullopt;
    // With interpolation off, or in retro mode, the blend is fixed at 1, so the focus is the
    // latest position rather than one between ticks.
    const float used = settings.graphics.interpolation && !settings.retro ? blend : 1.0f;
    const morvek_core::actor::Actor* followed = debug.followed_actor(game);
    const size_t subject = (followed ? *followed : game.player_actor()).id;
    const visuals::surfaces::Surfaces& surfaces = view->navigation_surfaces(game);
    navigation::Point focus;
    if (const auto root = view->history.root(game.tick, subject, used)) {
        focus = {(*root)[0], (*root)[1] - 1100.0f, (*root)[2]};
    } else {
        // With no drawn root for the subject, the focus is mixed from the two observed points: at
        // a blend of 0.25, 100 and 200 give 125. The clamp keeps it from running past either one.
        const float b = std::clamp(used, 0.0f, 1.0f);
        for (size_t i = 0; i < 3; ++i) focus[i] = orbit.previous[i] * (1.0f - b) + orbit.focus[i] * b;
    }
    return orbit.camera_at(focus, seconds, settings.navigation, surfaces);
}

// Takes real seconds, and ends by running navigation_camera with its result dropped. That call
// gets zero seconds while suspended, so no time passes for the orbit.
void Application::advance_navigation(double seconds) {
    const bool recenter = controls.pad.right_stick_click;
    // The click is used up before any early return, so one made while the orbit is off cannot
    // recenter it later.
    controls.pad.right_stick_click = false;
    if (!orbit_enabled()) {
        // This must come before the reset below, which clears the mouse_look flag tested here.
        if (orbit.mouse_look) release_pointer();
        orbit = {};
        debug.orbit_camera.reset();
        return;
    }
    observe_orbit();
    const bool available = orbit_available();
    if (!available && orbit.mouse_look) release_pointer();
    const bool suspended = is_suspended();
    if (focused && !menu.open && !suspended && available) {
        if (recenter) recenter_orbit();
        const auto stick = controls.sticks()[1];
        orbit.analog_look(stick[0], stick[1], float(seconds), settings.navigation);
    }
    (void)navigation_camera(1.0f, suspended ? 0.0f : float(seconds));
}

void Application::pick_debug_target() {
    if (debug.studio_presentation || !view) return;
    const Game& game = campaign.game;
    const DevicePoint point = device_point(cursor, view->size);
    glm::mat4 view_projection;
    // The ray has to come from the camera in use, or a click would hit something other than what
    // is under the pointer. The free camera wins over the orbit camera, and the game's own view is
    // the fallback.
    if (debug.free_camera)
        view_projection = debug.free_camera->matrix(point.aspect);
    else if (debug.orbit_camera)
        view_projection = debug.orbit_camera->matrix(point.aspect);
    else
        view_projection = renderer::game_camera(game.view, point.aspect);
    const debug::camera::Ray ray = debug::camera::ray(view_projection, point.x, point.y);
    if (debug.teleport_armed || debug.click_teleport || debug.place_actor) {
        const auto hit = debug::terrain::pick(debug.surfaces, ray.origin, ray.direction);
        if (!hit) {
            menu.notice = "No collision floor at that point";
        } else {
            debug.target = *hit;
            if (!debug.place_actor) {
                // teleport reads the snap flag from debug, so it is switched off for a point that
                // was itself picked on a floor. The status is held instead of returned at once, so
                // the flag is put back after a failure too.
                const bool snap = debug.snap_to_floor;
                debug.snap_to_floor = false;
                const Status teleported = teleport();
                debug.snap_to_floor = snap;
                if (!teleported.ok()) menu.notice = teleported.error();
            } else {
                // Placing takes one pick: the mode ends and the menu returns to the actor page,
                // with debug.target now holding the point for the next edit.
                debug.place_actor = false;
                menu.open = true;
                menu.page = settings::menu::Page::TeleportActor;
                menu.selected = 0;
                menu.hovered.reset();
                menu.notice.clear();
                menu.editing.reset();
                menu.moved = false;
                release_pointer();
            }
        }
    } else {
        // edit_actor works on debug.selected_actor, so the kill below relies on this call having
        // stored the actor it hit.
        const bool hit = debug.pick_actor(game, ray.origin, ray.direction).has_value();
        if (debug.click_kill) {
            if (hit) {
                const Status killed = edit_actor(Kind::KillSelectedActor);
                if (!killed.ok()) menu.notice = killed.error();
            } else {
                menu.notice = "No NPC at that point";
            }
            debug.notice = debug::Notice{menu.notice, clock()};
        }
    }
    update_view();
}

Status Application::teleport() {
    if (!campaign::on<campaign::screen::Playing>(campaign)) return fail("Start a mission before teleporting");
    // The recording stops before the move is tried, so it stays stopped even if the move is
    // refused. A refusal also leaves teleport_armed set, and the next click tries again.
    recording.stop_for_edit(menu.notice);
    const auto& t = debug.target;
    MORVEK_TRY(campaign.game.teleport_player({t[0], t[1], t[2]}, debug.snap_to_floor));
    debug.teleport_armed = false;
    menu.notice = "Player teleported; hazards still apply";
    controls.clear();
    return {};
}

Status Application::pick_teleport_destination() {
    if (!campaign::on<campaign::screen::Playing>(campaign)) return fail("Start a mission before teleporting");
    (void)debug.free_camera_on(campaign.game);
    debug.teleport_armed = true;
    // pick_debug_target would place an actor instead of teleporting if this stayed set. Clearing
    // click_kill keeps a later click, once the teleport has disarmed itself, from killing.
    debug.place_actor = false;
    debug.click_kill = false;
    menu.open = false;
    return {};
}

// Copying a position and starting a pick change no actor, so they return before the recording is
// stopped and before records are disallowed. The other kinds reach the shared ending only when
// they succeed.
Status Application::edit_actor(settings::menu::Item::Kind kind) {
    Game& game = campaign.game;
    if (!campaign::on<campaign::screen::Playing>(campaign) || showcase.player || benchmarks.running())
        return fail("Start a mission before editing actors");
    const size_t selected = debug.selected_actor;
    if (kind == Kind::CopySelectedPosition) {
        const morvek_core::actor::Actor* actor = game.roster.get(selected);
        if (!actor) return fail("Actor no longer exists");
        debug.target = {actor->position.x, actor->position.y, actor->position.z};
        menu.spawn_facing = facing_of_heading(actor->rotation[1]);
        return {};
    }
    if (kind == Kind::PickPointOnFloor) {
        (void)debug.free_camera_on(game);
        debug.teleport_armed = false;
        debug.place_actor = true;
        debug.click_teleport = false;
        debug.click_kill = false;
        menu.open = false;
        return {};
    }
    recording.stop_for_edit(menu.notice);
    const int16_t heading = heading_of_facing(menu.spawn_facing);
    const auto& t = debug.target;
    const morvek_core::math::Vector3<int32_t> destination{t[0], t[1], t[2]};
    switch (kind) {
        case Kind::PlaceNewActor: {
            if (!view) return fail("Renderer is not ready");
            if (!view->library) return fail("Wait for the model library to finish loading");
            auto imported = visuals::appearance::library::import::import_actor(game, *view->library, menu.spawn_key,
                                                                               debug.imported_actor_models);
            if (!imported.ok()) return fail(imported.error());
            const auto program = morvek_core::ai::programs::Programs::decode(uint16_t(imported->think));
            if (!program.ok()) return fail(program.error());
            const auto placed = game.place_actor(size_t(imported->actor.character), uint16_t(imported->actor.model),
                                                 *program, destination, heading, debug.snap_to_floor);
            if (!placed.ok()) return fail(placed.error());
            if (morvek_core::actor::Actor* actor = game.roster.get_mut(*placed); actor && imported->voice_bank)
                actor->sound_kind = imported->voice_bank;
            // These are set here as well as at the end because the asset refreshes below can
            // return early with the actor already in the game.
            debug.selected_actor = *placed;
            debug.actors_edited = true;
            tiles.editor.records_allowed = false;
            // The actor stays placed when its models or sounds fail.
            MORVEK_TRY(view->refresh_actor_assets(game, settings));
            if (audio)
                MORVEK_TRY(audio->refresh_actor_bank(assets, campaign));
            menu.notice = "Placed actor #" + std::to_string(*placed) + ". Edits last until retry.";
            break;
        }
        case Kind::MoveSelectedHere:
            MORVEK_TRY(game.move_actor(selected, destination, heading, debug.snap_to_floor));
            menu.notice = "Moved actor #" + std::to_string(selected) + "; its previous patrol route was cleared.";
            break;
        case Kind::RemoveSelected:
            MORVEK_TRY(game.remove_actor(selected));
            // The removed id must not stay selected, so the selection falls back to the player.
            debug.selected_actor = game.player;
            menu.notice = "Removed actor #" + std::to_string(selected) + ". Retry restores the original layout.";
            break;
        case Kind::KillSelectedActor:
            MORVEK_TRY(game.kill_actor(selected));
            menu.notice = "Killed actor #" + std::to_string(selected) + ". Mission objectives may advance.";
            break;
        default:
            return {};
    }
    // 9. An edited cast sets no tile-mission record.
    debug.actors_edited = true;
    tiles.editor.records_allowed = false;
    if (view) view->reset_interpolation(game);
    return debug.update(game);
}

}  // namespace morvek_pc::window
