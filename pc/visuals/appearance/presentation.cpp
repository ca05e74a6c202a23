#include "pc/visuals/appearance/presentation.h"

namespace morvek_pc::visuals::appearance {

PartOffsets offsets(const Appearance&, const morvek_core::game::Game&, bool, const models::Models&) { return {}; }

std::optional<std::vector<morvek_core::math::Matrix>> transforms(const Appearance&, const morvek_core::game::Game&,
                                                                 bool, const models::Models&) {
    return std::nullopt;
}

morvek_core::actor::Actor rendered_actor(const morvek_core::game::Game&, const morvek_core::actor::Actor& actor, bool) {
    return actor.clone();
}

std::vector<morvek_core::math::Matrix> rendered_matrices(const morvek_core::actor::Actor& substitute) {
    return substitute.part_matrices;
}

std::optional<skin::Pose::Severed> attached_severed_pose(const morvek_core::game::Game&, const morvek_core::actor::Actor&,
                                                         std::span<const morvek_assets::model::Part>,
                                                         std::span<const morvek_core::math::Matrix>) {
    return std::nullopt;
}

}  // namespace morvek_pc::visuals::appearance
