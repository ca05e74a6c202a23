#include "pc/visuals/appearance/visit.h"

#include <algorithm>
#include <variant>

#include "assets/weapon/equipment.h"
#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/appearance/cast_frame.h"
#include "pc/visuals/appearance/presentation.h"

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
    // Without the appearance library's player bodies the walk is the
    // roster pass (the cast's actors in their bodies), the cast's
    // equipment and the player's.
    const auto* equipment = models ? models->player_equipment() : nullptr;
    const auto* cast = models ? models->actor_cast() : nullptr;
    std::optional<cast::CastFrame> dressed;
    if (cast) dressed.emplace(*cast, game, frame, presented);
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    bool player_seen = false;
    render_mesh::visit_character_parts(
        game, presented, [&](const interpolation::Part& key, render_mesh::Geometries geometries,
                             const Matrix& matrix) {
            if (dressed && dressed->visit(key, filter, visitor)) return;
            const auto* actor_part = std::get_if<part::Actor>(&key);
            if (player && actor_part && actor_part->owner == player->id) {
                player_seen = true;
                // The equipment's attachments replace the held and stowed
                // weapons.
                if (equipment && !body_part(*player, actor_part->node)) return;
            }
            if (filter && !filter(key)) return;
            visitor(key, geometries, interpolation::Frame::transform(frame, key, matrix));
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
    const RenderedActor drawn = rendered_actor(game, *player, presented);
    const auto matrices = rendered_matrices(*drawn, presented, frame);
    visit_attachments(*drawn, *equipment, matrices, presented, filter, visitor);
}

void visit_parts(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                 const interpolation::Frame* frame, const render_mesh::PartCallback& visitor) {
    visit_parts_filtered(game, presented, models, frame, nullptr, visitor);
}

}  // namespace morvek_pc::visuals::appearance
