// The player drawn with a body that is not the second game's own: a humanoid
// body of the appearance library, bound to the renderer with a fifteen-joint
// skeleton built from the player's rig and posed each frame from the rig's
// joint matrices. Such bodies order their joints as the appearance library
// does (the override order); the second game's rig has its own order (the
// native order), and the two tables below translate between them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/visuals/appearance/appearance.h"

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::morvek2::native::render::custom {

// Joints of a humanoid body in either order.
inline constexpr size_t kJoints = 15;
// Override joint → native joint.
inline constexpr std::array<size_t, kJoints> to_native = {0, 1, 2, 3, 4, 9, 10, 6, 7, 8, 12, 13, 14, 5, 11};
// Native joint → override joint; each table undoes the other.
inline constexpr std::array<size_t, kJoints> to_override = {0, 1, 2, 3, 4, 13, 7, 8, 9, 5, 6, 14, 10, 11, 12};

struct Player {
    visuals::appearance::Appearance appearance;    // meshes bound to the renderer
    std::vector<morvek_assets::model::Part> rig;   // kJoints joints in override order, without geometry

    // The model folder's body `body` drawn against `vram`, fitted onto the
    // native rig `native`.
    static morvek_assets::Result<Player> create(std::string_view body, const visuals::pack::Pack& library,
                                                const morvek_assets::texture::Vram& vram,
                                                const settings::Graphics& graphics,
                                                std::span<const morvek_assets::model::Part> native,
                                                renderer::Renderer& renderer);
    // Binds the appearance and builds the skeleton from the native rig's
    // first kJoints parts: "The player has no compatible humanoid rig" for
    // fewer.
    static morvek_assets::Result<Player> from_appearance(visuals::appearance::Appearance appearance,
                                                         std::span<const morvek_assets::model::Part> native,
                                                         renderer::Renderer& renderer);

    // The body's part matrices for the native joint matrices (at least
    // kJoints of them: "Missing player joint matrices" otherwise).
    morvek_assets::Result<std::vector<morvek_core::math::Matrix>> pose(
        std::span<const morvek_core::math::Matrix> native, const morvek_core::math::Matrix& root) const;
    // The same with the native joint `joint` detached when `detached` is
    // set and it is one of the body's joints.
    morvek_assets::Result<std::vector<morvek_core::math::Matrix>> pose_detached(
        std::span<const morvek_core::math::Matrix> native, const morvek_core::math::Matrix& root, bool detached,
        size_t joint) const;
    // Something held at native joint `joint` moved onto the body's matching
    // joint; past the body's joints (or past either list) it stays.
    static morvek_core::math::Matrix attach(const morvek_core::math::Matrix& matrix, size_t joint,
                                            std::span<const morvek_core::math::Matrix> native,
                                            std::span<const morvek_core::math::Matrix> override_joints);
};

// A cutscene poses its actors under an identity base, so its root matrix
// holds the actor's placement: the retargeting anchor is the root's
// rotation at the rig's first joint offset, which leaves the placement to
// the base the retargeting derives (the root matrix itself would drop it
// for a rig whose first joint has no height).
morvek_core::math::Matrix story_anchor(std::span<const morvek_assets::model::Part> rig,
                                       const morvek_core::math::Matrix& root);

}  // namespace morvek_pc::morvek2::native::render::custom
