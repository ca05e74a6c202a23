#include "pc/visuals/appearance/presentation.h"

#include "core/game/game.h"

namespace morvek_pc::visuals::appearance {

PartOffsets offsets(const Appearance&, const morvek_core::game::Game&, bool, const models::Models&) { return {}; }

std::optional<std::vector<morvek_core::math::Matrix>> transforms(const Appearance&, const morvek_core::game::Game&,
                                                                 bool, const models::Models&) {
    return std::nullopt;
}

RenderedActor rendered_actor(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor,
                             bool presented) {
    RenderedActor out;
    out.borrowed = &actor;
    if (!presented && game.drawing.step == morvek_core::drawing::Step::Normal) return out;
    morvek_core::actor::Actor copy = actor.clone();
    // An actor that cannot be re-posed is drawn by no walk; its own pose
    // stands.
    if (copy.initialize_rendered(game.scene, game.math).ok()) out.owned = std::move(copy);
    return out;
}

std::vector<morvek_core::math::Matrix> rendered_matrices(const morvek_core::actor::Actor& actor, bool presented,
                                                         const interpolation::Frame* frame) {
    std::vector<morvek_core::math::Matrix> out = actor.part_matrices;
    if (!frame) return out;
    for (size_t i = 0; i < out.size() && i < actor.models.size(); ++i)
        out[i] = interpolation::Frame::transform(
            frame, interpolation::part::Actor{actor.id, actor.models[i], actor.drawn_mesh_kind, presented},
            out[i]);
    return out;
}

std::optional<skin::Pose::Severed> attached_severed_pose(const morvek_core::game::Game&, const morvek_core::actor::Actor&,
                                                         std::span<const morvek_assets::model::Part>,
                                                         std::span<const morvek_core::math::Matrix>) {
    return std::nullopt;
}

}  // namespace morvek_pc::visuals::appearance
