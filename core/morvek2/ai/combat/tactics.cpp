#include "core/morvek2/ai/combat/tactics.h"

#include <type_traits>

#include "assets/morvek2/registry.h"
#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::ai::combat::tactics {

namespace w = morvek_assets::wrap;
using behavior::Decision;
using morvek_assets::fail;

namespace {

constexpr int16_t kDogKind = 26;
constexpr uint16_t kFirstInvalidWeapon = 0x6000;
// Kinds with all of these bits keep their attack clock every frame.
constexpr uint16_t kEagerKinds = 0xE0;
constexpr int16_t kRotationStep = 1755;
constexpr uint32_t kEngagesAtOnce = 0x80000;  // drawn into the fight
constexpr uint32_t kWalksOn = 0x8000;         // leaves off what it was doing as it turns
// A guard's reach of notice: within it the verdict is refreshed.
constexpr int32_t kTacticSight = 10000;
// Flank: beyond this the target is engaged at once; within the inner ring the
// circling guard guards against an attack.
constexpr int32_t kFlankEngage = 4000;
constexpr int32_t kFlankGuard = 2000;
constexpr int32_t kLooksAway = 1024;
// Guard home: the home radius, the target distance that draws the guard out,
// the fight near the target that counts towards a return, and how far from
// home a roamer must be to go back.
constexpr int32_t kHomeRadius = 2000;
constexpr int32_t kDrawnOut = 5000;
constexpr int32_t kNearFight = 4000;
constexpr int32_t kFarFromHome = 4001;

uint16_t fresh_square(const Context& context, uint16_t buttons) {
    return uint16_t(buttons & (~context.actor.pad.held | 0x7FFF));
}

Decision tactic_press(uint16_t buttons) {
    Decision decision;
    decision.buttons = buttons;
    return decision;
}

void refresh_verdict(Context& context) {
    if (context.sight.distance < kTacticSight && context.visibility != sight::Visibility::Hidden) {
        context.visibility = sight::Visibility::Unchanged;
    }
}

// The program's motion started at once: the decision carries none.
morvek_assets::Status start_motion(Decision& decision, const ApplyMotion& apply_motion) {
    if (!decision.motion) return {};
    const int16_t motion = int16_t(*decision.motion);
    decision.motion.reset();
    return apply_motion(motion);
}

// The program with its motion applied, then the attack rhythm: Square as a
// fresh press that resets the clock, else the clock counts up to 255 unless
// the fighter is attacking.
Result<Decision> fight(Fighter& fighter, Context& context, const ApplyMotion& apply_motion) {
    Decision decision = MORVEK_TRY(fighter::decide(fighter, context));
    MORVEK_TRY(start_motion(decision, apply_motion));
    uint8_t& clock = fighter::attack_clock(fighter);
    if (decision.buttons & input::kSquare) {
        decision.buttons = fresh_square(context, decision.buttons);
        clock = 0;
    } else if (context.actor.state != actor::State::Attack && clock < 255) {
        ++clock;
    }
    return decision;
}

}  // namespace

namespace fighter {

Result<Fighter> create(int16_t kind, const morvek_assets::morvek2::registry::Registry& registry) {
    const auto* record = registry.actor(kind);
    if (!record) return fail(kUnknownFighter);
    const uint16_t weapon = uint16_t(record->weapon());
    if (weapon >= kFirstInvalidWeapon) return fail(kUnknownFighterWeapon);
    switch (weapon >> 12) {
        case 0:
            if (kind == kDogKind) return Fighter{Dog{}};
            return Fighter{Unarmed{}};
        case 1:
        case 5:
            return Fighter{Blade{}};
        case 2:
        case 3:
            return Fighter{Heavy{}};
        default:
            return Fighter{Ranged{}};
    }
}

Result<Decision> decide(Fighter& fighter, Context& context) {
    return std::visit(
        [&](auto& f) -> Result<Decision> {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Unarmed>) return Melee::unarmed(f.value, context);
            if constexpr (std::is_same_v<F, Blade>) return Melee::blade(f.value, context);
            if constexpr (std::is_same_v<F, Heavy>) return Melee::heavy(f.value, context);
            if constexpr (std::is_same_v<F, Ranged>) return combat::Ranged::update(f.value, context);
            if constexpr (std::is_same_v<F, Dog>) return combat::Dog::update(f.state, context);
        },
        fighter);
}

void clear_offset(Fighter& fighter) {
    if (auto* f = std::get_if<Unarmed>(&fighter)) f->value.offset = {};
    if (auto* f = std::get_if<Blade>(&fighter)) f->value.offset = {};
    if (auto* f = std::get_if<Heavy>(&fighter)) f->value.offset = {};
}

uint8_t& attack_clock(Fighter& fighter) {
    return std::visit(
        [](auto& f) -> uint8_t& {
            if constexpr (std::is_same_v<std::decay_t<decltype(f)>, Dog>) {
                return f.attack_delay;
            } else {
                return f.value.attack_delay;
            }
        },
        fighter);
}

Result<Decision> update(Fighter& fighter, Context& context, uint32_t frame, int16_t& rotation_phase,
                        const ApplyMotion& apply_motion) {
    if (frame % 4 == 0 || (uint16_t(context.actor.kind) & kEagerKinds) == kEagerKinds) {
        uint8_t& clock = attack_clock(fighter);
        clock = w::to_u8(clock + 1);
    }
    // 2.-4.
    const Decision decision = MORVEK_TRY(fight(fighter, context, apply_motion));
    rotation_phase = int16_t((uint16_t(rotation_phase) + kRotationStep) & 0xFFF);
    return decision;
}

}  // namespace fighter

Result<Decision> Flank::update(Flank& flank, Context& context, const ApplyMotion& apply_motion) {
    actor::Actor& actor = context.actor;
    // 1.-3.
    refresh_verdict(context);
    if (actor.state == actor::State::Item) return Decision{};
    if (actor.state == actor::State::Attack) {
        fighter::clear_offset(flank.fighter);
        flank.engaged = false;
        return tactic_press(MORVEK_TRY(context.combo(3000, 1300)));
    }
    if (flank.engaged) {
        Decision decision = MORVEK_TRY(fight(flank.fighter, context, apply_motion));
        decision.buttons = fresh_square(context, decision.buttons);
        return decision;
    }
    // Circling: turn away from the target while it faces the guard.
    const int32_t d = context.sight.distance;
    if (d >= kFlankEngage) {
        flank.engaged = true;
        return Decision{};
    }
    uint16_t b = input::kUp;
    if (context.facing < kNearAngle) {
        b = context.sight.angle > 0 ? input::kLeft : input::kRight;
        if (d < kFlankGuard) {
            if (context.target_state == kNoTarget) return fail(kMissingTarget);
            if (context.target_state == actor::State::Attack) b = MORVEK_TRY(context.guard(b));
        }
    }
    if ((context.flags & kWalksOn) || magnitude(context.sight.player_angle) > kLooksAway) flank.engaged = true;
    return tactic_press(fresh_square(context, b));
}

Result<Decision> GuardHome::update(GuardHome& guard, Context& context, const morvek_core::math::Vector3<int32_t>& home,
                                   uint32_t frame, int16_t& rotation_phase, const ApplyMotion& apply_motion) {
    actor::Actor& actor = context.actor;
    // 1.-2.
    refresh_verdict(context);
    if (actor.state == actor::State::Item) return Decision{};
    if (actor.state == actor::State::Attack) return tactic_press(MORVEK_TRY(context.combo(4000, 500)));
    if (std::holds_alternative<fighter::Ranged>(guard.fighter)) {
        return fighter::update(guard.fighter, context, frame, rotation_phase, apply_motion);
    }
    const int32_t dx = w::sub32(home.x, actor.position.x);
    const int32_t dz = w::sub32(home.z, actor.position.z);
    const int32_t h = context.assets.math.square_root(w::add32(w::mul32(dx, dx), w::mul32(dz, dz)));
    // Fighting; a long fight near the target lets a far roamer go home.
    if (guard.roaming) {
        Decision decision = MORVEK_TRY(fighter::decide(guard.fighter, context));
        MORVEK_TRY(start_motion(decision, apply_motion));
        if (context.sight.distance < kNearFight) {
            guard.return_delay = w::to_u8(guard.return_delay + 1);
            if (guard.return_delay == 0 && h >= kFarFromHome) guard.roaming = false;
        }
        decision.buttons = fresh_square(context, decision.buttons);
        return decision;
    }
    if (context.flags & kEngagesAtOnce) guard.roaming = true;
    if (h < kHomeRadius) {
        // At home: face the target on the 8-frame beat, now and then taunt.
        uint16_t b = 0;
        if (w::rem32(actor.motion.frame, 8) != 0) {
            b = actor.pad.held;
        } else if (context.sight.angle > 300) {
            b = input::kRight;
        } else if (context.sight.angle < -300) {
            b = input::kLeft;
        } else {
            context.random.next();
            if (draws::r15(context.random.seed) % 20 == 0) {
                MORVEK_TRY(apply_motion(kTauntMotion));
                guard.roaming = true;
                return Decision{};
            }
        }
        if (context.sight.distance < kDrawnOut) {
            guard.roaming = true;
            if (context.facing < 100) b |= input::kSquare;
        }
        return tactic_press(fresh_square(context, b));
    }
    // Away from home: walk back; an edge ahead leaves the guard where it is.
    Decision decision = MORVEK_TRY(context.steer_to(dx, dz));
    if ((decision.buttons & input::kUp) && !(context.flags & navigation::kEdgesIgnored) &&
        navigation::edge_ahead(context.ahead)) {
        guard.roaming = true;
    }
    if (context.flags & kWalksOn) guard.roaming = true;
    if (actor.motion.frame == 0 && context.facing < 1000 && context.sight.distance < 3000) {
        decision.buttons |= input::kSquare;
    }
    decision.buttons = fresh_square(context, decision.buttons);
    return decision;
}

}  // namespace morvek_core::morvek2::ai::combat::tactics
