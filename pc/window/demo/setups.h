// The scene set-ups of showcase clips: guards placed and stilled and the
// camera framed before a clip's first frame. Each works on the game
// through its editing operations and returns nothing or an error text.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "core/game/game.h"
#include "core/math/math.h"
#include "pc/demo/presentation.h"

namespace morvek_pc::window::demo {

// Code of the window package names the showcase records as `demo::…`;
// once this namespace is declared that name means it, so the records are
// found through it as well.
using namespace ::morvek_pc::demo;

using morvek_assets::Status;
using morvek_core::math::Vector3;

// Directions through the game's 4.12 sine and cosine of a heading.
// (x, z) moved `length` along the heading; y kept.
Vector3<int32_t> forward(const morvek_core::math::Math& math, Vector3<int32_t> p, int16_t heading, int32_t length);
// The spot `ahead` along the heading and `aside` across it; y kept.
Vector3<int32_t> spot(const morvek_core::math::Math& math, Vector3<int32_t> p, int16_t heading, int32_t ahead,
                      int32_t aside);

namespace behavior {
// A sword guard 4000 ahead faces the hero; every other actor stands still.
Status setup(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene);
}  // namespace behavior

namespace bleeding {
// The behaviour set-up, then the guard 2000 ahead fighting a vulnerable hero.
Status setup(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene);
}  // namespace bleeding

namespace tracking {
// Two sword guards stilled around the hero after 90 settling updates.
Status setup(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene);
}  // namespace tracking

}  // namespace morvek_pc::window::demo
