/*
 * Chooses a guard's pad buttons and motions in melee from its target, its sight, the ground ahead
 * and its items. close_combat and between_decisions weigh attacking against guarding, and defend
 * may pass on to choose_item; combo, maneuver and approach serve a running attack, a varied move
 * and the walk in. An item is used by selecting it in the inventory and answering Triangle.
 * Chances come from draw(), so the order of the draws is part of the behaviour.
 */
#include "core/morvek2/ai/combat/context.h"

#include <utility>

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/melee.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/inventory.h"

namespace morvek_core::morvek2::ai::combat {

namespace w = morvek_assets::wrap;
using behavior::Decision;
using morvek_assets::fail;

namespace {

constexpr uint8_t kAttack = actor::State::Attack;
constexpr uint32_t kImmune = 0x80000;       // a target no item is spent on
constexpr uint32_t kBlinded = 0x200;        // smoke is wasted on it
constexpr uint32_t kPoisonedTarget = 0x100;  // a dart is wasted on it
constexpr uint32_t kHeedsTurns = 0x8000;    // the guard walks on while it turns
constexpr int32_t kCloseBox = 500;

}  // namespace

uint16_t turning_attack(int16_t angle, int32_t limit) {
    // Both limits are exclusive: with a limit of 300, an angle of 300 gives plain Square, 301 adds
    // Right and -301 adds Left.
    if (angle > limit) return input::kSquare | input::kRight;
    if (angle < -limit) return input::kSquare | input::kLeft;
    return input::kSquare;
}

steering::Parameters Context::parameters() const {
    return steering::Parameters{.ahead_height = ahead.height,
                                .ahead_material = ahead.material,
                                .yaw = uint16_t(actor.rotation.y),
                                .turn_speed = actor.turn,
                                .preset = sight.angle,
                                .aware = steering.aware,
                                .blocked = steering.blocked,
                                .forced = forced,
                                .left_floor = steering.left_floor,
                                .right_floor = steering.right_floor};
}

Result<Target> Context::target() const {
    if (target_state == kNoTarget) return fail(kMissingTarget);
    return Target{target_flags, target_position, target_motion, target_state};
}

Result<uint8_t> Context::category() const {
    const auto* record = assets.registry.actor(actor.kind);
    // The cast turns negative weapon values into 0x8000 and above, which are refused too. What
    // passes gives a category of 0 to 5: 0x3012 becomes 3.
    if (!record || uint16_t(record->weapon()) >= 0x6000) return fail(kUnknownCategory);
    return uint8_t(uint16_t(record->weapon()) >> 12);
}

Result<int32_t> Context::probability(const std::array<int32_t, 4>& values, uint64_t index) {
    if (index > 3) return fail(kInvalidDifficulty);
    return values[index];
}

Result<bool> Context::likely() {
    const uint32_t s = draw();
    const int32_t chance_value = MORVEK_TRY(chance());
    return int32_t(draws::byte(s)) < chance_value;
}

Result<uint16_t> Context::guard(uint16_t buttons) {
    const bool guarded = MORVEK_TRY(likely());
    return guarded ? uint16_t(buttons | input::kDown) : buttons;
}

Result<uint16_t> Context::defend(uint16_t buttons) {
    // 1.-2.
    if (target_state == kAttack) return guard(buttons);
    if (target_state == kNoTarget) return fail(kMissingTarget);
    // The player stepping back invites an item.
    if (player_held & input::kDown) {
        const uint32_t s = draw();
        // The item's answer replaces `buttons`, so a choice that yields no item presses nothing
        // this frame.
        if (draws::quarter(s)) return choose_item(true, false);
    }
    return buttons;
}

bool Context::ready(uint8_t number) const { return actor.inventory.count(inventory::Item{number}) != 0; }

uint16_t Context::request(uint8_t number) {
    actor.inventory.selected = inventory::Item{number};
    return input::kTriangle;
}

Result<uint16_t> Context::select_item(uint8_t number) {
    if (number > inventory::kResurrection) return fail(kInvalidItem);
    return request(number);
}

Result<uint16_t> Context::choose_item(bool offensive, bool support) {
    if (difficulty == 3) return uint16_t(0);
    if (difficulty != 1 && difficulty != 2) return fail(kInvalidDifficulty);
    // The loaders refuse odds of 0 or less; a remainder by 0 stays defined.
    const int32_t odds = rules.item_odds[difficulty - 1];
    // Succeeds when the draw is a multiple of the odds: with odds of 16, 48 hits, while 50 leaves
    // 2 and misses.
    const auto roll = [&] { return w::rem32(int32_t(draws::r15(draw())), odds) == 0; };
    // One rolled item, unless the target's flags waste it; each roll comes
    // only while nothing is requested.
    const auto offer = [&](uint8_t number, uint32_t wasted) -> Result<std::optional<uint8_t>> {
        // Rolled before the stock is checked, so an item the guard lacks still spends its draw.
        const bool rolled = roll();
        if (!rolled || !ready(number)) return std::optional<uint8_t>{};
        if (target_state == kNoTarget) return fail(kMissingTarget);
        if (target_flags & wasted) return std::optional<uint8_t>{};
        return std::optional<uint8_t>{number};
    };
    std::optional<uint8_t> chosen;
    if (offensive) {
        chosen = MORVEK_TRY(offer(item::kGrenade, kImmune));
        if (!chosen) chosen = MORVEK_TRY(offer(item::kSmoke, kBlinded | kImmune));
    }
    if (support && !chosen) {
        chosen = MORVEK_TRY(offer(item::kShuriken, kImmune));
        if (!chosen) chosen = MORVEK_TRY(offer(item::kDart, kPoisonedTarget | kImmune));
    }
    // The rice ball is the fallback whatever the two flags say; it depends on the guard's own
    // health and needs no target.
    if (!chosen) {
        const bool rolled = roll();
        if (rolled && ready(item::kRiceBall) && below_half()) chosen = item::kRiceBall;
    }
    return chosen ? request(*chosen) : uint16_t(0);
}

Result<uint16_t> Context::close_combat(uint8_t attack_delay, int32_t threshold, uint16_t buttons) {
    const int32_t m = magnitude(sight.player_angle);
    const bool waited = uint64_t(attack_delay) > 10 * difficulty;
    if (facing < threshold) {
        // At difficulties 0 and 1 a player angle of 513 or more lets the guard try an attack
        // before the delay is over; at difficulty 2 the delay must exceed 20 whatever the angle.
        if (!waited && !(difficulty < 2 && m >= 513)) return defend(buttons);
        const uint32_t s = draw();
        const int32_t chance_value = MORVEK_TRY(chance());
        if (int32_t(draws::byte(s)) < chance_value) {
            const uint32_t variant = draw();
            return draws::quarter(variant) ? kAlternateAttack : input::kSquare;
        }
        return defend(buttons);
    }
    if (facing < kNearAngle) return defend(buttons);
    if (facing >= 1280) {
        if (m < kNearAngle) return input::kUp;
        return sight.angle > 0 ? input::kRight : input::kLeft;
    }
    if (target_state == kNoTarget) return fail(kMissingTarget);
    if (target_state == kAttack && m < kNearAngle) return guard(buttons);
    // Between the near angle and 1280 only a guard past its delay attacks, and here plain Square
    // is added to `buttons` instead of replacing them.
    if (waited) {
        const bool attack = MORVEK_TRY(likely());
        if (attack) {
            const uint32_t variant = draw();
            return draws::quarter(variant) ? kAlternateAttack : uint16_t(buttons | input::kSquare);
        }
    }
    return buttons;
}

Result<uint16_t> Context::between_decisions(uint16_t buttons, int32_t threshold, bool allow_command) {
    // 1.-3.
    if (sight.distance >= threshold) return buttons;
    if (target_state == kNoTarget) return fail(kMissingTarget);
    if (target_state == kAttack && magnitude(sight.player_angle) < kNearAngle) return guard(buttons);
    if (facing < 200) {
        // The first draw decides whether to attack, the second which attack. Both outcomes return,
        // so a guard this well aligned does not reach the rush command.
        const uint32_t s = draw();
        if (!draws::quarter(s)) return buttons;
        const uint32_t variant = draw();
        return draws::quarter(variant) ? kAlternateAttack : input::kSquare;
    }
    if (allow_command) {
        const uint32_t s = draw();
        if (draws::thirty_second(s)) return command(kRushCommand);
    }
    return buttons;
}

Result<uint16_t> Context::combo(int32_t distance_limit, int16_t facing_limit) {
    // The weapon's combo frame; 0 without a weapon row.
    const auto& attacks = assets.weapons.attacks;
    const auto row = actor.attack.index;
    // Without a valid weapon row the motion is compared with frame 0, so the guard can still chain
    // at that frame.
    const int32_t frame = row && *row < attacks.size() ? attacks[*row].combo : 0;
    if (actor.motion.frame != frame) return uint16_t(0);
    bool attack = sight.distance < distance_limit && facing < facing_limit;
    // Out of reach or off its heading the guard may still attack, on a draw divisible by
    // difficulty + 1: any draw at 0, a multiple of 4 at 3.
    if (!attack) {
        const uint32_t s = draw();
        if (difficulty > 3) return fail(kInvalidDifficulty);
        attack = draws::r15(s) % (difficulty + 1) == 0;
    }
    if (!attack) return uint16_t(0);
    // Square only as a fresh press.
    return uint16_t(turning_attack(sight.angle, 300) & (~actor.pad.held | 0x7FFF));
}

Result<Decision> Context::maneuver(uint16_t buttons) {
    Decision decision;
    if (magnitude(sight.player_angle) <= 199) {
        const uint32_t s = draw();
        if (draws::quarter(s)) {
            decision.motion = kTauntMotion;
            decision.buttons = buttons;
            return decision;
        }
    }
    const uint32_t leap = draw();
    if (draws::half(leap)) {
        // A won leap draw ends the choice even without a low ledge ahead: the plain buttons go out
        // and no rush or item is tried. An unknown height counts as no ledge.
        decision.buttons = ahead.height && *ahead.height < kLowLedge ? command(kLeapCommand) : buttons;
        return decision;
    }
    const uint32_t rush = draw();
    if (draws::half(rush)) {
        decision.buttons = command(kRushCommand);
        return decision;
    }
    decision.buttons = buttons;
    if (ready(item::kPotion) && below_half()) {
        decision.buttons = request(item::kPotion);
    } else {
        // The first item in stock wins, without the odds or the target's flags that choose_item
        // weighs.
        for (const uint8_t number : {item::kShuriken, item::kGrenade, item::kSmoke, item::kDart}) {
            if (!ready(number)) continue;
            decision.buttons = request(number);
            break;
        }
    }
    return decision;
}

Result<Decision> Context::approach(Melee& melee, int32_t minimum) {
    // 1.-2.
    if (!actor.target) return Decision{};
    if (target_state == kNoTarget) return fail(kMissingTarget);
    // Measures the way to a standing point, the target's position plus the stored offset, so the
    // point moves along with the target.
    const int32_t dx = w::sub32(w::add32(melee.offset.x, target_position.x), actor.position.x);
    const int32_t dz = w::sub32(w::add32(melee.offset.z, target_position.z), actor.position.z);
    const auto inside = [](int32_t v) { return v > -kCloseBox && v < kCloseBox; };
    if ((inside(dx) && inside(dz)) || sight.distance < minimum) return Decision{};
    // A new point `minimum` from the target at a random bearing off the
    // guard's facing; this step still walks to the old one.
    if (melee.offset.x == 0 && melee.offset.z == 0) {
        const uint32_t s = draw();
        // Takes 0 to 2047 of the 4096 steps in a turn, so the bearing spans half a circle.
        const uint32_t theta = (s >> 16) & 0x7FF;
        const auto& table = assets.math.tables().sin_cos;
        const int32_t phi = actor.rotation.y;
        const size_t unsigned_phi = size_t((phi < 0 ? -phi : phi) & 0xFFF);
        const int32_t lo_phi = table[unsigned_phi][0];
        const int32_t hi_phi = table[unsigned_phi][1];
        // The table is read with the absolute angle, so the sign of phi is put back here: `o` is
        // the negated sine for either sign.
        const int32_t o = phi < 0 ? lo_phi : -lo_phi;
        const int32_t t = w::mul32(minimum, table[theta][0]) >> 12;
        const int32_t u = w::mul32(minimum, table[theta][1]) >> 12;
        // A rotation in 12-bit fixed point: x becomes minimum * cos(phi + theta) and z becomes
        // -minimum * sin(phi + theta). With both angles 0 the offset is (minimum, 0, 0).
        melee.offset = {w::add32(w::mul32(o, t), w::mul32(hi_phi, u)) >> 12, 0,
                        w::sub32(w::mul32(o, u), w::mul32(hi_phi, t)) >> 12};
    }
    Decision decision = MORVEK_TRY(steer_to(dx, dz));
    const bool turning = (decision.buttons & (input::kRight | input::kLeft)) != 0;
    // Without the flag, a guard 300 or more off its facing gets no Up added here while it turns.
    if (((flags & kHeedsTurns) && turning) || facing < 300) decision.buttons |= input::kUp;
    return decision;
}

Result<Decision> Context::steer_to(int32_t dx, int32_t dz) const {
    return steering::steer(dx, dz, parameters(), assets.math);
}

uint16_t Context::command(int16_t id) {
    const auto& list = id == kRushCommand ? assets.commands.third : assets.commands.first;
    return actor.pad.issue(list, id);
}

Status Context::apply(std::optional<uint16_t>& motion) {
    // Emptied before the change, so a motion whose change fails is not tried again on the next
    // call.
    const std::optional<uint16_t> pending = std::exchange(motion, std::nullopt);
    if (!pending) return {};
    MORVEK_TRY(actor.change_motion(int16_t(*pending), 2, assets));
    return {};
}

}  // namespace morvek_core::morvek2::ai::combat
