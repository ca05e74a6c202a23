#include "pc/morvek2/native/render/story/models.h"

#include <limits>

#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::render::story::models {

using morvek_assets::Result;

Result<Models> Models::create(const native::story::Story&, const settings::Graphics&, renderer::Renderer&) {
    return morvek_assets::Error{"Morvek 2 cutscene models are not available in this build"};
}

Result<std::optional<Actor>> Models::actor(const native::story::Story&, size_t,
                                           const visuals::interpolation::Frame*) const {
    return std::optional<Actor>{};
}

Result<std::vector<visuals::motion::Input>> Models::motion_inputs(const native::story::Story&,
                                                                  const settings::motion::Motion&) const {
    return std::vector<visuals::motion::Input>{};
}

Result<Geometry> Models::geometry(const native::story::Story&, renderer::Renderer&, Inputs) {
    return morvek_assets::Error{"Morvek 2 cutscene geometry is not available in this build"};
}

float pose_bottom(const visuals::models::Meshes&, std::span<const morvek_assets::model::Part>,
                  std::span<const morvek_core::math::Matrix>) {
    return -std::numeric_limits<float>::infinity();
}

visuals::interpolation::Part joint_key(size_t actor, size_t joint, int16_t model) {
    return visuals::interpolation::part::Actor{actor, joint, model, false};
}

}  // namespace morvek_pc::morvek2::native::render::story::models
