// A severed body part as the blood system bleeds it for one update: the
// piece, the stump it came loose from and where it sat on it, the actor,
// and the cut's direction in the piece's own space.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/model/model.h"
#include "core/math/math.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::blood::severed {

struct Source {
    interpolation::Part part;
    std::optional<interpolation::Part> stump;  // only while the piece has come loose
    morvek_core::math::Matrix joint;           // the piece relative to the stump; read only with one
    uint64_t actor = 0;                        // the actor's key
    std::array<float, 3> direction{0.0f, -1.0f, 0.0f};

    bool operator==(const Source&) const = default;

    // The piece, then the stump when there is one.
    std::vector<interpolation::Part> parts() const;
};

// The normalised mean of the part's listed vertices (a vertex listed twice
// counts twice); (0, -1, 0) without vertices or when it does not normalise.
std::array<float, 3> cut_direction(const morvek_assets::model::Part& part);

// One source per actor of the main game with a severed part, in slot order.
// An actor whose model, part or pose the game's tables lack (a restored
// state) bleeds nothing.
std::vector<Source> sources(const morvek_core::game::Game& game);

}  // namespace morvek_pc::visuals::blood::severed
