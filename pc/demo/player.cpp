/*
 * Turns elapsed clip time into game updates, playback speed and scripted pad input. Time gathers
 * in `clock` from outside; step takes one tick of it, advances `ticks`, `phase` and `updates`, and
 * returns how many game updates to run. Pad scripts are looked up by update number, while speed,
 * menu tab and blend factor follow the ticks and the phase. Moving through the play order goes
 * through reset, which zeroes these counters so that each clip starts afresh.
 */
#include "pc/demo/player.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "pc/demo/remake.h"

namespace morvek_pc::demo {

namespace {

// The pad bits the scripts hold.
constexpr uint16_t kUp = 0x1000;
constexpr uint16_t kRight = 0x2000;
constexpr uint16_t kLeft = 0x8000;
constexpr uint16_t kSquare = 0x0080;
constexpr uint16_t kCircle = 0x0020;
constexpr uint16_t kTriangle = 0x0010;
constexpr uint16_t kR1 = 0x0008;
constexpr uint16_t kR2 = 0x0002;

uint16_t when(bool held, uint16_t mask) { return held ? mask : 0; }

}  // namespace

size_t section(float fraction, size_t count) {
    if (count == 0) return 0;
    if (std::isnan(fraction)) return count - 1;
    // 0.5 of 5 sections gives floor(2.5) = 2; a fraction of 1 gives `count` itself, which the next
    // line pulls back to the last section.
    const float at = std::floor(std::clamp(fraction, 0.0f, 1.0f) * float(count));
    return std::min(size_t(at), count - 1);
}

Player Player::create(std::vector<catalog::Clip> catalog) {
    Player player;
    player.order.resize(catalog.size());
    std::iota(player.order.begin(), player.order.end(), size_t{0});
    player.checked.assign(catalog.size(), true);
    player.clips = std::move(catalog);
    return player;
}

bool Player::next() {
    // Adding to `position` instead of subtracting from size() keeps an empty order from wrapping
    // round to a huge bound.
    if (position + 1 < order.size()) {
        ++position;
    } else if (loop) {
        position = 0;
    } else {
        halted = true;
        clock = 0;
        return false;
    }
    reset(position);
    return true;
}

void Player::reset(size_t index) {
    position = order.empty() ? 0 : std::min(index, order.size() - 1);
    clock = 0;
    ticks = 0;
    updates = 0;
    phase = 0;
    speed = 100;
    halted = false;
}

float Player::progress() const {
    const catalog::Clip* c = clip();
    if (!c) return 1.0f;
    // A clip of zero seconds gives 0 / 0 at its first moment and infinity afterwards; both end up
    // as 1.
    const float p = float(ticks) / 60.0f / float(c->seconds);
    return std::isnan(p) ? 1.0f : std::min(1.0f, p);
}

std::optional<uint16_t> Player::step(bool cinematic) {
    if (clock < kTick || halted) return std::nullopt;
    // One call takes one tick, so a backlog needs repeated calls; what is left in `clock` feeds
    // alpha().
    clock -= kTick;
    ++ticks;
    const catalog::Clip* c = clip();
    // A cinematics clip waits at normal speed for its cinematic to start.
    const bool waiting = !cinematic && c && c->feature.name == catalog::Feature::Name::Cinematics;
    speed = waiting ? 100 : current_speed();
    // At 100 percent the phase reaches 200 every second tick, which makes 30 updates a second. At
    // 400 each tick gives two updates, and at 25 one update takes eight ticks.
    phase = uint16_t(phase + speed);
    const uint16_t n = phase / 200;
    phase %= 200;
    updates += n;
    return n;
}

uint16_t Player::current_speed() const {
    using Name = catalog::Feature::Name;
    const catalog::Clip* c = clip();
    if (!c) return 100;
    switch (c->feature.name) {
        case Name::Studio: return c->feature.studio == studio::Feature::Playtest ? 100 : 0;
        case Name::Simulation: {
            static constexpr uint16_t kSpeeds[] = {25, 50, 100, 200, 400};
            return kSpeeds[section(progress(), 5)];
        }
        case Name::Cinematics: {
            static constexpr uint16_t kSpeeds[] = {100, 400, 1600};
            return kSpeeds[section(progress(), 3)];
        }
        // 200 fills a whole update in one tick, so one update runs every half second and none in
        // between.
        case Name::Step: return ticks % 30 == 0 ? 200 : 0;
        default: return 100;
    }
}

float Player::alpha() const {
    const catalog::Clip* c = clip();
    // Single steps leave `phase` at 0, so the formula below would hold the picture on the older
    // update between steps.
    if (c && c->feature.name == catalog::Feature::Name::Step) return 1.0f;
    const float pending = float(clock) / 1e9f;
    const float a = (float(phase) + float(speed) * pending) / 200.0f;
    return std::isnan(a) ? 1.0f : std::min(1.0f, a);
}

uint16_t Player::buttons(uint64_t x) const {
    using Name = catalog::Feature::Name;
    // A recording replaces the script entirely; past its end no button is held.
    if (recorded) return x < recorded->size() ? (*recorded)[x] : 0;
    const catalog::Clip* c = clip();
    if (!c) return 0;
    const uint64_t s = c->seconds;
    switch (c->feature.name) {
        case Name::Remake: return remake::buttons(c->feature.remake, x, c->seconds);
        // At 30 updates a second, s * 6 updates are a fifth of the clip: 120 of 600 for 20
        // seconds.
        case Name::SnowFootprints: return when(x < s * 6, kUp);
        case Name::BloodSnow:
        case Name::Blood: return when(x >= 60 && x % 35 == 0, kSquare);
        case Name::GrenadeLight:
        case Name::VeskLight: return when(x == 0, kR2) | when(x == 2 || x == s * 15 + 2, kTriangle);
        case Name::CharacterRefinement:
        case Name::SecondaryMotion:
        case Name::ModelDetail:
        case Name::Interpolation:
        case Name::PlayerModels:
        case Name::Simulation:
        case Name::Step: {
            const uint64_t r = x % 120;
            return when(r == 5 || r == 80, kSquare) | when(r >= 50 && r < 66, kR1);
        }
        case Name::HeroModels: return when(x % 100 == 35, kSquare);
        case Name::WoundSpurts:
        case Name::WeaponFinishes: return when(x % 45 == 0, kSquare);
        case Name::Bleeding: return when(x == 210, kR2) | when(x == 240, kTriangle);
        case Name::DeathGush:
        case Name::Dismemberment: return when(x == 30, kSquare);
        case Name::Gunfire: return when(x >= 30 && x % 60 == 30, kSquare);
        case Name::WeaponSparks: return x % 45 == 15 ? kSquare : when(x < 10, kUp);
        case Name::GuardControls:
            // The guard captions in readout.cpp change at these same update numbers, so the two
            // must move together.
            return kR1 | when(x >= 270 && x < 330, kRight) | when(x >= 330 && x < 360, kCircle) |
                   when(x >= 360 && x < 420, kCircle | kLeft);
        case Name::AnalogWalking: return when(x < 240, kUp);
        case Name::Sheathing: return when(x >= 100 && x < 160, kUp) | when(x == 190 || x == 240, kSquare);
        case Name::UnarmedAttacks:
            return when(x == 100 || x == 122 || x == 136 || x == 340, kSquare) | when(x == 220, kSquare | kLeft) |
                   when(x >= 180 && x < 210, kUp);
        case Name::AttackAssist: return when(x == 45 || x == 58 || x == 72 || x == 140, kSquare);
        case Name::EnemyBehavior: return when(x == 90 || x == 180 || x == 270, kSquare);
        default: return 0;
    }
}

std::optional<uint8_t> Player::randomizer_tab() const {
    const catalog::Clip* c = clip();
    if (!c || !c->randomizer || c->randomizer->menu_tabs.empty()) return std::nullopt;
    const auto& tabs = c->randomizer->menu_tabs;
    return uint8_t(tabs[section(progress(), tabs.size())]);
}

}  // namespace morvek_pc::demo
