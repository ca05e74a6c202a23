/*
 * Keeps the debug tools' state in step with the running game and moves their cameras. create()
 * fills a Debug from a game, update() refreshes the copied rows and the trail, and reload() drops
 * what belonged to the earlier mission. The view comes from the free camera, else the orbit
 * camera, else the game or scene, and the camera methods work by setting or clearing those
 * optionals. Followed actors are held as slot and serial, so they are looked up again at each use.
 * Methods that can fail on a missing player, actor or view report it as a status or an empty
 * result.
 */
#include "pc/debug/debug.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ai/profiles.h"
#include "core/collision.h"
#include "core/game/game.h"
#include "assets/format.h"
#include "pc/renderer/camera.h"
#include "pc/debug/inspection.h"
#include "pc/debug/overlay.h"
#include "pc/lighting/light.h"

namespace morvek_pc::debug {

namespace {

using morvek_assets::fail;
using morvek_core::game::Game;

constexpr const char* kNoPlayer = "Missing player actor";
constexpr size_t kInventoryRows = 19;  // slots 0 to 18; slot 19 never has a row

Vec3 position_of(const morvek_core::actor::Actor& actor) {
    return {float(actor.position.x), float(actor.position.y), float(actor.position.z)};
}

// The rows that copy the game: god mode, never noticed, the inventory,
// bandages and armour.
void mirror(Debug& d, const Game& game, const morvek_core::actor::Actor& player) {
    d.god_mode = player.invulnerable;
    d.stealth = game.intelligence.ignore_player;
    d.inventory.clear();  // keeps its room for the rows
    for (size_t slot = 0; slot < kInventoryRows; ++slot)
        d.inventory.push_back({kInventoryNames[slot], slot, player.inventory[slot]});
    // None means the player is not bleeding, which differs from bleeding with a count of 0.
    d.bandages = player.bleeding ? std::optional<uint16_t>(player.bleeding->bandages) : std::nullopt;
    d.armor = game.combat.armor;
}

// The selected guard's override and profile rows.
void profile_rows(Debug& d, const Game& game) {
    namespace profiles = morvek_core::ai::profiles;
    // Stands for "no override of its own" in the two override rows.
    constexpr uint8_t kFollowGlobal = 255;
    const morvek_core::actor::Actor* actor = game.roster.get(d.selected_actor);
    const profiles::Mission mission = actor ? profiles::Mission::of(game.assets) : profiles::Mission{};
    if (!actor || !profiles::eligible(*actor, mission, game.player)) {
        d.combat_override = Debug::kNotOverridable;
        d.combat_profile = Debug::kAuthoredAi;
        return;
    }
    const profiles::Overrides& own = actor->behavior_overrides;
    d.combat_override = own.combat ? uint8_t(*own.combat) : kFollowGlobal;
    d.idle_override = own.idle ? uint8_t(*own.idle) : kFollowGlobal;
    const profiles::Settings& settings = game.intelligence.behavior_profiles;
    // Settings that do not apply to this actor show as the authored AI, even when an override is
    // set.
    d.combat_profile = settings.applies(*actor, mission, game.player, game.intelligence.difficulty)
                           ? uint8_t(profiles::combat(settings, *actor))
                           : Debug::kAuthoredAi;
}

// The view the tools look through: the orbit camera, else the game's.
camera::Camera view_of(const Debug& d, const Game& game) {
    return d.orbit_camera ? *d.orbit_camera : camera::Camera::from_game(game);
}

constexpr const char* kNoInspectView = "Start a mission or a 3D cutscene before inspecting lights.";
constexpr const char* kGone = "The selected actor is no longer in this mission";

}  // namespace

// Leaves the game's own view in charge and disarms the modes that wait for a click. The bookmark
// and the light are kept; reload() clears those.
void Debug::reset_camera() {
    free_camera.reset();
    camera_actor.reset();
    orbit_camera.reset();
    looking = false;
    teleport_armed = false;
    place_actor = false;
}

// Empty only when neither tool camera is set and the scene has no camera.
std::optional<camera::Camera> Debug::current_view(const inspection::Scene& scene) const {
    if (free_camera) return free_camera;
    if (orbit_camera) return orbit_camera;
    return scene.camera();
}

morvek_assets::Result<Debug> Debug::create(const Game& game) {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return morvek_assets::fail(kNoPlayer);
    Debug out;
    out.selected_actor = game.player;
    out.target = {player->position.x, player->position.y, player->position.z};
    // record_trail() ignores this tick, so the first trail point comes once the game has advanced.
    out.trail_tick = game.tick;
    out.sight_percent = game.intelligence.sight_percent;
    out.inventory.reserve(kInventoryRows);
    mirror(out, game, *player);
    out.surfaces = MORVEK_TRY(terrain::surfaces(game));
    return out;
}

morvek_assets::Status Debug::update(const Game& game) {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return morvek_assets::fail(kNoPlayer);
    // Once the followed actor has left its slot, the orbit camera would look at nothing, so the
    // view falls back to the game's.
    if (camera_actor && !followed_actor(game)) reset_camera();
    profile_rows(*this, game);
    mirror(*this, game, *player);
    record_trail(game.tick, position_of(*player));
    return {};
}

morvek_assets::Status Debug::reload(const Game& game) {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return morvek_assets::fail(kNoPlayer);
    // Click actions are switched off before anything below can fail, so a click in the new mission
    // cannot still teleport or kill.
    click_teleport = false;
    click_kill = false;
    MORVEK_TRY(update(game));
    reset_camera();
    imported_actor_models.clear();
    actors_edited = false;
    bookmark.reset();
    light.reset();
    light_follow = false;
    selected_actor = game.player;
    target = {player->position.x, player->position.y, player->position.z};
    auto listed = terrain::surfaces(game);
    // On failure the old list is emptied first, as its surfaces belong to the earlier mission.
    if (!listed) {
        surfaces.clear();
        return morvek_assets::fail(listed.error());
    }
    surfaces = std::move(*listed);
    occluders.reset();
    trail.clear();
    trail_tick = game.tick;
    return {};
}

void Debug::record_trail(uint64_t tick, const Vec3& position) {
    // One point per game tick: a paused game adds none. A tick that went backwards, as after a
    // rewind, starts the trail afresh, since the old points lie in a future that no longer holds.
    if (tick == trail_tick) return;
    if (tick < trail_tick) trail.clear();
    trail_tick = tick;
    trail.push_back(position);
    // One point is added per call, so removing one is enough to keep the limit.
    if (trail.size() > kTrailLength) trail.pop_front();
}

void Debug::clear_trail() {
    trail.clear();
    // Lets the next record_trail() add a point at any non-zero tick, even the one recorded last.
    trail_tick = 0;
}

void Debug::draw_trail(overlay::Builder& builder) const {
    if (!show_trail) return;
    constexpr float kTeleport = 16'000'000.0f;  // 4000 squared
    constexpr float kRaise = 20.0f;
    constexpr overlay::Colour kTrail{1.0f, 0.85f, 0.2f};
    for (size_t i = 1; i < trail.size(); ++i) {
        const Vec3& a = trail[i - 1];
        const Vec3& b = trail[i];
        const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        // Jumps of 4000 units or more are left as gaps, so a teleport draws no line across the
        // map. The negated test also skips distances that are not a number.
        if (!(dx * dx + dy * dy + dz * dz < kTeleport)) continue;
        // Negative y is up, so subtracting lifts the line off the floor.
        builder.line({a[0], a[1] - kRaise, a[2]}, {b[0], b[1] - kRaise, b[2]}, kTrail);
    }
}

Vec3 Debug::eye(const Game& game) const {
    if (!free_camera && orbit_camera) return orbit_camera->position;
    if (free_camera) return free_camera->position;
    return camera::Camera::from_game(game).position;
}

glm::mat4 Debug::matrix(const Game& game, float aspect) const {
    if (free_camera) return free_camera->matrix(aspect);
    if (orbit_camera) return orbit_camera->matrix(aspect);
    return renderer::game_camera(game.view, aspect);
}

// A camera that is already free keeps its place; otherwise it starts from the orbit or game view,
// so the picture does not jump.
camera::Camera& Debug::free_camera_on(const Game& game) {
    if (!free_camera) free_camera = view_of(*this, game);
    // Without this, update() would reset the free camera when the followed actor disappears.
    camera_actor.reset();
    return *free_camera;
}

// The status is dropped: with no actor or view to use, the call changes nothing.
void Debug::focus(const Game& game, bool overhead) { (void)focus_inspection(inspection::GameScene(game), overhead); }

void Debug::toggle_camera(const Game& game) { (void)toggle_inspection_camera(inspection::GameScene(game)); }

const morvek_core::actor::Actor* Debug::followed_actor(const Game& game) const {
    if (!camera_actor) return nullptr;
    const morvek_core::actor::Actor* actor = game.roster.get(camera_actor->index);
    // A slot can be reused by another actor, so the index alone is not enough; the serial must
    // match too.
    return actor && uint64_t(actor->id) == camera_actor->serial ? actor : nullptr;
}

// Tests the ray against body volumes and selects the owner of the nearest one hit. A miss leaves
// the selection as it was.
std::optional<size_t> Debug::pick_actor(const Game& game, const camera::Point& origin,
                                        const camera::Point& direction) {
    namespace collision = morvek_core::collision;
    const collision::Collision& boxes = game.collision;
    std::optional<std::pair<float, size_t>> nearest;
    for (size_t i = 0; i < boxes.used && i < boxes.slots.size(); ++i) {
        const collision::Slot& slot = boxes.slots[i];
        // An actor's own body volume: owned, not an attack volume, on one
        // of its body parts.
        const auto* owner = slot.owner ? std::get_if<collision::owner::Actor>(&*slot.owner) : nullptr;
        if (!owner || !slot.model || (slot.kind & collision::kKindAttack)) continue;
        const morvek_core::actor::Actor* actor = game.roster.get(owner->index);
        if (!actor || (actor->attribute & morvek_core::actor::kDormant)) continue;
        if (std::find(actor->models.begin(), actor->models.end(), *slot.model) == actor->models.end()) continue;
        // While clicks kill, the player cannot be picked, and an actor behind the player can be
        // hit instead.
        if (click_kill && owner->index == game.player) continue;
        const Vec3 min{float(slot.position.x) - float(slot.extent[0]), float(slot.position.y) - float(slot.extent[1]),
                       float(slot.position.z) - float(slot.extent[2])};
        const Vec3 max{float(slot.position.x) + float(slot.extent[0]), float(slot.position.y) + float(slot.extent[1]),
                       float(slot.position.z) + float(slot.extent[2])};
        const auto t = ray_box(origin, direction, min, max);
        // The strict comparison keeps the earlier slot when two boxes are equally near.
        if (t && (!nearest || *t < nearest->first)) nearest = {{*t, owner->index}};
    }
    if (!nearest) return std::nullopt;
    selected_actor = nearest->second;
    inspect_actor = true;
    return nearest->second;
}

morvek_assets::Status Debug::toggle_inspection_camera(const inspection::Scene& scene) {
    if (free_camera) {
        reset_camera();
        return {};
    }
    // Copied before reset_camera() clears orbit_camera. When an actor is followed, the toggle only
    // ends the following; when none is, it starts a free camera from this view.
    const std::optional<camera::Camera> view = orbit_camera ? orbit_camera : scene.camera();
    const bool followed = camera_actor.has_value();
    if (!followed && !view) return fail(kNoView);
    reset_camera();
    if (!followed) free_camera = view;
    return {};
}

morvek_assets::Status Debug::focus_inspection(const inspection::Scene& scene, bool overhead) {
    // Falls back to the player when the selected actor is gone. Both failures return before any
    // camera state changes.
    std::optional<inspection::Actor> actor = scene.actor(selected_actor);
    if (!actor) actor = scene.actor(scene.player());
    if (!actor) return fail("No gameplay actor selected.");
    const std::optional<camera::Camera> view = current_view(scene);
    if (!view) return fail(kNoView);
    camera_actor.reset();
    if (!free_camera) free_camera = view;
    camera::Camera& c = *free_camera;
    // 3. and 4.: cos and sin of the pitch, the distance folded in.
    const float across = overhead ? 0.020794876f * 18000.0f : 0.9553365f * 6000.0f;
    const float rise = overhead ? 17996.107f : 1773.1213f;
    const Vec3& p = actor->position;
    // Backs away along the current yaw and aims 900 units above the actor. With the actor at the
    // origin, yaw 0 and no overhead view, the camera stands at about (0, -2673, -5732), looking
    // along +z and slightly down.
    c.position = {p[0] - std::sin(c.yaw) * across, p[1] - 900.0f - rise, p[2] - std::cos(c.yaw) * across};
    // The overhead pitch stays just inside kPitchLimit.
    c.pitch = overhead ? -1.55f : -0.3f;
    return {};
}

morvek_assets::Status Debug::follow_selected(const inspection::Scene& scene) {
    const auto actor = scene.actor(selected_actor);
    if (!actor) return fail(kGone);
    free_camera.reset();
    orbit_camera.reset();
    looking = false;
    teleport_armed = false;
    place_actor = false;
    // Only the subject is stored here; until orbit_camera is set again, current_view() gives the
    // scene's camera.
    camera_actor = camera::Subject{actor->index, actor->serial};
    return {};
}

morvek_assets::Status Debug::focus_light(const inspection::Scene& scene, const lighting::Source& source) {
    const std::optional<camera::Camera> view = current_view(scene);
    if (!view) return fail(kNoInspectView);
    const Vec3& l = source.light.position;
    Vec3 d = {l[0] - view->position[0], l[1] - view->position[1], l[2] - view->position[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A camera exactly at the light, or a distance that is not finite, has no usable direction;
    // the zero vector then gives yaw 0.
    if (length > 0 && std::isfinite(length)) {
        for (float& c : d) c /= length;
    } else {
        d = {};
    }
    const float yaw = std::atan2(d[0], d[2]);
    reset_camera();
    camera::Camera placed;
    // Puts the camera 4500 units from the light, on the side it was already viewed from: about
    // 4299 across and 1330 up, which matches the pitch of -0.3.
    placed.position = {l[0] - std::sin(yaw) * 0.9553365f * 4500.0f, l[1] - 1329.841f,
                       l[2] - std::cos(yaw) * 0.9553365f * 4500.0f};
    placed.yaw = yaw;
    placed.pitch = -0.3f;
    // view is a copy, so it outlives the reset above and the zoom is kept.
    placed.fov = view->fov;
    free_camera = placed;
    return {};
}

morvek_assets::Result<Vec3> Debug::inspection_eye(const inspection::Scene& scene) const {
    const std::optional<camera::Camera> view = current_view(scene);
    if (!view) return fail(kNoLightView);
    return view->position;
}

std::optional<Vec3> Debug::light_position(const inspection::Scene& scene) const {
    if (!light_follow) return light;
    const std::optional<camera::Camera> view = current_view(scene);
    // Following moves a light that has been placed; it does not create one.
    if (!view || !light) return std::nullopt;
    return view->position;
}

morvek_assets::Result<camera::Camera> Debug::inspection_camera(const inspection::Scene& scene) {
    if (!free_camera) {
        const std::optional<camera::Camera> view = current_view(scene);
        if (!view) return fail(kNoView);
        // Taking the free camera ends the following, and the caller receives a copy of it.
        camera_actor.reset();
        free_camera = view;
    }
    return *free_camera;
}

std::optional<inspection::Actor> Debug::followed_inspection(const inspection::Snapshot& snapshot) const {
    if (!camera_actor) return std::nullopt;
    const auto actor = snapshot.actor(camera_actor->index);
    // The same slot and serial test as followed_actor(), made against a snapshot.
    if (!actor || actor->serial != camera_actor->serial) return std::nullopt;
    return actor;
}

// Narrows the stretch of the ray that lies between the box's two planes on each axis. The result
// is in multiples of the direction's length: from z 0 along +z, a box from z 5 to 8 gives 5.
std::optional<float> ray_box(const Vec3& origin, const Vec3& direction, const Vec3& min, const Vec3& max) {
    float low = 0;
    float high = std::numeric_limits<float>::infinity();
    for (size_t axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        // Nearly parallel to this pair of planes: dividing would be meaningless, so the ray misses
        // unless it already runs between them.
        if (std::fabs(d) < 0.000001f) {
            if (o < min[axis] || o > max[axis]) return std::nullopt;
            continue;
        }
        const float t1 = (min[axis] - o) / d;
        const float t2 = (max[axis] - o) / d;
        low = std::max(low, std::min(t1, t2));
        high = std::min(high, std::max(t1, t2));
    }
    // As low starts at 0, an origin inside the box gives 0 and a box wholly behind the origin
    // gives none.
    if (high >= low) return low;
    return std::nullopt;
}

}  // namespace morvek_pc::debug
