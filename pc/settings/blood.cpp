/*
 * Wraps a style choice, turns a stored blood group into the one held in memory, and caps its
 * numbers. Conversion and capping are separate steps: from_stored passes a stored 500 percent
 * through as it is, and validate brings it to 200.
 */
#include "pc/settings/blood.h"

#include <algorithm>

namespace morvek_pc::settings::blood {

Style cycle(Style style, int step) {
    constexpr int kStyles = 4;
    // Reducing the step first keeps the sum small, and adding kStyles keeps it from going
    // negative: Off with step -5 gives (0 - 1 + 4) % 4 = 3, Modern.
    const int number = (static_cast<int>(style) + step % kStyles + kStyles) % kStyles;
    return static_cast<Style>(number);
}

Blood Blood::from_stored(const SavedBlood& s) {
    const Style on = s.enabled ? Style::Modern : Style::Off;
    const Style original_or_modern = s.enabled ? Style::Modern : Style::Original;
    Blood b;
    // The first impact follows `spray` alone; the other fallbacks that vary follow `enabled`.
    b.hit = s.hit.value_or(s.spray ? Style::Modern : Style::Original);
    b.drips = s.drips.value_or(on);
    b.death = s.death.value_or(original_or_modern);
    b.ground = s.ground.value_or(original_or_modern);
    b.gush_style = s.gush_style.value_or(Style::Modern);
    b.severed_style = s.severed_style.value_or(Style::Modern);
    b.player_death = s.player_death.value_or(s.enabled);
    b.retain_original = s.retain_original.value_or(false);
    b.conform_retained = s.conform_retained.value_or(true);
    b.model_stains = s.model_stains.value_or(s.enabled);
    b.weapons = s.weapons;
    b.weapon_metal_only = s.weapon_metal_only;
    b.weapon_coverage = s.weapon_coverage.value_or(100);
    b.weapon_flow = s.weapon_flow.value_or(0);
    b.runoff = s.runoff;
    b.amount = s.amount.value_or(100);
    b.death_size = s.death_size.value_or(100);
    b.seconds = s.seconds.value_or(3);
    b.spurts = s.spurts.value_or(0);
    b.death_gush = s.death_gush.value_or(0);
    b.gush_seconds = s.gush_seconds.value_or(6);
    b.severed = s.severed.value_or(s.enabled ? 100 : 0);
    b.severed_seconds = s.severed_seconds.value_or(3);
    b.marks = s.marks.value_or(8192);
    return b;
}

void Blood::validate() {
    constexpr uint16_t kMaxPercent = 200;
    for (uint16_t* percent : {&weapon_coverage, &weapon_flow, &amount, &death_size, &spurts, &death_gush, &severed})
        *percent = std::min(*percent, kMaxPercent);
    // The floor comes after the shared cap, so 0 becomes 10 and 250 becomes 200.
    death_size = std::max<uint16_t>(death_size, 10);
    seconds = std::min<uint16_t>(seconds, 60);
    gush_seconds = std::min<uint16_t>(gush_seconds, 15);
    severed_seconds = std::min<uint16_t>(severed_seconds, 15);
    marks = std::max<uint16_t>(marks, 32);
}

}  // namespace morvek_pc::settings::blood
