/*
 * Runs one bleeding wound as a small state machine stepped once per update. configure makes or
 * drops the state, hit may open the wound by a random draw, and tick takes health and counts the
 * time down. latch and treat only raise a request, which the next tick consumes, so a bandage is
 * spent nowhere but in tick.
 */
#include "core/game/bleeding.h"

#include <algorithm>

namespace morvek_core::game::bleeding {
namespace {

// valid() rejects an inactive state with time or phase left, so the three fields are cleared
// together.
void stop(State& s) {
    s.remaining = 0;
    s.phase = 0;
    s.active = false;
}

}  // namespace

void Settings::validate() {
    chance = std::min(chance, kMaxChance);
    seconds = std::min(seconds, kMaxSeconds);
    damage = std::min(damage, kMaxDamage);
    bandages = std::min(bandages, kMaxBandages);
}

void State::configure(std::optional<State>& state, Settings& settings, uint32_t seed) {
    settings.validate();
    if (!settings.enabled) {
        state.reset();
        return;
    }
    if (!state) {
        State fresh;
        fresh.settings = settings;
        fresh.bandages = settings.bandages;
        fresh.random = random::Random(seed ^ kSeedSalt);
        state = fresh;
        return;
    }
    if (settings.seconds != state->settings.seconds && state->active)
        state->remaining = uint32_t(settings.seconds) * kUpdatesPerSecond;
    state->settings = settings;
}

void State::tick(int16_t& health, bool can_treat, bool halted, bool invulnerable) {
    // Taken and cleared before any return: a request that meets a halted update, or no open wound,
    // is used up and not kept for later.
    const bool request = requested;
    requested = false;
    if (health <= 0) {
        stop(*this);
        return;
    }
    if (halted) return;
    if (can_treat && request && active && bandages > 0) {
        --bandages;
        stop(*this);
        return;
    }
    if (!active) return;
    // A wound of 10 seconds and 1 damage costs 10 health if it runs undisturbed: the last damage
    // step falls in the same update that ends the countdown below.
    if (++phase >= kUpdatesPerSecond) {
        phase = 0;
        if (!invulnerable) health = int16_t(std::max(int32_t(health) - int32_t(settings.damage), int32_t(1)));
    }
    if (settings.seconds == 0) return;
    const uint32_t before = remaining;
    remaining = before == 0 ? 0 : before - 1;
    if (before <= 1) stop(*this);
}

void State::hit() {
    if (settings.chance == 0) return;
    const int32_t roll = random.next();
    // At chance 25, remainders 0 to 24 pass and 25 to 99 do not.
    if (roll % 100 >= settings.chance) return;
    // A hit on an open wound keeps the phase, so repeated hits cannot put off the next damage
    // step.
    if (!active) phase = 0;
    active = true;
    remaining = uint32_t(settings.seconds) * kUpdatesPerSecond;
}

void State::apply_medicine() {
    if (settings.medicine) stop(*this);
}

bool State::valid() const {
    const Settings& s = settings;
    const bool limits = s.chance <= kMaxChance && s.seconds <= kMaxSeconds && s.damage <= kMaxDamage &&
                        s.bandages <= kMaxBandages;
    const bool course = bandages <= kMaxBandages && phase < kUpdatesPerSecond && remaining <= kMaxRemaining;
    const bool idle_clear = active || (remaining == 0 && phase == 0);
    return limits && s.enabled && course && idle_clear;
}

morvek_assets::Status State::validate() const {
    if (!valid()) return morvek_assets::fail("Invalid bleeding state");
    return {};
}

void State::latch(bool live, bool pressed) {
    if (!live) {
        held = false;
        return;
    }
    requested = requested || (pressed && !held);
    held = pressed;
}

morvek_assets::Status treat(std::optional<State>& state) {
    if (!state) return morvek_assets::fail("Enable Player bleeding first");
    if (!state->active) return morvek_assets::fail("No bleeding to treat");
    if (state->bandages == 0) return morvek_assets::fail("No bandages left");
    state->requested = true;
    return {};
}

}  // namespace morvek_core::game::bleeding
