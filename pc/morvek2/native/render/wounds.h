// What the second game's simulation does to bodies, turned into calls of
// the shared cosmetic blood system: watched from tick to tick, an actor that
// loses hit points while hurt gets a wound where its next blood event bleeds,
// one that dies gets a death gush, weapons that struck pick up blood, and
// severed parts bleed. Drop landings are kept for the blood sounds, and each
// frame draws the attached blood, the coated weapons and the flying drops.
//
// Everything is keyed by the session's tick, so the result is the same at
// any frame rate; a tick that does not follow the last processed one only
// re-seeds the hit points: hits and deaths are seen between two consecutive
// ticks only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_pc::visuals::blood {
struct Blood;
}
namespace morvek_pc::visuals::motion {
struct Pose;
}
namespace morvek_pc::morvek2::native {
struct Session;
struct Sourced;
}  // namespace morvek_pc::morvek2::native
namespace morvek_pc::morvek2::native::render {
class Models;
}
namespace morvek_pc::morvek2::native::render::environment {
struct Environment;
}
namespace morvek_core::morvek2::world {
struct World;
}

namespace morvek_pc::morvek2::native::render::wounds {

using morvek_assets::Result;
using morvek_assets::Status;
using Matrices = std::map<visuals::interpolation::Part, morvek_core::math::Matrix>;

// Landings kept between two sound collections.
inline constexpr size_t kSounds = 8;

// The tick and the landings are `last_tick` and `landings` here, apart from
// the operations of the same names.
struct Wounds {
    std::optional<uint32_t> last_tick;  // the session tick last processed
    std::map<size_t, int16_t> health;   // instance key to hit points at `last_tick`
    std::set<size_t> hurt;              // hurt, waiting for the blood event that places the wound
    std::set<size_t> dying;             // died, waiting for the blood event that starts the gush
    std::vector<morvek_core::math::Vector3<int32_t>> landings;  // not yet heard, at most kSounds

    MORVEK_FIELDS(last_tick, health, hurt, dying, landings)
    bool operator==(const Wounds&) const = default;

    // One simulation tick, after the session's world step. A message ends
    // the tick early; what changed up to it stays.
    Status tick(const Session& session, const Models& models, environment::Environment& environment,
                const settings::blood::Blood& settings);
    // The drop step: wound drips, gush spurts and flying drops one tick on,
    // their landings added to `landings`.
    Status advance(const Session& session, environment::Environment& environment, const Matrices& matrices);
    // The landings heard from the session's listener, on a copy of the
    // World's audio state; `landings` is left empty.
    Result<std::vector<Sourced>> sounds(const Session& session);
    // `hurt`, `dying` and `landings` emptied; `health` and `last_tick` kept.
    void clear();
};

// The way from the hit to the nearest other living, active actor of the
// first `count` slots within 3,000 units, measured across the ground; the
// lowest slot wins a tie; zero when it stands at the hit, none without one.
std::optional<std::array<float, 3>> attacker_direction(const morvek_core::morvek2::world::World& world, size_t count,
                                                       size_t wounded, const std::array<float, 3>& hit);

// The frame's body-attached blood, coated weapons and flying drops as one
// batch of blend 5. `sampled` is the displayed moment's matrices (none
// without interpolation); attached marks outside `view_projection` are
// skipped; `camera` replaces the World's camera matrix when given.
Result<render_effects::Geometry> geometry(const visuals::blood::Blood& blood, const Session& session,
                                          const Models& models, const visuals::interpolation::Frame* sampled,
                                          const std::map<visuals::interpolation::Part, visuals::motion::Pose>* deformations,
                                          const std::optional<glm::mat4>& view_projection,
                                          const std::optional<morvek_core::math::Matrix>& camera, float blend);

}  // namespace morvek_pc::morvek2::native::render::wounds
