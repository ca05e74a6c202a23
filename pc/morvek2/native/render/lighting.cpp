#include "pc/morvek2/native/render/lighting.h"

#include "assets/morvek2/level.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render::lighting {

EmitterValues emitter_values(const morvek_core::morvek2::effects::Emitter&) { return {}; }

Lighting Lighting::create(const morvek_assets::morvek2::level::Level&) { return {}; }
void Lighting::update_emitters(std::span<const morvek_core::morvek2::effects::Emitter>, const settings::Lighting&) {
    emitters.clear();
}
void Lighting::update_dravel(const dravel::Scene&, const settings::Lighting&) {}
size_t Lighting::count(const settings::Lighting&) const { return 0; }
std::vector<Source> Lighting::named_sources(const settings::Lighting&, Point&) const { return {}; }
std::vector<Light> Lighting::sources(const settings::Lighting&, Point&) const { return {}; }

Source fire(const Point& position, float range) { return {"Fire", Light{0, position, kFireColour, range, true}}; }
std::optional<Source> nearest(const morvek_assets::morvek2::level::Level&, const morvek_core::math::Math&,
                              const Point&) {
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::render::lighting

namespace morvek_pc::morvek2::native::render::gunfire {

std::vector<::morvek_pc::lighting::Source> lights(const contact::History&, uint64_t, float) { return {}; }
render_effects::Geometry geometry(const contact::History&, uint64_t, const glm::mat4&, float) { return {}; }

}  // namespace morvek_pc::morvek2::native::render::gunfire
