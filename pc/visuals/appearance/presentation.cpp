#include "pc/visuals/appearance/presentation.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/game/game.h"

namespace morvek_pc::visuals::appearance {

PartOffsets offsets(const Appearance&, const morvek_core::game::Game&, bool, const models::Models&) { return {}; }

std::optional<std::vector<morvek_core::math::Matrix>> transforms(const Appearance&, const morvek_core::game::Game&,
                                                                 bool, const models::Models&) {
    return std::nullopt;
}

std::vector<morvek_core::math::Matrix> retarget(const Appearance& appearance,
                                                std::span<const morvek_assets::model::Part>,
                                                std::span<const morvek_core::math::Matrix> matrices,
                                                const morvek_core::math::Matrix&, std::optional<size_t>) {
    std::vector<morvek_core::math::Matrix> out(appearance.parts.size());
    std::copy_n(matrices.begin(), std::min(out.size(), matrices.size()), out.begin());
    return out;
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

std::optional<skin::Pose::Severed> attached_severed_pose(const morvek_core::game::Game& game,
                                                         const morvek_core::actor::Actor& actor,
                                                         std::span<const morvek_assets::model::Part> parts,
                                                         std::span<const morvek_core::math::Matrix> matrices) {
    namespace w = morvek_assets::wrap;
    if (!actor.severed) return std::nullopt;
    const uint64_t s = actor.severed->index;
    if (s >= parts.size() || parts[s].parent < 0) return std::nullopt;
    // Its parent: the first part carrying the parent number.
    const auto parent = std::find_if(parts.begin(), parts.end(), [&](const morvek_assets::model::Part& part) {
        return part.number == parts[s].parent;
    });
    if (parent == parts.end()) return std::nullopt;
    const size_t p = size_t(parent - parts.begin());
    // A restored state may name a model, a pose or matrices shorter than
    // the severed part: nothing can be attached.
    const auto& models = game.assets.character_models();
    const auto model = models.find(actor.drawn_mesh_kind);
    const auto& pose = actor.motion.pose;
    if (model == models.end() || s >= model->second.size() || s >= pose.rotations.size() ||
        s >= pose.translations.size() || p >= matrices.size())
        return std::nullopt;
    // Posed by the actor's own model pose, its joint moved from the model's
    // offset to the drawn part's.
    morvek_core::math::Matrix local;
    local.rotation = game.math.rotate_yxz(pose.rotations[s]);
    const auto& drawn = parts[s].offset;
    const auto& own = model->second[s].offset;
    const auto& t = pose.translations[s];
    local.translation = {w::sub32(w::add32(t.x, drawn[0]), own[0]), w::sub32(w::add32(t.y, drawn[1]), own[1]),
                         w::sub32(w::add32(t.z, drawn[2]), own[2])};
    return skin::Pose::Severed{size_t(s), morvek_core::math::Matrix::compose(matrices[p], local)};
}

}  // namespace morvek_pc::visuals::appearance
