#include "pc/visuals/appearance/visit.h"

#include <algorithm>
#include <variant>

#include "assets/weapon/equipment.h"
#include "assets/wrap.h"
#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/appearance/cast_frame.h"
#include "pc/visuals/appearance/fitting.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::visuals::appearance {

namespace {

namespace part = interpolation::part;
using morvek_assets::weapon::Draw;
using morvek_core::math::Matrix;

constexpr uint16_t kWeaponDrawn = 0x40;

bool body_part(const morvek_core::actor::Actor& actor, size_t node) {
    return std::find(actor.models.begin(), actor.models.end(), node) != actor.models.end();
}

// The equipment's attachments on an actor, each at its body part's matrix
// moved by its offset; one whose body part is past the matrices is left
// out (a restored state may carry such equipment).
void visit_attachments(const morvek_core::actor::Actor& actor, const morvek_assets::weapon::Equipment& equipment,
                       std::span<const Matrix> matrices, bool presented, const Filter& filter,
                       const render_mesh::PartCallback& visitor) {
    const bool drawn = (actor.attribute & kWeaponDrawn) != 0;
    for (size_t i = 0; i < equipment.entries.size(); ++i) {
        const auto& entry = equipment.entries[i];
        if (!attachment_visible(entry.slot, drawn, equipment.draw)) continue;
        const interpolation::Part key{part::Appearance{actor.id, i, presented}};
        if (filter && !filter(key)) continue;
        if (entry.attachment >= matrices.size() || !entry.model) continue;
        Matrix local;
        local.translation = {entry.offset[0], entry.offset[1], entry.offset[2]};
        visitor(key, entry.model->geometry, Matrix::compose(matrices[entry.attachment], local));
    }
}

// The body's displacement at a scene node added to the translation, each
// float rounded half away from zero and saturated.
void displace(Matrix& matrix, const PartOffsets& offsets, size_t node) {
    const auto found = offsets.find(node);
    if (found == offsets.end()) return;
    auto& t = matrix.translation;
    t.x = morvek_assets::wrap::add32(t.x, fitting::to_unit(found->second[0]));
    t.y = morvek_assets::wrap::add32(t.y, fitting::to_unit(found->second[1]));
    t.z = morvek_assets::wrap::add32(t.z, fitting::to_unit(found->second[2]));
}

// A held object carried from its body part as the player's model holds it
// to the same part of the body: the first ancestor up the scene tree that
// is a body part the transforms cover. A node outside the tree (a restored
// state) ends the walk with the matrix unchanged.
Matrix relocated(const morvek_core::game::Game& game, const morvek_core::actor::Actor& drawn,
                 std::span<const Matrix> transforms, const interpolation::Part& key, const interpolation::Frame* frame,
                 bool presented, const Matrix& matrix) {
    const auto& nodes = drawn.models;
    const auto& scene = game.scene.models;
    std::optional<size_t> at = std::get<part::Actor>(key).node;
    // A chain longer than the tree has a loop.
    for (size_t steps = 0; at && *at < scene.size() && steps <= scene.size(); ++steps) {
        at = scene[*at].parent;
        if (!at) break;
        const auto found = std::find(nodes.begin(), nodes.end(), *at);
        if (found == nodes.end()) continue;
        const size_t j = size_t(found - nodes.begin());
        if (j >= transforms.size() || j >= drawn.part_matrices.size()) continue;
        const interpolation::Part anchor{part::Actor{drawn.id, *at, drawn.drawn_mesh_kind, presented}};
        const Matrix old_anchor = interpolation::Frame::transform(frame, anchor, drawn.part_matrices[j]);
        return relocate(matrix, old_anchor, transforms[j]);
    }
    return matrix;
}

// Sets an ordinary skinned mesh's pose for the roster actor `identity`;
// false when the roster or the mission lacks it (a restored state).
bool pose_skin(const morvek_core::game::Game& game, const models::Meshes& meshes, uint64_t identity, bool presented,
               const interpolation::Frame* frame) {
    const morvek_core::actor::Actor* actor = nullptr;
    for (size_t slot = 0; slot < game.roster.slots.size() && !actor; ++slot) {
        const auto* held = game.roster.get(slot);
        if (held && held->id == identity) actor = held;
    }
    if (!actor) return false;
    const RenderedActor drawn = rendered_actor(game, *actor, presented);
    const auto& table = game.assets.character_models();
    const auto model = table.find(drawn->drawn_mesh_kind);
    if (model == table.end()) return false;
    const auto matrices = rendered_matrices(*drawn, presented, frame);
    meshes.pose->set(matrices, attached_severed_pose(game, *drawn, model->second, matrices));
    return true;
}

}  // namespace

bool attachment_visible(size_t visibility, bool weapon_drawn, Draw draw) {
    if (visibility == 4) return true;
    if (!weapon_drawn || draw == Draw::Fixed) return visibility == 0 || visibility == 1;
    if (draw == Draw::Single) return visibility == 2 || visibility == 1;
    return visibility == 2 || visibility == 3;
}

void visit_parts_filtered(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                          const interpolation::Frame* frame, const Filter& filter,
                          const render_mesh::PartCallback& visitor) {
    const auto* equipment = models ? models->player_equipment() : nullptr;
    const auto* cast = models ? models->actor_cast() : nullptr;
    // The player's body and the skinned meshes are the visual model set's;
    // the builders' test sets have neither.
    const auto* set = dynamic_cast<const models::Models*>(models);
    const Appearance* appearance = set && set->player ? &*set->player : nullptr;
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    const auto& table = game.assets.character_models();

    // A restored state may name no player or a model the mission lacks:
    // the player is then drawn in its own model.
    PartOffsets offsets;
    std::optional<std::vector<Matrix>> transforms;
    std::optional<RenderedActor> rendered;
    if (appearance && player) {
        const auto model = table.find(player->drawn_mesh_kind);
        if (model == table.end()) {
            appearance = nullptr;
        } else if (appearance::parents(model->second) == appearance->parents) {
            offsets = appearance::offsets(*appearance, game, presented, frame);
        } else {
            transforms = appearance::transforms(*appearance, game, presented, frame);
            if (transforms)
                rendered = rendered_actor(game, *player, presented);
            else
                appearance = nullptr;
        }
    }
    if (!player) appearance = nullptr;

    std::vector<Matrix> player_matrices;
    if (player && (equipment || (appearance && appearance->meshes.pose))) {
        if (transforms) {
            player_matrices = *transforms;
        } else {
            const RenderedActor drawn = rendered_actor(game, *player, presented);
            player_matrices = rendered_matrices(*drawn, presented, frame);
            const size_t n = std::min(player_matrices.size(), drawn->models.size());
            for (size_t i = 0; i < n; ++i) displace(player_matrices[i], offsets, drawn->models[i]);
        }
        if (appearance && appearance->meshes.pose)
            appearance->meshes.pose->set(player_matrices,
                                         attached_severed_pose(game, *player, appearance->parts, player_matrices));
    }

    std::optional<cast::CastFrame> dressed;
    if (cast) dressed.emplace(*cast, game, frame, presented);
    bool player_seen = false;
    std::optional<uint64_t> skinned;
    render_mesh::visit_character_parts(
        game, presented, [&](const interpolation::Part& key, render_mesh::Geometries geometries,
                             const Matrix& given) {
            if (dressed && dressed->visit(key, filter, visitor)) return;
            // 3.2. The equipment's attachments replace the held and stowed
            // weapons.
            const auto* actor_part = std::get_if<part::Actor>(&key);
            const bool is_player = player && actor_part && actor_part->owner == player->id;
            if (is_player) {
                player_seen = true;
                if (equipment && !body_part(*player, actor_part->node)) return;
            }
            if (filter && !filter(key)) return;
            Matrix matrix = interpolation::Frame::transform(frame, key, given);
            if (is_player && appearance) {
                displace(matrix, offsets, actor_part->node);
                const auto& nodes = player->models;
                const auto found = std::find(nodes.begin(), nodes.end(), actor_part->node);
                if (found != nodes.end()) {
                    const size_t i = size_t(found - nodes.begin());
                    if (i >= appearance->parts.size()) return;
                    if (transforms) {
                        if (i >= transforms->size()) return;
                        matrix = (*transforms)[i];
                    }
                    visitor(key, appearance->parts[i].geometry, matrix);
                    return;
                }
                if (transforms) matrix = relocated(game, **rendered, *transforms, key, frame, presented, matrix);
            }
            if (set && actor_part && skinned != actor_part->owner) {
                const models::Meshes* meshes = set->jointed_source(models::identity(geometries));
                if (meshes && meshes->pose && pose_skin(game, *meshes, actor_part->owner, presented, frame))
                    skinned = actor_part->owner;
            }
            visitor(key, geometries, matrix);
        });

    if (dressed) {
        for (const auto& [identity, pose] : dressed->poses()) {
            // Every posed actor is a cast actor.
            const auto member = cast->actors.find(identity);
            if (member == cast->actors.end()) continue;
            visit_attachments(*pose.actor, member->second.equipment, pose.matrices, presented, filter, visitor);
        }
    }
    if (!equipment || !player_seen) return;
    visit_attachments(*player, *equipment, player_matrices, presented, filter, visitor);
}

void visit_parts(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                 const interpolation::Frame* frame, const render_mesh::PartCallback& visitor) {
    visit_parts_filtered(game, presented, models, frame, nullptr, visitor);
}

}  // namespace morvek_pc::visuals::appearance
