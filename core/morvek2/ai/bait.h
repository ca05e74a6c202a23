// A lure a guard follows instead of its idle program.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/decision.h"

namespace morvek_core::morvek2::ai::combat {
struct Context;
}
namespace morvek_core::morvek2::ai::runtime {
struct Facts;
}
namespace morvek_core::morvek2::ai::status {
struct Alert;
}

namespace morvek_core::morvek2::ai::bait {

struct Bait {
    uint64_t model = 0;  // scene model of the lure item
    morvek_core::math::Vector3<int32_t> position{};  // where it lies

    MORVEK_FIELDS(model, position)
    bool operator==(const Bait&) const = default;
};

// The guard gives up the lure and turns on the player.
struct Ended {
    bool operator==(const Ended&) const = default;
};
// The lure lies near but on another level: the guard looks around.
struct LookAround {
    bool operator==(const LookAround&) const = default;
};
// What the guard presses while it keeps to the lure, or one of the above.
using Outcome = std::variant<behavior::Decision, Ended, LookAround>;

// One frame of a guard drawn to the lure at `position`: an alarm ends it;
// on the guard's frame of 32 it looks for the player, writing the verdict,
// the player's bearing and, along a clear ray, the sight destination; then
// it walks to the lure. Errors of the angle, the sight ray and the steering
// are passed on.
morvek_assets::Result<Outcome> update(const morvek_core::math::Vector3<int32_t>& position, combat::Context& context,
                                      const status::Alert& alert, runtime::Facts& facts);

}  // namespace morvek_core::morvek2::ai::bait
