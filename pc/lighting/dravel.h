// The main game's dynamic light sources of one drawn frame: burning props,
// explosions and other transients, gun muzzles and lightning bolts.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "pc/lighting/light.h"
#include "pc/lighting/select.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::misc {
struct Object;
}

namespace morvek_pc::settings {
struct Lighting;
}

namespace morvek_pc::lighting::dravel {

using lighting::Point;

// The frame's selected steady and transient sources, with the lamps'
// sources among the steady ones; nearness is measured from `focus`, else
// the camera's eye in a cinematic, else the player; `movable` is the light
// the tools placed.
std::vector<Source> sources(const morvek_core::game::Game& game, const settings::Lighting& settings,
                            std::optional<Point> focus, std::optional<Point> movable, std::vector<Source> lamps);
// A burning prop's "Fire" of reach `range`: none while it sleeps or for
// other kinds of prop.
std::optional<Source> fire_sources(const morvek_core::misc::Object& object, float range);
// The point nearness is measured from without a focus: the camera's eye in
// a cinematic or without a player, else the player.
Point reference(const morvek_core::game::Game& game);
// At most two "Lightning" sources at the bolts' ends.
std::vector<Source> lightning(const morvek_core::game::Game& game);
// At most two "Gun muzzle" sources of the latest shots, fading over three
// updates; `alpha` is the frame's fraction between the last two updates.
std::vector<Source> gunfire(const morvek_core::game::Game& game, float alpha);

}  // namespace morvek_pc::lighting::dravel
