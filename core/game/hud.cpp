#include "core/game/hud.h"

namespace morvek_core::hud {

morvek_assets::Result<Hud> Hud::create(const morvek_assets::executable::Executable& exe) {
    Hud hud;
    hud.styles = MORVEK_TRY(morvek_assets::hud::life_styles(exe));
    return hud;
}

// The gauges, the item panel and the minimap are drawn from the update
// that builds them; until then the HUD shows nothing.
void Hud::request_life(size_t, int16_t, int16_t) {}

morvek_assets::Status Hud::step(const actor::Actor&, int32_t, int32_t, const Context&) { return {}; }

namespace map {

morvek_assets::Status Map::step(bool, const actor::Actor&, const items::Items&, scene::Scene&, std::vector<Sprite>&,
                                const Context&) {
    return {};
}

}  // namespace map

}  // namespace morvek_core::hud
