/*
 * Turns the practice tools' state into what a follow or free camera needs. follow_target() picks
 * an actor, or none, from the tools' snapshot; target_point() and follow() take such an actor, and
 * follow() reports it to the orbit camera along with the tools' tick. pose() works from a game
 * view matrix instead and yields nothing when the numbers are unusable. summary() condenses a
 * running agent into the same actor record.
 */
#include "pc/morvek2/native/tools/internal.h"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/camera.h"

namespace morvek_pc::morvek2::native::tools::detail {

// The pointer aims into the content's variant, so it dangles once another alternative is stored
// there; null means the content is not gameplay.
Session* gameplay(campaign::Content& content) {
    auto* g = std::get_if<campaign::content::Gameplay>(&content.value);
    return g ? &g->session : nullptr;
}

const Session* gameplay(const campaign::Content& content) {
    const auto* g = std::get_if<campaign::content::Gameplay>(&content.value);
    return g ? &g->session : nullptr;
}

bool cinematic(const Session& session) { return session.director && session.director->director.active(); }

bool scripted(const Session& session) { return !session.world.free_play(); }

debug::inspection::Snapshot scene(const Tools& tools) {
    return debug::inspection::Snapshot{tools.snapshot, tools.player, tools.game_camera};
}

namespace {

const debug::inspection::Actor* listed(const Tools& tools, size_t index) {
    for (const auto& a : tools.snapshot)
        if (a.index == index) return &a;
    return nullptr;
}

}  // namespace

std::optional<debug::inspection::Actor> follow_target(const Tools& tools) {
    // While a camera actor is set its lookup is final: an empty result does not fall back to the
    // player.
    if (tools.debug.camera_actor) return tools.debug.followed_inspection(scene(tools));
    if (tools.camera_relative && tools.controllable && !tools.debug.free_camera)
        if (const debug::inspection::Actor* a = listed(tools, tools.player)) return *a;
    return std::nullopt;
}

void behind(::morvek_pc::navigation::Orbit& orbit, int16_t heading) {
    constexpr float turn = 2.0f * std::numbers::pi_v<float>;
    // The orbit keeps its yaw within one turn.
    const float yaw = std::fmod(float(heading) * turn / 4096.0f + std::numbers::pi_v<float>, turn);
    // A heading counts 4096 to the turn. fmod keeps the sign of its input, so heading -3072
    // arrives here as -pi/2 and becomes 3pi/2, the yaw that heading 1024 reaches directly.
    orbit.yaw = yaw < 0 ? yaw + turn : yaw;
    orbit.pitch = kBehindPitch;
}

std::array<float, 3> target_point(const debug::inspection::Actor& target) {
    // Up is towards smaller y, so feet at y 500 give a point at y -600.
    return {target.position[0], target.position[1] - kTargetRise, target.position[2]};
}

void follow(Tools& tools, const debug::inspection::Actor& target) {
    tools.camera.observe(tools.tick, ::morvek_pc::navigation::Target{{target.index, target.serial}, target.position,
                                                                     target.facing});
}

std::optional<debug::camera::Camera> pose(const morvek_core::math::Matrix& view) {
    const glm::mat4 world = glm::inverse(renderer::view_matrix(view));
    // The inverted view holds the camera's axes and position in world space; its third column
    // points backwards, hence the minus.
    const glm::vec3 f = -glm::normalize(glm::vec3(world[2]));
    debug::camera::Camera out;
    out.position = {world[3].x, world[3].y, world[3].z};
    out.yaw = std::atan2(f.x, f.z);
    // Rounding can push a unit vector's component just past 1, where asin gives NaN. A NaN from a
    // bad matrix passes through the clamp and is caught below.
    out.pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    out.fov = debug::camera::kGameFieldOfView;
    // A camera not yet placed has a singular view; a pose of NaNs would
    // poison every ray and flight started from it.
    for (const float v : {out.position[0], out.position[1], out.position[2], out.yaw, out.pitch})
        if (!std::isfinite(v)) return std::nullopt;
    return out;
}

debug::inspection::Actor summary(const morvek_core::morvek2::ai::runtime::Agent& agent, size_t index) {
    // The actor's flag of a suspended (dormant) body.
    constexpr uint32_t kSuspended = 0x08;
    const auto& a = agent.actor;
    debug::inspection::Actor out;
    out.index = index;
    // The 16-bit casts keep a negative slot's sign bits from spreading over the kind: kind 5 with
    // slot 3 gives 0x50003. follow() pairs this with the index, so an index taken over by another
    // kind or slot counts as a new actor.
    out.serial = (uint64_t(uint16_t(a.kind)) << 16) | uint16_t(agent.slot);
    out.position = {float(a.position.x), float(a.position.y), float(a.position.z)};
    out.height = a.dimensions[1];
    out.facing = a.rotation.y;
    out.kind = uint16_t(a.kind);
    out.health = a.health;
    out.suspended = (a.flags & kSuspended) != 0;
    return out;
}

}  // namespace morvek_pc::morvek2::native::tools::detail
