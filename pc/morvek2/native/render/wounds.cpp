#include "pc/morvek2/native/render/wounds.h"

#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::render::wounds {

Status Wounds::tick(const Session&, const Models&, environment::Environment&, const settings::blood::Blood&) {
    return {};
}

Status Wounds::advance(const Session&, environment::Environment&, const Matrices&) { return {}; }

Result<std::vector<Sourced>> Wounds::sounds(const Session&) {
    landings.clear();
    return std::vector<Sourced>{};
}

void Wounds::clear() {
    hurt.clear();
    dying.clear();
    landings.clear();
}

Result<render_effects::Geometry> geometry(const visuals::blood::Blood&, const Session&, const Models&,
                                          const visuals::interpolation::Frame*,
                                          const std::map<visuals::interpolation::Part, visuals::motion::Pose>*,
                                          const std::optional<glm::mat4>&,
                                          const std::optional<morvek_core::math::Matrix>&, float) {
    render_effects::Geometry out;
    out.batches.push_back({{0, 0}, 5});
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::wounds
