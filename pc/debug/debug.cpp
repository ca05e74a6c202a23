#include "pc/debug/debug.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/game/game.h"
#include "pc/debug/inspection.h"
#include "pc/debug/overlay.h"
#include "pc/lighting/light.h"
#include "pc/settings/menu.h"

namespace morvek_pc::debug {

morvek_assets::Result<Debug> Debug::create(const morvek_core::game::Game& game) {
    Debug out;
    out.selected_actor = game.player;
    if (const auto* player = game.roster.get(game.player))
        out.target = {player->position.x, player->position.y, player->position.z};
    out.sight_percent = game.intelligence.sight_percent;
    out.trail_tick = game.tick;
    return out;
}

void Debug::update(const morvek_core::game::Game&) {}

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
void Debug::focus(const morvek_core::game::Game&) {}
morvek_assets::Status Debug::focus_light(const lighting::Source&, const morvek_core::game::Game&) { return {}; }
// The tools' own state for a new game comes with them.
morvek_assets::Status Debug::reload(const morvek_core::game::Game&) { return {}; }
void Debug::toggle_camera(const morvek_core::game::Game&) {}
const morvek_core::actor::Actor* Debug::followed_actor(const morvek_core::game::Game& game) const {
    if (!camera_actor) return nullptr;
    const morvek_core::actor::Actor* actor = game.roster.get(camera_actor->index);
    return actor && uint64_t(actor->id) == camera_actor->serial ? actor : nullptr;
}
// Body-box picking comes with the debug tools' actor boxes; until then no
// actor is hit.
bool Debug::pick_actor(const morvek_core::game::Game&, const camera::Point&, const camera::Point&) { return false; }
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

void camera_reset(Debug& d) {
    d.free_camera.reset();
    d.camera_actor.reset();
    d.orbit_camera.reset();
    d.looking = false;
    d.teleport_armed = false;
    d.place_actor = false;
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
