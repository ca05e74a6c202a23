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
#include "pc/settings/menu.h"

namespace morvek_pc::debug {

namespace {

using morvek_core::game::Game;

constexpr const char* kNoPlayer = "Missing player actor";
constexpr size_t kInventoryRows = 19;  // slots 0 to 18; slot 19 never has a row

void camera_reset(Debug& d) {
    d.free_camera.reset();
    d.camera_actor.reset();
    d.orbit_camera.reset();
    d.looking = false;
    d.teleport_armed = false;
    d.place_actor = false;
}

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
    d.bandages = player.bleeding ? std::optional<uint16_t>(player.bleeding->bandages) : std::nullopt;
    d.armor = game.combat.armor;
}

// The selected guard's override and profile rows.
void profile_rows(Debug& d, const Game& game) {
    namespace profiles = morvek_core::ai::profiles;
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
    d.combat_profile = settings.applies(*actor, mission, game.player, game.intelligence.difficulty)
                           ? uint8_t(profiles::combat(settings, *actor))
                           : Debug::kAuthoredAi;
}

// The view the tools look through: the orbit camera, else the game's.
camera::Camera view_of(const Debug& d, const Game& game) {
    return d.orbit_camera ? *d.orbit_camera : camera::Camera::from_game(game);
}

}  // namespace

morvek_assets::Result<Debug> Debug::create(const Game& game) {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return morvek_assets::fail(kNoPlayer);
    Debug out;
    out.selected_actor = game.player;
    out.target = {player->position.x, player->position.y, player->position.z};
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
    if (camera_actor && !followed_actor(game)) camera_reset(*this);
    profile_rows(*this, game);
    // 3. to 5.
    mirror(*this, game, *player);
    record_trail(game.tick, position_of(*player));
    return {};
}

morvek_assets::Status Debug::reload(const Game& game) {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return morvek_assets::fail(kNoPlayer);
    click_teleport = false;
    click_kill = false;
    MORVEK_TRY(update(game));
    camera_reset(*this);
    imported_actor_models.clear();
    actors_edited = false;
    bookmark.reset();
    light.reset();
    light_follow = false;
    selected_actor = game.player;
    target = {player->position.x, player->position.y, player->position.z};
    auto listed = terrain::surfaces(game);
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
    if (tick == trail_tick) return;
    if (tick < trail_tick) trail.clear();
    trail_tick = tick;
    trail.push_back(position);
    if (trail.size() > kTrailLength) trail.pop_front();
}

void Debug::clear_trail() {
    trail.clear();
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
        if (!(dx * dx + dy * dy + dz * dz < kTeleport)) continue;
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

camera::Camera& Debug::free_camera_on(const Game& game) {
    if (!free_camera) free_camera = view_of(*this, game);
    camera_actor.reset();
    return *free_camera;
}

void Debug::focus(const Game& game, bool overhead) { (void)focus_inspection(inspection::GameScene(game), overhead); }

void Debug::toggle_camera(const Game& game) { (void)toggle_inspection_camera(inspection::GameScene(game)); }

const morvek_core::actor::Actor* Debug::followed_actor(const Game& game) const {
    if (!camera_actor) return nullptr;
    const morvek_core::actor::Actor* actor = game.roster.get(camera_actor->index);
    return actor && uint64_t(actor->id) == camera_actor->serial ? actor : nullptr;
}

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
        if (click_kill && owner->index == game.player) continue;
        const Vec3 min{float(slot.position.x) - float(slot.extent[0]), float(slot.position.y) - float(slot.extent[1]),
                       float(slot.position.z) - float(slot.extent[2])};
        const Vec3 max{float(slot.position.x) + float(slot.extent[0]), float(slot.position.y) + float(slot.extent[1]),
                       float(slot.position.z) + float(slot.extent[2])};
        const auto t = ray_box(origin, direction, min, max);
        if (t && (!nearest || *t < nearest->first)) nearest = {{*t, owner->index}};
    }
    if (!nearest) return std::nullopt;
    selected_actor = nearest->second;
    inspect_actor = true;
    return nearest->second;
}

namespace {

using Kind = settings::menu::Item::Kind;
using morvek_assets::fail;

constexpr const char* kNoView = "Start a mission or a 3D cutscene before using the camera.";
constexpr const char* kNoLightView = "Start a mission or a 3D cutscene before placing a light.";
constexpr const char* kNoInspectView = "Start a mission or a 3D cutscene before inspecting lights.";
constexpr const char* kNoPlayerHere = "No player in this scene";
constexpr const char* kGone = "The selected actor is no longer in this mission";
constexpr int32_t kTargetLimit = 320000;
constexpr float kLightLimit = 320000.0f;
constexpr uint16_t kFlightSpeed = 12;
constexpr std::array<uint16_t, 6> kSpeeds{25, 50, 100, 200, 400, 0};

// The view the tools look through: the free camera, the orbit camera, the
// scene's own.
std::optional<camera::Camera> current_view(const Debug& d, const inspection::Scene& scene) {
    if (d.free_camera) return d.free_camera;
    if (d.orbit_camera) return d.orbit_camera;
    return scene.camera();
}

// The on/off rows.
bool* switch_of(Debug& d, Kind kind) {
    switch (kind) {
        case Kind::CleanPhotoView: return &d.photo_mode;
        case Kind::Hitboxes: return &d.hitboxes;
        case Kind::SoundTriggers: return &d.sound_triggers;
        case Kind::SightBounds: return &d.sight;
        case Kind::CollisionSurfaces: return &d.collision;
        case Kind::CollisionOnly: return &d.collision_only;
        case Kind::PatrolPaths: return &d.patrols;
        case Kind::EventRegions: return &d.events;
        case Kind::ActorLabels: return &d.labels;
        case Kind::XrayOverlays: return &d.xray;
        case Kind::PlayerTrail: return &d.show_trail;
        case Kind::ActorStateDisplay: return &d.inspect_actor;
        default: return nullptr;
    }
}

int32_t rounded(float v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(double(v));
    return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

std::array<int32_t, 3> rounded(const Vec3& p) { return {rounded(p[0]), rounded(p[1]), rounded(p[2])}; }

// (p + step) mod n in 0 to n − 1.
size_t stepped(size_t p, int32_t step, size_t n) {
    const int64_t length = int64_t(n);
    const int64_t moved = (int64_t(p) + step) % length;
    return size_t(moved < 0 ? moved + length : moved);
}

morvek_assets::Result<size_t> axis_of(const settings::menu::Item& item, const char* what) {
    if (item.payload() > 2) return fail(morvek_assets::format("Invalid {} axis {}", what, item.payload()));
    return size_t(item.payload());
}

}  // namespace

morvek_assets::Result<bool> Debug::change_tool(const inspection::Scene& scene, const settings::menu::Item& item,
                                               int32_t step) {
    const Kind kind = item.kind();
    if (kind == Kind::SnapToFloor) {
        snap_to_floor = !snap_to_floor;
        return true;
    }
    if (bool* on = switch_of(*this, kind)) {
        *on = !*on;
        return true;
    }
    switch (kind) {
        case Kind::SightTargetStance:
            sight_stance = uint8_t(stepped(sight_stance, step, 3));
            return true;
        case Kind::FreeCamera: MORVEK_TRY(toggle_inspection_camera(scene)); return true;
        case Kind::FlightSpeed:
            flight_speed = uint16_t(std::clamp<int64_t>(int64_t(flight_speed) + 2 * int64_t(step), 2, 100));
            return true;
        case Kind::CameraFieldOfView: {
            const std::optional<camera::Camera> view = current_view(*this, scene);
            if (!view) return fail(kNoView);
            camera_actor.reset();
            if (!free_camera) free_camera = view;
            free_camera->fov = std::clamp(view->fov + 5.0f * float(step), 20.0f, 110.0f);
            return true;
        }
        case Kind::FocusPlayer:
            if (!scene.actor(scene.player())) return fail("No gameplay actor selected.");
            if (!current_view(*this, scene)) return fail(kNoView);
            selected_actor = scene.player();
            MORVEK_TRY(focus_inspection(scene, false));
            return true;
        case Kind::FocusSelectedActor: MORVEK_TRY(focus_inspection(scene, false)); return true;
        case Kind::OverheadView: MORVEK_TRY(focus_inspection(scene, true)); return true;
        case Kind::FollowSelectedActor:
            if (camera_actor) {
                camera_reset(*this);
                return true;
            }
            MORVEK_TRY(follow_selected(scene));
            return true;
        case Kind::SaveCameraBookmark: {
            const std::optional<camera::Camera> view = current_view(*this, scene);
            if (!view) return fail(kNoView);
            bookmark = view;
            return true;
        }
        case Kind::RecallCameraBookmark: {
            if (!bookmark) return fail("No camera bookmark saved");
            const camera::Camera saved = *bookmark;
            camera_reset(*this);
            free_camera = saved;
            return true;
        }
        case Kind::SelectedActor: {
            const std::vector<inspection::Actor> listed = scene.actors();
            if (listed.empty()) return fail("No gameplay actors in this scene.");
            size_t p = 0;
            for (size_t i = 0; i < listed.size(); ++i)
                if (listed[i].index == selected_actor) {
                    p = i;
                    break;
                }
            const size_t before = selected_actor;
            selected_actor = listed[stepped(p, step, listed.size())].index;
            if (camera_actor)
                if (auto followed = follow_selected(scene); !followed.ok()) {
                    selected_actor = before;
                    return fail(followed.error());
                }
            return true;
        }
        case Kind::Teleport: {
            const size_t axis = MORVEK_TRY(axis_of(item, "teleport"));
            const int64_t moved = int64_t(target[axis]) + int64_t(step) * 100;
            target[axis] = int32_t(std::clamp<int64_t>(moved, -kTargetLimit, kTargetLimit));
            return true;
        }
        case Kind::CopyPlayerPosition: {
            const auto player = scene.actor(scene.player());
            if (!player) return fail(kNoPlayerHere);
            target = rounded(player->position);
            return true;
        }
        case Kind::CopyCameraPosition:
            if (!free_camera) return fail("Enable free camera first");
            target = rounded(free_camera->position);
            return true;
        case Kind::SimulationSpeed: {
            const auto at = std::find(kSpeeds.begin(), kSpeeds.end(), simulation_speed_percent);
            const size_t p = at == kSpeeds.end() ? 0 : size_t(at - kSpeeds.begin());
            simulation_speed_percent = kSpeeds[stepped(p, step, kSpeeds.size())];
            return true;
        }
        case Kind::MovableLight:
            if (light) {
                light.reset();
            } else {
                light = MORVEK_TRY(inspection_eye(scene));
            }
            light_follow = false;
            return true;
        case Kind::PlaceLightAtCamera: {
            const std::optional<camera::Camera> view = current_view(*this, scene);
            if (!view) return fail(kNoLightView);
            light = view->position;
            light_follow = false;
            return true;
        }
        case Kind::PlaceLightAbovePlayer: {
            const auto player = scene.actor(scene.player());
            if (!player) return fail(kNoPlayerHere);
            const Vec3& p = player->position;
            light = Vec3{p[0] + 2000.0f, p[1] - 4000.0f, p[2] + 2000.0f};
            light_follow = false;
            return true;
        }
        case Kind::LightFollowsCamera: {
            const std::optional<camera::Camera> view = current_view(*this, scene);
            if (!view) return fail(kNoLightView);
            if (light_follow) {
                light = view->position;
                light_follow = false;
            } else {
                if (!light) light = view->position;
                light_follow = true;
            }
            return true;
        }
        case Kind::Light: {
            const size_t axis = MORVEK_TRY(axis_of(item, "light"));
            const std::optional<camera::Camera> view = current_view(*this, scene);
            if (!view) return fail(kNoLightView);
            light_follow = false;
            if (!light) light = view->position;
            (*light)[axis] = std::clamp((*light)[axis] + 500.0f * float(step), -kLightLimit, kLightLimit);
            return true;
        }
        default: return false;
    }
}

morvek_assets::Result<bool> Debug::reset_tool(const inspection::Scene& scene, const settings::menu::Item& item) {
    const Kind kind = item.kind();
    if (bool* on = switch_of(*this, kind)) {
        *on = false;
        return true;
    }
    switch (kind) {
        case Kind::SnapToFloor: snap_to_floor = true; return true;
        case Kind::SightTargetStance: sight_stance = 0; return true;
        case Kind::FreeCamera:
        case Kind::FollowSelectedActor: camera_reset(*this); return true;
        case Kind::FlightSpeed: flight_speed = kFlightSpeed; return true;
        case Kind::CameraFieldOfView:
            if (free_camera) {
                const std::optional<camera::Camera> own = scene.camera();
                if (!own) return fail("No camera in this scene");
                free_camera->fov = own->fov;
            }
            return true;
        case Kind::SelectedActor:
            selected_actor = scene.player();
            if (camera_actor) MORVEK_TRY(follow_selected(scene));
            return true;
        case Kind::Teleport: {
            const size_t axis = MORVEK_TRY(axis_of(item, "teleport"));
            const auto player = scene.actor(scene.player());
            target[axis] = player ? rounded(player->position[axis]) : 0;
            return true;
        }
        case Kind::SimulationSpeed: simulation_speed_percent = 100; return true;
        case Kind::MovableLight:
            light.reset();
            light_follow = false;
            return true;
        case Kind::LightFollowsCamera:
            if (light_follow) {
                if (const auto view = current_view(*this, scene); view && light) light = view->position;
                light_follow = false;
            }
            return true;
        case Kind::Light: {
            const size_t axis = MORVEK_TRY(axis_of(item, "light"));
            if (light) (*light)[axis] = 0;
            return true;
        }
        default: return false;
    }
}

morvek_assets::Status Debug::toggle_inspection_camera(const inspection::Scene& scene) {
    if (free_camera) {
        camera_reset(*this);
        return {};
    }
    const std::optional<camera::Camera> view = orbit_camera ? orbit_camera : scene.camera();
    const bool followed = camera_actor.has_value();
    if (!followed && !view) return fail(kNoView);
    camera_reset(*this);
    if (!followed) free_camera = view;
    return {};
}

morvek_assets::Status Debug::focus_inspection(const inspection::Scene& scene, bool overhead) {
    std::optional<inspection::Actor> actor = scene.actor(selected_actor);
    if (!actor) actor = scene.actor(scene.player());
    if (!actor) return fail("No gameplay actor selected.");
    const std::optional<camera::Camera> view = current_view(*this, scene);
    if (!view) return fail(kNoView);
    camera_actor.reset();
    if (!free_camera) free_camera = view;
    camera::Camera& c = *free_camera;
    // 3. and 4.: cos and sin of the pitch, the distance folded in.
    const float across = overhead ? 0.020794876f * 18000.0f : 0.9553365f * 6000.0f;
    const float rise = overhead ? 17996.107f : 1773.1213f;
    const Vec3& p = actor->position;
    c.position = {p[0] - std::sin(c.yaw) * across, p[1] - 900.0f - rise, p[2] - std::cos(c.yaw) * across};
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
    camera_actor = camera::Subject{actor->index, actor->serial};
    return {};
}

morvek_assets::Status Debug::focus_light(const inspection::Scene& scene, const lighting::Source& source) {
    const std::optional<camera::Camera> view = current_view(*this, scene);
    if (!view) return fail(kNoInspectView);
    const Vec3& l = source.light.position;
    Vec3 d = {l[0] - view->position[0], l[1] - view->position[1], l[2] - view->position[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0 && std::isfinite(length)) {
        for (float& c : d) c /= length;
    } else {
        d = {};
    }
    const float yaw = std::atan2(d[0], d[2]);
    camera_reset(*this);
    camera::Camera placed;
    placed.position = {l[0] - std::sin(yaw) * 0.9553365f * 4500.0f, l[1] - 1329.841f,
                       l[2] - std::cos(yaw) * 0.9553365f * 4500.0f};
    placed.yaw = yaw;
    placed.pitch = -0.3f;
    placed.fov = view->fov;
    free_camera = placed;
    return {};
}

morvek_assets::Result<Vec3> Debug::inspection_eye(const inspection::Scene& scene) const {
    const std::optional<camera::Camera> view = current_view(*this, scene);
    if (!view) return fail(kNoLightView);
    return view->position;
}

std::optional<Vec3> Debug::light_position(const inspection::Scene& scene) const {
    if (!light_follow) return light;
    const std::optional<camera::Camera> view = current_view(*this, scene);
    if (!view || !light) return std::nullopt;
    return view->position;
}

morvek_assets::Result<camera::Camera> Debug::inspection_camera(const inspection::Scene& scene) {
    if (!free_camera) {
        const std::optional<camera::Camera> view = current_view(*this, scene);
        if (!view) return fail(kNoView);
        camera_actor.reset();
        free_camera = view;
    }
    return *free_camera;
}

std::optional<inspection::Actor> Debug::followed_inspection(const inspection::Snapshot& snapshot) const {
    if (!camera_actor) return std::nullopt;
    const auto actor = snapshot.actor(camera_actor->index);
    if (!actor || actor->serial != camera_actor->serial) return std::nullopt;
    return actor;
}

std::optional<float> ray_box(const Vec3& origin, const Vec3& direction, const Vec3& min, const Vec3& max) {
    float low = 0;
    float high = std::numeric_limits<float>::infinity();
    for (size_t axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        if (std::fabs(d) < 0.000001f) {
            if (o < min[axis] || o > max[axis]) return std::nullopt;
            continue;
        }
        const float t1 = (min[axis] - o) / d;
        const float t2 = (max[axis] - o) / d;
        low = std::max(low, std::min(t1, t2));
        high = std::min(high, std::max(t1, t2));
    }
    if (high >= low) return low;
    return std::nullopt;
}

}  // namespace morvek_pc::debug
