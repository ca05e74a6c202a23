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

// Maps a cursor position to the -1 to 1 range picking uses, with y flipped so that up is positive,
// and adds the aspect ratio. In a 1920 by 1080 window the cursor {960, 270} gives x 0, y 0.5 and
// aspect 1.78. A zero width or height counts as 1, which keeps the divisions finite.
DevicePoint device_point(std::array<double, 2> cursor, std::array<uint32_t, 2> size) {
    const double width = size[0] == 0 ? 1.0 : double(size[0]);
    const double height = size[1] == 0 ? 1.0 : double(size[1]);
    return {float(2.0 * cursor[0] / width - 1.0), float(1.0 - 2.0 * cursor[1] / height),
            float(width) / float(height)};
}

// Turns a heading, 4096 units to the turn, into whole degrees from 0 to 359. The second modulo
// brings negative headings into range: -1024 wraps to 3072 and gives 270. Fractions of a degree
// are cut off.
int16_t facing_of_heading(int16_t heading) {
    const int32_t wrapped = ((int32_t(heading) % 4096) + 4096) % 4096;
    return int16_t(wrapped * 360 / 4096);
}

// The way back, without wrapping: 90 gives 1024. Both directions truncate, so a round trip can
// lose a degree: 1 becomes 11, which reads back as 0. From a facing of 2880 the result no longer
// fits int16_t.
int16_t heading_of_facing(int16_t facing) { return int16_t(int32_t(facing) * 4096 / 360); }

// Whether the orbit state is kept at all. The camera-relative setting counts only while playing;
// following an actor also keeps it through the death hold.
bool play::Controller::orbit_enabled() const {
    const bool playing = campaign::on<campaign::screen::Playing>(campaign);
    if (app_.showcase.player || app_.benchmarks.running()) return false;
    if (app_.settings.navigation.camera_relative && playing) return true;
    return app_.debug.camera_actor && (playing || campaign::on<campaign::screen::DeathHold>(campaign));
}

// Whether the orbit may steer the view right now, a narrower test than orbit_enabled.
// advance_navigation drops the orbit's state when that one fails, but keeps it when only this one
// does, as under the free camera or while pad bit 0x0004 is held.
bool play::Controller::orbit_available() const {
    if (!orbit_enabled() || app_.debug.free_camera) return false;
    const Game& game = campaign.game;
    if (app_.debug.camera_actor) return app_.debug.followed_actor(game) != nullptr;
    return game.player_can_orbit() && !(game.player_actor().pad.held & 0x0004);
}

// Puts the camera behind the followed actor, or the player when none is followed. The heading
// becomes radians and half a turn is added: 1024 gives pi/2 + pi, about 4.71.
void play::Controller::recenter_orbit() {
    const Game& game = campaign.game;
    const morvek_core::actor::Actor* subject = app_.debug.followed_actor(game);
    const int16_t heading = (subject ? *subject : game.player_actor()).rotation[1];
    orbit.yaw = float(heading) * 2.0f * std::numbers::pi_v<float> / 4096.0f + std::numbers::pi_v<float>;
    orbit.pitch = -0.22f;
}

// Gives the orbit camera for one frame, or nothing when the orbit is unavailable or there is no
// view yet. The orbit works from the seconds passed in, so a caller that passes 0 lets no time go
// by.
std::optional<debug::camera::Camera> play::Controller::navigation_camera(float blend, float seconds) {
    if (!orbit_available()) return std::nullopt;
    const Game& game = campaign.game;
    observe_orbit();
    if (!app_.view) return std::nullopt;
    // A blend of 1 takes the current tick's position as it is, which is what retro mode and
    // switched-off interpolation want.
    const float used = app_.settings.graphics.interpolation && !app_.settings.retro ? blend : 1.0f;
    const morvek_core::actor::Actor* followed = app_.debug.followed_actor(game);
    const size_t subject = (followed ? *followed : game.player_actor()).id;
    const visuals::surfaces::Surfaces& surfaces = app_.view->navigation_surfaces(game);
    navigation::Point focus;
    if (const auto root = app_.view->history.root(game.tick, subject, used)) {
        focus = {(*root)[0], (*root)[1] - 1100.0f, (*root)[2]};
    } else {
        // Without a recorded root for this subject, blend the orbit's own last two focus points.
        // At 0.25 between 100 and 200 the focus is 125; the clamp keeps it from running past
        // either end.
        const float b = std::clamp(used, 0.0f, 1.0f);
        for (size_t i = 0; i < 3; ++i) focus[i] = orbit.previous[i] * (1.0f - b) + orbit.focus[i] * b;
    }
    return orbit.camera_at(focus, seconds, app_.settings.navigation, surfaces);
}

// Advances the orbit once, ending with a navigation_camera call made for its effect on the orbit;
// the returned camera is dropped. While suspended that call gets 0 seconds.
void play::Controller::advance_navigation(double seconds) {
    // The click is taken before any early return, so one made while the orbit is off or a menu is
    // open does not recenter the camera later.
    const bool recenter = app_.controls.pad.right_stick_click;
    app_.controls.pad.right_stick_click = false;
    if (!orbit_enabled()) {
        // The pointer has to be released first: resetting the orbit clears mouse_look, the flag
        // that tells it is held.
        if (orbit.mouse_look) app_.release_pointer();
        orbit = {};
        app_.debug.orbit_camera.reset();
        return;
    }
    observe_orbit();
    const bool available = orbit_available();
    if (!available && orbit.mouse_look) app_.release_pointer();
    const bool suspended = app_.is_suspended();
    // Looking around needs focus, a closed menu and a running game. Recentering comes before the
    // stick is read, so the stick's turn in the same frame adds to the new yaw.
    if (app_.focused && !app_.menu.open && !suspended && available) {
        if (recenter) recenter_orbit();
        const auto stick = app_.controls.sticks()[1];
        orbit.analog_look(stick[0], stick[1], float(seconds), app_.settings.navigation);
    }
    (void)navigation_camera(1.0f, suspended ? 0.0f : float(seconds));
}

// Carries out a click in the world. An armed tool that needs a floor point comes first; otherwise
// the click picks an actor, and kills it if click_kill is on.
void play::Controller::pick_debug_target() {
    if (app_.debug.studio_presentation || !app_.view) return;
    const Game& game = campaign.game;
    const DevicePoint point = device_point(app_.cursor, app_.view->size);
    glm::mat4 view_projection;
    // The ray needs the matrix of the camera in use: the free camera goes before the orbit camera,
    // and the game's own view is the last resort.
    if (app_.debug.free_camera)
        view_projection = app_.debug.free_camera->matrix(point.aspect);
    else if (app_.debug.orbit_camera)
        view_projection = app_.debug.orbit_camera->matrix(point.aspect);
    else
        view_projection = renderer::game_camera(game.view, point.aspect);
    const debug::camera::Ray ray = debug::camera::ray(view_projection, point.x, point.y);
    if (app_.debug.teleport_armed || app_.debug.click_teleport || app_.debug.place_actor) {
        const auto hit = debug::terrain::pick(app_.debug.surfaces, ray.origin, ray.direction);
        if (!hit) {
            // A miss leaves the tool armed and the old target in place, so the next click can try
            // again.
            app_.menu.notice = "No collision floor at that point";
        } else {
            app_.debug.target = *hit;
            if (!app_.debug.place_actor) {
                // The hit already lies on the chosen floor, so teleport must not snap it again. It
                // reads the flag from the debug state, hence the switch off and back, which also
                // happens when it fails.
                const bool snap = app_.debug.snap_to_floor;
                app_.debug.snap_to_floor = false;
                const Status teleported = teleport();
                app_.debug.snap_to_floor = snap;
                if (!teleported.ok()) app_.menu.notice = teleported.error();
            } else {
                // Placing takes two steps: the click only stores the target, then the menu comes
                // back on the page where the placement is confirmed.
                app_.debug.place_actor = false;
                app_.menu.open = true;
                app_.menu.page = settings::menu::Page::TeleportActor;
                app_.menu.selected = 0;
                app_.menu.hovered.reset();
                app_.menu.notice.clear();
                app_.menu.editing.reset();
                app_.menu.moved = false;
                app_.release_pointer();
            }
        }
    } else {
        const bool hit = app_.debug.pick_actor(game, ray.origin, ray.direction).has_value();
        if (app_.debug.click_kill) {
            if (hit) {
                // edit_actor gets no id from here; it works on debug.selected_actor.
                const Status killed = edit_actor(Kind::KillSelectedActor);
                if (!killed.ok()) app_.menu.notice = killed.error();
            } else {
                app_.menu.notice = "No NPC at that point";
            }
            // Copies the menu's notice, so it must follow the branches above that set it.
            app_.debug.notice = debug::Notice{app_.menu.notice, app_.clock()};
        }
    }
    app_.update_view();
}

// Moves the player to debug.target. The screen is checked before the recording is stopped, so a
// refusal off mission leaves the recording alone.
Status play::Controller::teleport() {
    if (!campaign::on<campaign::screen::Playing>(campaign)) return fail("Start a mission before teleporting");
    app_.recording.stop_for_edit(app_.menu.notice);
    const auto& t = app_.debug.target;
    MORVEK_TRY(campaign.game.teleport_player({t[0], t[1], t[2]}, app_.debug.snap_to_floor));
    // Reached only on success, so a failed move stays armed. click_teleport is not touched and
    // lets the next click teleport too.
    app_.debug.teleport_armed = false;
    app_.menu.notice = "Player teleported; hazards still apply";
    app_.controls.clear();
    return {};
}

Status play::Controller::pick_teleport_destination() {
    if (!campaign::on<campaign::screen::Playing>(campaign)) return fail("Start a mission before teleporting");
    (void)app_.debug.free_camera_on(campaign.game);
    app_.debug.teleport_armed = true;
    // With place_actor still set, the click would open the placement page instead of teleporting.
    // With click_kill set, the click after the teleport would go on to kill.
    app_.debug.place_actor = false;
    app_.debug.click_kill = false;
    app_.menu.open = false;
    return {};
}

// Runs one actor tool from the menu or a click. Copying a position and picking a point only
// prepare the target, so they return before the recording is stopped and the cast is marked as
// edited.
Status play::Controller::edit_actor(settings::menu::Item::Kind kind) {
    Game& game = campaign.game;
    if (!campaign::on<campaign::screen::Playing>(campaign) || app_.showcase.player || app_.benchmarks.running())
        return fail("Start a mission before editing actors");
    const size_t selected = app_.debug.selected_actor;
    if (kind == Kind::CopySelectedPosition) {
        const morvek_core::actor::Actor* actor = game.roster.get(selected);
        if (!actor) return fail("Actor no longer exists");
        app_.debug.target = {actor->position.x, actor->position.y, actor->position.z};
        // The facing is copied with the position, so a later placement or move repeats both; a
        // heading of 1024 shows as 90 degrees.
        app_.menu.spawn_facing = facing_of_heading(actor->rotation[1]);
        return {};
    }
    if (kind == Kind::PickPointOnFloor) {
        (void)app_.debug.free_camera_on(game);
        app_.debug.teleport_armed = false;
        app_.debug.place_actor = true;
        // Left on, click_teleport would make clicks after the placement move the player.
        app_.debug.click_teleport = false;
        app_.debug.click_kill = false;
        app_.menu.open = false;
        return {};
    }
    app_.recording.stop_for_edit(app_.menu.notice);
    const int16_t heading = heading_of_facing(app_.menu.spawn_facing);
    const auto& t = app_.debug.target;
    const morvek_core::math::Vector3<int32_t> destination{t[0], t[1], t[2]};
    switch (kind) {
        // Import and program decoding come before place_actor, so a failure in either adds no
        // actor to the roster.
        case Kind::PlaceNewActor: {
            if (!app_.view) return fail("Renderer is not ready");
            if (!app_.view->library) return fail("Wait for the model library to finish loading");
            auto imported = visuals::appearance::library::import::import_actor(game, *app_.view->library, app_.menu.spawn_key,
                                                                               app_.debug.imported_actor_models);
            if (!imported.ok()) return fail(imported.error());
            const auto program = morvek_core::ai::programs::Programs::decode(uint16_t(imported->think));
            if (!program.ok()) return fail(program.error());
            const auto placed = game.place_actor(size_t(imported->actor.character), uint16_t(imported->actor.model),
                                                 *program, destination, heading, app_.debug.snap_to_floor);
            if (!placed.ok()) return fail(placed.error());
            if (morvek_core::actor::Actor* actor = game.roster.get_mut(*placed); actor && imported->voice_bank)
                actor->sound_kind = imported->voice_bank;
            app_.debug.selected_actor = *placed;
            // Set here as well as after the switch, because a failed refresh below returns early
            // with the actor already in the game.
            app_.debug.actors_edited = true;
            app_.tiles.editor.records_allowed = false;
            // The actor stays placed when its models or sounds fail.
            MORVEK_TRY(app_.view->refresh_actor_assets(game, app_.settings));
            if (app_.audio)
                MORVEK_TRY(app_.audio->refresh_actor_bank(app_.assets, campaign));
            app_.menu.notice = "Placed actor #" + std::to_string(*placed) + ". Edits last until retry.";
            break;
        }
        case Kind::MoveSelectedHere:
            MORVEK_TRY(game.move_actor(selected, destination, heading, app_.debug.snap_to_floor));
            app_.menu.notice = "Moved actor #" + std::to_string(selected) + "; its previous patrol route was cleared.";
            break;
        case Kind::RemoveSelected:
            MORVEK_TRY(game.remove_actor(selected));
            // The removed id must not stay selected, so the selection falls back to the player.
            app_.debug.selected_actor = game.player;
            app_.menu.notice = "Removed actor #" + std::to_string(selected) + ". Retry restores the original layout.";
            break;
        case Kind::KillSelectedActor:
            MORVEK_TRY(game.kill_actor(selected));
            app_.menu.notice = "Killed actor #" + std::to_string(selected) + ". Mission objectives may advance.";
            break;
        default:
            return {};
    }
    // An edited cast sets no tile-mission record.
    app_.debug.actors_edited = true;
    app_.tiles.editor.records_allowed = false;
    // The actor may have jumped; without this, drawing could blend between its old and new places.
    if (app_.view) app_.view->reset_interpolation(game);
    return app_.debug.update(game);
}

}  // namespace morvek_pc::window
