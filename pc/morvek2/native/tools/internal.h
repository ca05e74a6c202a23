// What the practice tools' two halves share: the content's session, the
// follow target and the follow camera's placement.
#pragma once

#include <array>
#include <optional>

#include "core/math/math.h"
#include "pc/debug/camera.h"
#include "pc/debug/inspection.h"
#include "pc/morvek2/native/tools.h"

namespace morvek_core::morvek2::ai::runtime {
struct Agent;
}

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::tools::detail {

// Follow targets are looked at this far above their feet.
inline constexpr float kTargetRise = 1100.0f;
inline constexpr float kBehindPitch = -0.22f;

Session* gameplay(campaign::Content& content);
const Session* gameplay(const campaign::Content& content);
// A first-game cinematic runs on the second game's engine.
bool cinematic(const Session& session);
// The player's death, the mission's opening or ending: no free play.
bool scripted(const Session& session);

// The scene the debug rows work over.
debug::inspection::Snapshot scene(const Tools& tools);
// The followed actor while the snapshot lists it; otherwise, with
// camera-relative controls over a controllable player and the free camera
// off, the player.
std::optional<debug::inspection::Actor> follow_target(const Tools& tools);
// The orbit turned behind an actor with that heading.
void behind(::morvek_pc::navigation::Orbit& orbit, int16_t heading);
// The orbit follows `target` at the tools' tick: it snaps behind the actor
// on a new actor, time going back or a jump.
void follow(Tools& tools, const debug::inspection::Actor& target);
std::array<float, 3> target_point(const debug::inspection::Actor& target);
// A game view matrix as a camera pose with the game's field of view; none
// for a matrix without a finite inverse.
std::optional<debug::camera::Camera> pose(const morvek_core::math::Matrix& view);
// What the debug rows and the inspection overlay know of agent `index`.
debug::inspection::Actor summary(const morvek_core::morvek2::ai::runtime::Agent& agent, size_t index);

}  // namespace morvek_pc::morvek2::native::tools::detail
