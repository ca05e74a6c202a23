#include "pc/lighting/dravel.h"

#include "core/effects/effects.h"

namespace morvek_pc::lighting::dravel {

// The collectors of fires, transients and flashes are not in this build: a
// frame has no dynamic lights of its own.
std::vector<Source> sources(const morvek_core::game::Game&, const settings::Lighting&, std::optional<Point>,
                            std::optional<Point>, std::vector<Source>) {
    return {};
}

std::vector<Source> lightning(const morvek_core::game::Game&) { return {}; }
std::optional<Source> gunfire(const std::optional<morvek_core::effects::Effect>&,
                              const std::optional<morvek_core::effects::GunEffect>&) {
    return std::nullopt;
}

}  // namespace morvek_pc::lighting::dravel
