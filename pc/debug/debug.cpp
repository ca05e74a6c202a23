#include "pc/debug/debug.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ai/profiles.h"
#include "core/collision.h"
#include "core/game/game.h"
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
    // 1.
    if (camera_actor && !followed_actor(game)) camera_reset(*this);
    // 2.
    profile_rows(*this, game);
    // 3. to 5.
    mirror(*this, game, *player);
    // 6.
    record_trail(game.tick, position_of(*player));
    return {};
}

morvek_assets::Status Debug::reload(const Game& game) {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return morvek_assets::fail(kNoPlayer);
    // 1.
    click_teleport = false;
    click_kill = false;
    MORVEK_TRY(update(game));
    // 2.
    camera_reset(*this);
    // 3.
    imported_actor_models.clear();
    actors_edited = false;
    bookmark.reset();
    light.reset();
    light_follow = false;
    // 4.
    selected_actor = game.player;
    target = {player->position.x, player->position.y, player->position.z};
    // 5.
    auto listed = terrain::surfaces(game);
    if (!listed) {
        surfaces.clear();
        return morvek_assets::fail(listed.error());
    }
    surfaces = std::move(*listed);
    // 6.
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

void Debug::focus(const Game& game, bool overhead) {
    // 1.
    const morvek_core::actor::Actor* actor = game.roster.get(selected_actor);
    if (!actor) actor = game.roster.get(game.player);
    if (!actor) return;
    // 2.
    camera::Camera& c = free_camera_on(game);
    // 3. and 4.: cos and sin of the pitch, the distance folded into the
    // height.
    const float across = overhead ? 0.020794876f * 18000.0f : 0.9553365f * 6000.0f;
    const float rise = overhead ? 17996.107f : 1773.1213f;
    const Vec3 p = position_of(*actor);
    c.position = {p[0] - std::sin(c.yaw) * across, p[1] - 900.0f - rise, p[2] - std::cos(c.yaw) * across};
    c.pitch = overhead ? -1.55f : -0.3f;
}

morvek_assets::Status Debug::focus_light(const lighting::Source&, const Game&) { return {}; }

void Debug::toggle_camera(const Game& game) {
    if (free_camera) {
        camera_reset(*this);
        return;
    }
    const camera::Camera view = view_of(*this, game);
    const bool followed = camera_actor.has_value();
    camera_reset(*this);
    if (!followed) free_camera = view;
}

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

// The tools come later; the two that play keys reach say so meanwhile.
morvek_assets::Result<bool> Debug::change_tool(const settings::menu::Item& item, int32_t, morvek_core::game::Game&) {
    using Kind = settings::menu::Item::Kind;
    if (item.kind() == Kind::FreeCamera) return morvek_assets::fail("The free camera is not available in this build");
    if (item.kind() == Kind::CleanPhotoView)
        return morvek_assets::fail("The clean photo view is not available in this build");
    return false;
}
morvek_assets::Result<bool> Debug::reset_tool(const settings::menu::Item&, morvek_core::game::Game&) { return false; }

namespace {

constexpr const char* kNoView = "Start a mission or a 3D cutscene before using the camera.";
constexpr int32_t kTargetLimit = 320000;

// The view the tools look through: the free camera, the orbit camera, the
// scene's own.
std::optional<camera::Camera> current_view(const Debug& d, const inspection::Snapshot& scene) {
    if (d.free_camera) return d.free_camera;
    if (d.orbit_camera) return d.orbit_camera;
    return scene.camera;
}

// The on/off rows.
bool* switch_of(Debug& d, settings::menu::Item::Kind kind) {
    using Kind = settings::menu::Item::Kind;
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

morvek_assets::Status follow_selected(Debug& d, const inspection::Snapshot& scene) {
    const auto actor = scene.actor(d.selected_actor);
    if (!actor) return morvek_assets::fail("The selected actor is no longer in this mission");
    camera_reset(d);
    d.camera_actor = camera::Subject{actor->id, actor->serial};
    return {};
}

constexpr std::array<uint16_t, 6> kSpeeds{25, 50, 100, 200, 400, 0};

}  // namespace

// The rows that need only the snapshot; the others are the host's.
morvek_assets::Result<bool> Debug::change_tool(const inspection::Snapshot& scene, const settings::menu::Item& item,
                                               int32_t direction) {
    using Kind = settings::menu::Item::Kind;
    if (item.kind() == Kind::SnapToFloor) {
        snap_to_floor = !snap_to_floor;
        return true;
    }
    if (bool* on = switch_of(*this, item.kind())) {
        *on = !*on;
        return true;
    }
    switch (item.kind()) {
        case Kind::SightTargetStance:
            sight_stance = uint8_t((((int32_t(sight_stance) + direction) % 3) + 3) % 3);
            return true;
        case Kind::FreeCamera: {
            if (free_camera) {
                camera_reset(*this);
                return true;
            }
            const std::optional<camera::Camera> view = orbit_camera ? orbit_camera : scene.camera;
            const bool followed = camera_actor.has_value();
            if (!followed && !view) return morvek_assets::fail(kNoView);
            camera_reset(*this);
            if (!followed) free_camera = view;
            return true;
        }
        case Kind::FlightSpeed:
            flight_speed = uint16_t(std::clamp<int32_t>(int32_t(flight_speed) + 2 * direction, 2, 100));
            return true;
        case Kind::SimulationSpeed: {
            const auto at = std::find(kSpeeds.begin(), kSpeeds.end(), simulation_speed_percent);
            const int32_t p = at == kSpeeds.end() ? 0 : int32_t(at - kSpeeds.begin());
            const int32_t n = int32_t(kSpeeds.size());
            simulation_speed_percent = kSpeeds[size_t(((p + direction) % n + n) % n)];
            return true;
        }
        case Kind::SelectedActor: {
            if (scene.actors.empty()) return morvek_assets::fail("No gameplay actors in this scene.");
            const int32_t n = int32_t(scene.actors.size());
            int32_t p = 0;
            for (int32_t i = 0; i < n; ++i)
                if (scene.actors[size_t(i)].id == selected_actor) p = i;
            selected_actor = scene.actors[size_t(((p + direction) % n + n) % n)].id;
            if (camera_actor) MORVEK_TRY(follow_selected(*this, scene));
            return true;
        }
        case Kind::FollowSelectedActor:
            if (camera_actor) {
                camera_reset(*this);
                return true;
            }
            MORVEK_TRY(follow_selected(*this, scene));
            return true;
        case Kind::Teleport: {
            if (item.payload() > 2) return morvek_assets::fail("Invalid teleport axis");
            int32_t& axis = target[item.payload()];
            const int64_t moved = int64_t(axis) + int64_t(direction) * 100;
            axis = int32_t(std::clamp<int64_t>(moved, -kTargetLimit, kTargetLimit));
            return true;
        }
        case Kind::CopyPlayerPosition: {
            const auto player = scene.actor(scene.player);
            if (!player) return morvek_assets::fail("No player in this scene");
            target = {rounded(player->position[0]), rounded(player->position[1]), rounded(player->position[2])};
            return true;
        }
        default: return false;
    }
}

morvek_assets::Result<bool> Debug::reset_tool(const inspection::Snapshot& scene, const settings::menu::Item& item) {
    using Kind = settings::menu::Item::Kind;
    if (bool* on = switch_of(*this, item.kind())) {
        *on = false;
        return true;
    }
    switch (item.kind()) {
        case Kind::SnapToFloor: snap_to_floor = true; return true;
        case Kind::SightTargetStance: sight_stance = 0; return true;
        case Kind::FreeCamera:
        case Kind::FollowSelectedActor: camera_reset(*this); return true;
        case Kind::FlightSpeed: flight_speed = 12; return true;
        case Kind::SimulationSpeed: simulation_speed_percent = 100; return true;
        case Kind::SelectedActor:
            selected_actor = scene.player;
            if (camera_actor) MORVEK_TRY(follow_selected(*this, scene));
            return true;
        case Kind::Teleport: {
            if (item.payload() > 2) return morvek_assets::fail("Invalid teleport axis");
            const auto player = scene.actor(scene.player);
            target[item.payload()] = player ? rounded(player->position[item.payload()]) : 0;
            return true;
        }
        default: return false;
    }
}

morvek_assets::Result<camera::Camera> Debug::inspection_camera(const inspection::Snapshot& scene) {
    if (!free_camera) {
        const std::optional<camera::Camera> view = current_view(*this, scene);
        if (!view) return morvek_assets::fail(kNoView);
        camera_actor.reset();
        free_camera = view;
    }
    return *free_camera;
}

morvek_assets::Status Debug::focus_light(const inspection::Snapshot& scene, const lighting::Source& source) {
    const std::optional<camera::Camera> view = current_view(*this, scene);
    if (!view) return morvek_assets::fail("Start a mission or a 3D cutscene before inspecting lights.");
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
