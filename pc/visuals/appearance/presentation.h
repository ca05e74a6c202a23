// What the effect geometry asks of a player body when it draws the hero
// through it: offsets or whole transforms of the rig's parts, the substitute
// actor drawn in the hero's place and the pose of its severed parts.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/actor/actor.h"
#include "core/math/math.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::appearance {

// Per scene node of the player's body parts (and held objects), the
// displacement of a body of the model's shape from the model's joints.
using PartOffsets = std::map<size_t, std::array<float, 3>>;

// The player's displacements for a body whose parent list is the player
// model's, as drawn (`presented`, the blended `frame`, which may be null).
// Empty when the restored game's player model or nodes are missing.
PartOffsets offsets(const Appearance& appearance, const morvek_core::game::Game& game, bool presented,
                    const interpolation::Frame* frame);
// The player's part matrices fitted onto a body of another shape; none
// when the restored game's player model or nodes are missing.
std::optional<std::vector<morvek_core::math::Matrix>> transforms(const Appearance& appearance,
                                                                 const morvek_core::game::Game& game, bool presented,
                                                                 const interpolation::Frame* frame);
// One world matrix per body part, built down the body's hierarchy from each
// model part's rotation relative to its parent and the body's own joint
// offsets (`matrices` one per model part, `anchor` the first body part's
// scene matrix, `severed` the dismembered part's index, taken unchanged).
// No matrices give no fitting: an empty list.
std::vector<morvek_core::math::Matrix> retarget(const Appearance& appearance,
                                                std::span<const morvek_assets::model::Part> model_parts,
                                                std::span<const morvek_core::math::Matrix> matrices,
                                                const morvek_core::math::Matrix& anchor,
                                                std::optional<size_t> severed);
// The form of an actor drawn this frame: the roster's actor itself, or a
// clone of it brought into its drawn state.
struct RenderedActor {
    std::optional<morvek_core::actor::Actor> owned;
    const morvek_core::actor::Actor* borrowed = nullptr;

    const morvek_core::actor::Actor& operator*() const { return owned ? *owned : *borrowed; }
    const morvek_core::actor::Actor* operator->() const { return &**this; }
};
// A clone re-posed for drawing when presented or when the game's last
// update did not pose its actors for drawing (the state in which the part
// walk re-poses them too); else the actor itself.
RenderedActor rendered_actor(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor,
                             bool presented);
// The actor's part matrices, each taken from the frame where it holds the
// part's key; `frame` may be null.
std::vector<morvek_core::math::Matrix> rendered_matrices(const morvek_core::actor::Actor& actor, bool presented,
                                                         const interpolation::Frame* frame);
// Where the actor's severed part would be drawn if it still hung from its
// parent in `parts` (the list drawn for the actor, with `matrices`): none
// without a severed part or for a root.
std::optional<skin::Pose::Severed> attached_severed_pose(const morvek_core::game::Game& game,
                                                         const morvek_core::actor::Actor& actor,
                                                         std::span<const morvek_assets::model::Part> parts,
                                                         std::span<const morvek_core::math::Matrix> matrices);

}  // namespace morvek_pc::visuals::appearance
