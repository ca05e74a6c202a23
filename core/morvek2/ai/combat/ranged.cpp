#include "core/morvek2/ai/combat/ranged.h"

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::ai::combat {

namespace w = morvek_assets::wrap;
using behavior::Decision;
using morvek_assets::fail;

namespace {

constexpr uint32_t kShootsSooner = 0x80000;  // the guard's strikes come sooner
// A shot within this distance refreshes the verdict; it is also the reach of
// the chained shot.
constexpr int32_t kRangedSight = 20000;
// Closer than this the shooter backs off or walks away.
constexpr int32_t kRetreatDistance = 5500;
// Beyond this the shooter walks toward its target while aiming.
constexpr int32_t kWalkingDistance = 15000;
constexpr int32_t kFacingAway = 1000;
constexpr int32_t kAimedAt = 200;
constexpr uint16_t kTurnButtons = input::kRight | input::kLeft;
// The weapon type that fires only on a further chance, and its odds by the
// target: 1 in 16 against a swimmer, 1 in 4 otherwise.
constexpr uint16_t kChancyWeapon = 4;
constexpr uint32_t kSwimmerMask = 15;
constexpr uint32_t kLanderMask = 3;
// Dogs: straight at first, then turning only, then steering fully.
constexpr uint8_t kDogStraight = 30;
constexpr uint8_t kDogTurning = 90;
constexpr int32_t kBiteDistance = 2000;

uint32_t ranged_draw(Context& context) {
    context.random.next();
    return context.random.seed;
}

// The shooter turns onto its target as it shoots.
void snap_onto_target(Context& context) {
    context.actor.rotation.y = w::add16(context.actor.rotation.y, context.sight.angle);
    context.sight.angle = 0;
}

Decision ranged_press(uint16_t buttons) {
    Decision decision;
    decision.buttons = buttons;
    return decision;
}

// Step 6: the shot's chance roll and, for the chancy weapon, its second
// roll; none when the chance fails and the shooter walks or aims instead.
Result<std::optional<uint16_t>> shot(const Ranged& ranged, Context& context) {
    if (context.sight.distance < kRetreatDistance || context.facing >= kAimedAt) return std::optional<uint16_t>{};
    if (uint64_t(ranged.attack_delay) <= 10 * context.difficulty) return std::optional<uint16_t>{};
    const uint32_t chance_roll = ranged_draw(context);
    const int32_t p = MORVEK_TRY(Context::probability(context.rules.chances, context.difficulty));
    if (int32_t(draws::byte(chance_roll)) >= p) return std::optional<uint16_t>{};
    const auto* record = context.assets.registry.actor(context.actor.kind);
    if (!record) return fail(kMissingRangedActor);
    const Target target = MORVEK_TRY(context.target());
    if ((uint16_t(record->weapon()) & 0xFF) != kChancyWeapon) return std::optional<uint16_t>{input::kSquare};
    const uint32_t fire_roll = ranged_draw(context);
    const uint32_t mask = target.state == actor::State::Swimming ? kSwimmerMask : kLanderMask;
    return std::optional<uint16_t>{((fire_roll >> 16) & mask) == 0 ? input::kSquare : uint16_t(0)};
}

}  // namespace

Result<Decision> Ranged::update(Ranged& ranged, Context& context) {
    actor::Actor& actor = context.actor;
    const int32_t d = context.sight.distance;
    if (d < kRangedSight && context.visibility != sight::Visibility::Hidden) {
        context.visibility = sight::Visibility::Unchanged;
    }
    if (context.forced || actor.state == actor::State::Jumping || actor.state == actor::State::Item) return Decision{};
    if (actor.state == actor::State::Attack) return ranged_press(MORVEK_TRY(context.combo(kRangedSight, 500)));
    if (context.flags & kShootsSooner) ranged.attack_delay = w::to_u8(ranged.attack_delay + 10);
    // Close, looking elsewhere: walk on, perhaps leaving caltrops behind.
    if (d < kRetreatDistance && context.facing >= kFacingAway) {
        if (d > 3500 && context.ready(item::kCaltrops)) {
            const uint32_t s = ranged_draw(context);
            if (draws::quarter(s) && !ranged.thrown_item) {
                ranged.thrown_item = true;
                return ranged_press(MORVEK_TRY(context.select_item(item::kCaltrops)));
            }
        }
        return ranged_press(input::kUp);
    }
    // Close and facing the target: turn to it and back off, or strike.
    if (d < kRetreatDistance) {
        const Decision steered = MORVEK_TRY(context.steer());
        const uint16_t turn = steered.buttons & kTurnButtons;
        Decision decision;
        decision.forced = steered.forced;
        if (d >= 1500 && d <= 3000) {
            const uint32_t s = ranged_draw(context);
            decision.buttons = draws::r15(s) % 10 == 0 && context.facing < kAimedAt ? input::kSquare : turn;
        } else {
            decision.buttons = uint16_t(turn | input::kDown);
        }
        ranged.thrown_item = false;
        if (decision.buttons & input::kSquare) snap_onto_target(context);
        return decision;
    }
    // 6.-7.
    Decision decision;
    if (const auto fired = MORVEK_TRY(shot(ranged, context))) {
        decision.buttons = *fired;
    } else if (d > kWalkingDistance) {
        decision = MORVEK_TRY(context.steer());
    }
    // The forced input of the walk stays whatever the aim presses.
    const int16_t angle = context.sight.angle;
    if (angle > kAimedAt) {
        decision.buttons = input::kRight;
        return decision;
    }
    if (angle < -kAimedAt) {
        decision.buttons = input::kLeft;
        return decision;
    }
    for (const uint8_t number : {item::kGrenade, item::kSmoke}) {
        if (!context.ready(number)) continue;
        const uint32_t s = ranged_draw(context);
        if (draws::r15(s) % 10 != 0) continue;
        decision.buttons = MORVEK_TRY(context.select_item(number));
        return decision;
    }
    if (decision.buttons & input::kSquare) snap_onto_target(context);
    return decision;
}

Result<Decision> Dog::update(Dog& dog, Context& context) {
    actor::Actor& actor = context.actor;
    // 1.-2.
    if (context.forced) return Decision{};
    if (actor.state == actor::State::Jumping || actor.state == actor::State::Attack) {
        dog.waiting = 0;
        return Decision{};
    }
    if (context.sight.distance < kBiteDistance && context.facing < kAimedAt) return ranged_press(input::kSquare);
    dog.waiting = w::to_u8(dog.waiting + 1);
    Decision decision = MORVEK_TRY(context.steer());
    uint16_t buttons = decision.buttons;
    if (dog.waiting < kDogStraight) {
        buttons = input::kUp;
    } else if (dog.waiting < kDogTurning) {
        buttons &= kTurnButtons;
    }
    decision.buttons = uint16_t(buttons & (~actor.pad.held | 0x7FFF));
    return decision;
}

}  // namespace morvek_core::morvek2::ai::combat
