/*
 * Starts screen fades and turns each into at most one colour per update. The state selects the
 * strength, each change of state pushes the end further on, and the result is appended to `fades`.
 * The update that reaches the final end adds no colour and drops the record.
 */
#include "core/effects/fade.h"

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

Status fade::Fade::validate() const {
    // Holding shows the colour undivided, and leaving it adds 40 to the end, so equal counts are
    // accepted in state 1.
    if (end == start && state != 1) return fail("Screen fade starts and ends on the same update");
    return {};
}

Outcome Effects::update_fade(fade::Fade& fade, uint32_t now) {
    // Both count from the start, which never moves: the fade-out begins
    // below full strength, at (48 - elapsed) / 48.
    const uint32_t elapsed = now - uint32_t(fade.start);
    // Read before a state change moves the end, so the last rising update still divides by 5 and
    // reaches full colour. During the fade-out it is 5 + 3 + 40 = 48: nine updates after the
    // start, 255 shows as 255 * 39 / 48 = 207.
    const uint32_t span = uint32_t(fade.end) - uint32_t(fade.start);
    const auto part = [&](uint32_t n) {
        Colour c{};
        for (size_t k = 0; k < 3; ++k) c[k] = w::to_u8(w::divu32(uint32_t(fade.colour[k]) * n, span));
        return c;
    };
    std::optional<Colour> shown;
    Outcome outcome = Outcome::Keep;
    if (fade.state == 0) {
        shown = part(elapsed);
        if (now >= uint32_t(fade.end)) {
            fade.state = 1;
            fade.end = w::add32(fade.end, 3);
        }
    } else if (fade.state == 1) {
        if (now >= uint32_t(fade.end)) {
            fade.state = 2;
            fade.end = w::add32(fade.end, 40);
        }
        shown = fade.colour;
    } else if (now >= uint32_t(fade.end)) {
        outcome = Outcome::Drop;
    } else {
        shown = part(span - elapsed);
    }
    if (shown) fades.emplace_back(fade.value, *shown);
    return outcome;
}

void Effects::fade(const Colour& colour, int32_t value, int32_t start) {
    const size_t slot = allocate();
    slots[slot] = fade::Fade{colour, value, start, w::add32(start, 5), 0};
}

}  // namespace morvek_core::effects
