/*
 * Draws actors in their cast bodies instead of their own. visit takes one part at a time, finds
 * the cast member that owns it and asks pose for that actor's matrices, which are retargeted to
 * the cast body and kept in poses_. The meshes' skin pose is set from them when the visited owner
 * changes. A false result hands the part back, so an actor that cannot be posed keeps its own
 * body.
 */
#include "pc/visuals/appearance/cast_frame.h"

#include <algorithm>
#include <variant>

namespace morvek_pc::visuals::appearance::cast {

namespace part = interpolation::part;
using morvek_core::math::Matrix;

CastFrame::CastFrame(const Cast& cast, const morvek_core::game::Game& game, const interpolation::Frame* frame,
                     bool presented)
    : cast_(cast), game_(game), frame_(frame), presented_(presented) {}

const Pose* CastFrame::pose(uint64_t identity, const Appearance& appearance) {
    // Adding to a std::map moves no entry, so pointers returned earlier stay valid as more actors
    // are posed. Failures are not stored: such an actor is looked up again at its next part.
    if (const auto found = poses_.find(identity); found != poses_.end()) return &found->second;
    const morvek_core::actor::Actor* actor = nullptr;
    for (size_t slot = 0; slot < game_.roster.slots.size() && !actor; ++slot) {
        const auto* held = game_.roster.get(slot);
        if (held && held->id == identity) actor = held;
    }
    if (!actor) return nullptr;
    Pose pose{rendered_actor(game_, *actor, presented_), {}};
    const auto& drawn = *pose.actor;
    // A restored state may name a model the mission lacks or a node past
    // the scene: the actor keeps its own body.
    const auto& models = game_.assets.character_models();
    const auto model = models.find(drawn.drawn_mesh_kind);
    if (model == models.end() || model->second.empty() || drawn.models.empty() ||
        drawn.models.front() >= game_.scene.models.size())
        return nullptr;
    const auto matrices = rendered_matrices(drawn, presented_, frame_);
    if (matrices.empty()) return nullptr;
    const Matrix& anchor = game_.scene.models[drawn.models.front()].local;
    std::optional<size_t> severed;
    // An index past the matrices counts as nothing severed.
    if (drawn.severed && drawn.severed->index < matrices.size()) severed = size_t(drawn.severed->index);
    pose.matrices = retarget(appearance, model->second, matrices, anchor, severed);
    return &poses_.emplace(identity, std::move(pose)).first->second;
}

bool CastFrame::visit(const interpolation::Part& key, const Filter& filter,
                      const render_mesh::PartCallback& visitor) {
    const auto* body = std::get_if<part::Actor>(&key);
    if (!body) return false;
    const auto member = cast_.actors.find(body->owner);
    // An entry naming no appearance dresses nothing.
    if (member == cast_.actors.end() || member->second.appearance >= cast_.appearances.size()) return false;
    const Appearance& appearance = cast_.appearances[member->second.appearance];
    const Pose* pose = this->pose(body->owner, appearance);
    if (!pose) return false;
    // Visits in the order A, A, B, A set the skin three times: B may wear the same appearance and
    // overwrite the pose A left in it.
    if (skinned_ != body->owner) {
        if (appearance.meshes.pose)
            appearance.meshes.pose->set(
                pose->matrices, attached_severed_pose(game_, *pose->actor, appearance.parts, pose->matrices));
        skinned_ = body->owner;
    }
    const auto& nodes = pose->actor->models;
    const auto found = std::find(nodes.begin(), nodes.end(), body->node);
    // Held objects and stowed weapons give way to the equipment.
    if (found == nodes.end()) return true;
    // A node's position in the actor's list is also its part's index in the cast body: with nodes
    // 40, 41 and 42, node 41 takes part 1. Nodes past the body's parts are dropped but still count
    // as dealt with.
    const size_t i = size_t(found - nodes.begin());
    if (i >= appearance.parts.size() || i >= pose->matrices.size()) return true;
    // An empty filter takes the part.
    if (!filter || filter(key)) visitor(key, appearance.parts[i].geometry, pose->matrices[i]);
    return true;
}

}  // namespace morvek_pc::visuals::appearance::cast
