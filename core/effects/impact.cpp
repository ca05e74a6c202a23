/*
 * Spawns glows and impact flashes and advances them, drawing each through the view. Both updates
 * resolve the node and offset with `place` and then push a billboard and a flat drawing from the
 * result. A failure in `place` returns before anything is drawn, though the timer or rotation has
 * already moved on.
 */
#include "core/effects/impact.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

// A timer of 3 gives three updates at brightness 128, then five fading ones at 128, 99, 70, 41 and
// 12. A timer of 1 or less still waits one update.
Result<Outcome> Effects::update_flash(impact::Flash& flash, const View& view, scene::Scene& scene) {
    const int16_t t = flash.timer;
    Outcome outcome = Outcome::Keep;
    uint8_t brightness = 128;
    if (flash.mode == 0) {
        flash.timer = w::sub16(t, 1);
        if (int32_t(t) - 1 <= 0) {
            flash.timer = 128;
            flash.mode = 1;
        }
    } else if (flash.mode == 1) {
        flash.timer = w::sub16(t, 29);
        if (int32_t(t) - 29 <= 0) outcome = Outcome::Drop;
        brightness = w::to_u8(t);
    }
    // Waiting lowers the timer by 1 and fading by 29, which is 1 more than a multiple of 4, so the
    // image steps down by one in both modes, going from 0 back to 3.
    const GlowImage glow{int16_t(t % 4)};
    const Colour colour{brightness, brightness, brightness};

    const Placement at = MORVEK_TRY(place(flash.node, flash.offset, view, scene));
    push_billboard(glow, at.position, {flash.size, flash.size}, colour, 0);
    const uint16_t depth4 = at.at.depth4;
    // Keeps very near glows out of the flat drawing and the divisor above zero. A size of 400 at
    // depth4 600 gives 400 * 300 / 600 + 1 = 201, ordered at (600 - 50) / 4 = 137.
    if (depth4 > 36) {
        const int32_t p = int32_t(w::to_i16(w::div32(int32_t(flash.size) * 300, depth4))) + 1;
        // A glow is ordered 50 depth4 units nearer than it stands.
        const int16_t depth = int16_t(std::min<int32_t>(std::max<int32_t>(0, (int32_t(depth4) - 50) / 4), 1249));
        push_drawing(glow, at.at.screen, {p, p}, colour, 0, depth);
    }
    return outcome;
}

Result<Outcome> Effects::update_impact(impact::Impact& impact, const View& view, scene::Scene& scene) {
    const uint32_t counter = impact.counter, duration = impact.duration;
    if (duration == 0) return fail("Zero impact duration");
    // The blend weight, where 4096 is the end value. Counter 5 of 15 gives 1365, so a size going
    // from 300 to 0 is 300 * 2731 / 4096 = 200.
    const int32_t f = int32_t((counter * 4096) / duration);
    const int32_t size = w::div32(w::mul32(impact.size_from, 4096 - f), 4096) + w::div32(w::mul32(impact.size_to, f), 4096);
    Colour colour{};
    for (size_t k = 0; k < 3; ++k)
        colour[k] = w::to_u8(w::add32(w::sar32(w::mul32(impact.colour_from[k], 4096 - f), 12),
                                      w::sar32(w::mul32(impact.colour_to[k], f), 12)));
    const int32_t rotation = int32_t(impact.rotation) * 4096;
    // Advanced after it is read, so the first drawing uses the rotation the record was spawned
    // with.
    impact.rotation = w::add16(impact.rotation, impact.spin);

    const Placement at = MORVEK_TRY(place(impact.node, impact.offset, view, scene));
    const ImpactImage image{impact.image};
    push_billboard(image, at.position, {size, size}, colour, rotation);
    draw_standard(image, at.at, size, colour, rotation);
    // Drawn duration + 1 times, from the start values to the end values.
    const Outcome outcome = counter < duration ? Outcome::Keep : Outcome::Drop;
    impact.counter = w::to_u8(counter + 1);
    return outcome;
}

// Shrinks from `size` to 0 in constant grey over 16 drawings, with no node, so the offset is the
// world position.
void Effects::impact(const Vector3<int32_t>& position, int16_t size, uint8_t image, random::Random& random) {
    const int32_t r = random.next();
    const size_t slot = allocate();
    constexpr Colour kGrey{128, 128, 128};
    slots[slot] = impact::Impact{std::nullopt, position, size, 0, kGrey, kGrey, 0, int16_t(90 + r % 90), image, 0, 15};
}

// Stores the caller's record unchecked; a zero duration is reported only by `update_impact`.
void Effects::impact_ex(const impact::Impact& impact) {
    const size_t slot = allocate();
    slots[slot] = impact;
}

void Effects::flash(std::optional<size_t> node, const Vector3<int32_t>& offset, int16_t size, int16_t timer) {
    const size_t slot = allocate();
    // Built in its slot: a record built beside it and copied in is read
    // back wider than it was written (a blob's hits make several a pass).
#if __cpp_aggregate_paren_init >= 201902L
    slots[slot].emplace(std::in_place_type<impact::Flash>, node, offset, size, timer, uint8_t{0});
#else
    slots[slot].emplace(std::in_place_type<impact::Flash>, impact::Flash{node, offset, size, timer, uint8_t{0}});
#endif
}

}  // namespace morvek_core::effects
