// The rules of a cut body part: the chance test the death handling uses for
// every limb decision, and the height at which a part lying on uneven ground
// is held up by its lowest vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "core/math/math.h"
#include "core/random.h"

namespace morvek_core::actor {
struct Context;
}

namespace morvek_core::actor::death::dismemberment {

// A chance in percent against one draw: 4 hits on a multiple of 25 and 50
// on an odd draw (the defaults' own forms), any other chance when the draw
// mod 100 is below it.
constexpr bool percentage(int32_t draw, uint16_t chance) {
    if (chance == 4) return draw % 25 == 0;
    if (chance == 50) return (draw & 1) != 0;
    return draw % 100 < int32_t(chance);
}

// One draw of the generator, tested.
inline bool test(random::Random& random, uint16_t chance) {
    const int32_t draw = random.next();
    return percentage(draw, chance);
}

// The y at which part `part` of body `kind`, posed by `pose` (translation
// and rotation), rests 2 units above the ground under its vertices; none for
// an unknown kind or part, or when no vertex has ground under it.
morvek_assets::Result<std::optional<int32_t>> supported_height(Context& ctx, int16_t kind, size_t part,
                                                               const math::Matrix& pose);

}  // namespace morvek_core::actor::death::dismemberment
