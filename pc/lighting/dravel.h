// The main game's dynamic light sources of one drawn frame: burning props,
// explosions and other transients, and the flashes of lightning bolts.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/effects/effects.h"
#include "pc/lighting/light.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::settings {
struct Lighting;
}

namespace morvek_pc::lighting::dravel {

using Point = std::array<float, 3>;

// The frame's selected steady and transient sources, with the lamps'
// sources among the steady ones; nearness is measured from `focus` (the
// player when absent); `movable` is the light the tools placed.
std::vector<Source> sources(const morvek_core::game::Game& game, const settings::Lighting& settings,
                            std::optional<Point> focus, std::optional<Point> movable, std::vector<Source> lamps);
// At most two "Lightning" sources of the flash on screen, if any.
std::vector<Source> lightning(const morvek_core::game::Game& game);
// The muzzle light of one effect slot paired with its gunfire entry, if it
// shows one.
std::optional<Source> gunfire(const std::optional<morvek_core::effects::Effect>& slot,
                              const std::optional<morvek_core::effects::GunEffect>& gun);

}  // namespace morvek_pc::lighting::dravel
