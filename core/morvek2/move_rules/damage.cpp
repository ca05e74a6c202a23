/*
 * Resolves one hit on an actor, from the first refusals to the reaction that plays. apply() drops
 * hits that cannot count, puts away what the victim was doing, then asks weapon() or object() for
 * a Hit; an empty answer means the hit missed or was dealt with there, and anything else goes to
 * resolve(), which takes health and picks the reaction. The methods share request_, the move the
 * victim is asked to make, which they overwrite as the outcome becomes clearer and which change()
 * turns into a motion. Effects outside the victim leave as cues through emit(), and the random
 * rolls are drawn in between, so the order of cues and rolls must be kept.
 */
#include "core/morvek2/move_rules/damage.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::control::damage {

namespace {

namespace w = morvek_assets::wrap;
using actor::State;

// Requests a hit never interrupts: the fixed falls and rises of a scene,
// and for the player one more.
inline constexpr uint16_t kUntouchableFirst = 0x0A23;
inline constexpr uint16_t kUntouchableLast = 0x0A25;
inline constexpr uint16_t kPlayerUntouchable = 0x0A26;
// Health outside 1 to 32766 makes apply() ignore the hit, so an actor at 32767 cannot be hurt.
inline constexpr int16_t kTopHealth = 32766;

// The player's held-item moves.
inline constexpr uint16_t kSwimItem = 0x0536;
inline constexpr uint16_t kItemPut = 0x080B;
inline constexpr uint16_t kItemHeldOut = 0x0809;

// Requested moves.
inline constexpr uint16_t kGuard = 0x0104;
inline constexpr uint16_t kAnyWeaponGuard = 0x0110;
inline constexpr uint16_t kSwimGuard = 0x0501;
inline constexpr uint16_t kParry = 0x0916;
inline constexpr uint16_t kSomersault = 0x070C;
inline constexpr uint16_t kFront = 0x0A00;
inline constexpr uint16_t kBehind = 0x0A01;
inline constexpr uint16_t kSideRight = 0x0A02;
inline constexpr uint16_t kSideLeft = 0x0A03;
inline constexpr uint16_t kSwimHurtInWater = 0x0A04;
inline constexpr uint16_t kStunHurt = 0x0A10;
inline constexpr uint16_t kSlowHurt = 0x0A12;
inline constexpr uint16_t kBlownHurt = 0x0A13;
inline constexpr uint16_t kDazeHurt = 0x0A15;
inline constexpr uint16_t kSwimHurt = 0x0A16;
inline constexpr uint16_t kKnockedFront = 0x0A21;
inline constexpr uint16_t kKnockedBehind = 0x0A22;
inline constexpr uint16_t kDeath = 0x0B00;
inline constexpr uint16_t kDeathQuiet = 0x0B06;
inline constexpr uint16_t kSwimDeath = 0x0B08;
inline constexpr uint16_t kFallenDeath = 0x0B0A;
inline constexpr uint16_t kLastSwimReaction = 0x050F;
inline constexpr uint16_t kSwimFlinchFirst = 0x0510;
inline constexpr uint16_t kSwimSurfacing = 0x0520;

// Flag bits of the victim this step reads and writes.
using actor::kDazed;
using actor::kPoisoned;
using actor::kStunned;
inline constexpr uint32_t kBlownStatus = 0x800;  // the fourth status condition
inline constexpr uint32_t kNoParry = 0x1000;
inline constexpr uint32_t kAmbushed = 0x100000;

// Voices.
inline constexpr uint8_t kParryVoice = 3;
inline constexpr uint8_t kLightHitVoice = 4;
inline constexpr uint8_t kHeavyHitVoice = 5;
inline constexpr uint8_t kQuietDeathVoice = 13;
inline constexpr uint8_t kHurtVoice = 14;
inline constexpr uint8_t kDeathVoice = 15;

// Rumbles (kind, strength).
inline constexpr uint8_t kBlockRumble = 2;
inline constexpr uint8_t kKnockRumble = 3;
inline constexpr uint8_t kHitRumble = 4;

// Negative amounts are marks, not damage: resolve() sets the health to 0 for either, but takes the
// attacker's strength as the impact for this one and 0 for the other, which leads to the quiet
// death.
inline constexpr int16_t kFatal = -2;         // a weapon's stealth kill
inline constexpr int16_t kFatalObject = -1;   // one without a weapon
inline constexpr int16_t kDrainDamage = 1000;
inline constexpr int16_t kDrainCost = 5;
inline constexpr int16_t kKnockImpact = 20;
inline constexpr int16_t kQuarterTurn = 1024;
inline constexpr int16_t kHalfTurn = 2048;
// Angles count 4096 to the turn, so 767 is about 67 degrees to either side, the player's 1279
// about 112, and beyond 1792 (157.5) a blow counts as from behind.
inline constexpr int16_t kFrontArc = 767;     // a guard faces the blow
inline constexpr int16_t kPlayerFrontArc = 1279;
inline constexpr int16_t kBackArc = 1792;
// Half a turn plus and minus 64, so the two blood cues of a hit leave 128 units apart.
inline constexpr int16_t kBloodRight = 2112;
inline constexpr int16_t kBloodLeft = 1984;
inline constexpr uint16_t kBloodlessArea = 12;
inline constexpr uint16_t kBurnArea = 19;
inline constexpr uint16_t kMaxBonus = 400;

// The group is the second hex digit from the right: kind 0x1A is in group 1 and passes, kind 0x2A
// in group 2 does not. Passing exempts a victim with its weapon undrawn from the instant kills in
// weapon() and object().
bool civilian_or_ally(int16_t kind) {
    const int group = (kind >> 4) & 0xF;
    return group == 0 || group == 1 || group == 6 || group == 14 || group == 15;
}

// Kinds 0x70 to 0x7F, the large beasts' family.
bool beast(int16_t kind) { return (kind & ~0xF) == 0x70; }

// The yaw turned by the first joint of the pose, as the rig's root faces.
void add_pose_yaw(actor::Actor& victim) {
    // A pose may have no joints, and then the yaw stays as it is.
    const auto& rotations = victim.motion.pose.rotations;
    if (!rotations.empty()) victim.rotation.y = w::add16(victim.rotation.y, rotations[0].y);
}

// The push along the yaw at `speed` units per frame.
void push(actor::Actor& victim, int16_t speed, const math::Math& math) {
    // Sine and cosine carry 12 fractional bits, hence the shift after the product. A positive
    // speed moves the victim the way it faces and a negative one backwards, so callers must turn
    // the yaw first.
    const auto [sine, cosine] = math.pair(victim.rotation.y);
    victim.velocity.x = w::to_i16(w::mul32(w::neg32(sine), speed) >> 12);
    victim.velocity.z = w::to_i16(w::mul32(w::neg32(cosine), speed) >> 12);
}

}  // namespace

// The refusals come first and touch nothing. Past them the changes to the victim are made before
// the hit is judged, so they stand even when weapon() or object() then answers that nothing
// landed.
Status Damage::apply() {
    const uint16_t requested = request_.action;
    if (requested >= kUntouchableFirst && requested <= kUntouchableLast) return {};
    if (requested == kPlayerUntouchable && input_.victim_is_player) return {};
    if (victim_.health < 1 || victim_.health > kTopHealth) return {};

    if (input_.victim_is_player) {
        // Only the player has this gate; for any other victim the flag is not looked at.
        if (!input_.player_vulnerable) return {};
        victim_.target.reset();
        input_.mode = 0;
        if (requested == kSwimItem || requested == kItemPut) {
            MORVEK_TRY(emit(cue::ClearHeldItem{}));
        } else if (requested == kItemHeldOut) {
            if (!victim_.motion.clip) return morvek_assets::fail("No Morvek 2 damage motion");
            const auto found = assets_.clips->find(*victim_.motion.clip);
            if (found == assets_.clips->end()) return morvek_assets::fail("Missing Morvek 2 damage motion");
            // An item held out falls during the first two thirds of the clip, blend-in included
            // since its frames are negative: with 30 frames it drops while the frame is below 20.
            // The drop must go out before the clear that follows it.
            if (victim_.motion.frame < 2 * int32_t(found->second.frames) / 3) MORVEK_TRY(emit(cue::DropHeldItem{}));
            MORVEK_TRY(emit(cue::ClearHeldItem{}));
        }
    }

    // An overlay or a tilt of the interrupted move would otherwise carry over into the reaction,
    // so every track acts again and only the yaw is kept.
    victim_.motion.mask = 0xFFFFFFFFu;
    victim_.rotation.x = 0;
    victim_.rotation.z = 0;

    if (victim_.flags & actor::kAlternateGrip) {
        if (victim_.kind == 2 || victim_.kind == 237 || victim_.kind == 245) {
            MORVEK_TRY(emit(cue::SwapWeapons{0, 3}));
        } else if (victim_.kind == 241) {
            MORVEK_TRY(emit(cue::SwapWeapons{1, 4}));
        }
    }
    // Goes out whatever the victim's state. change() may send the cue again later, so its handler
    // has to accept it more than once per hit.
    MORVEK_TRY(emit(cue::EndAttack{}));

    const std::optional<Hit> hit = input_.object ? MORVEK_TRY(object(input_.object_kind)) : MORVEK_TRY(weapon());
    if (!hit) return {};
    return resolve(*hit);
}

// Judges a blow from an attacker: sight, angle, strength, guard, then the cuts that depend on who
// fights whom. It answers none when terrain stands between the two or the blow is parried, and
// fails without an owner.
Result<std::optional<Hit>> Damage::weapon() {
    using Answer = std::optional<Hit>;
    const math::Math& math = assets_.math;
    input_.focus = input_.victim;
    if (!input_.owner) return morvek_assets::fail("Morvek 2 weapon has no owner");

    // Sight from the victim's middle to the attacker's feet.
    Vector3<int32_t> start = victim_.position;
    start.y = w::sub32(start.y, victim_.dimensions[1] >> 1);
    const Vector3<int32_t> delta{w::sub32(input_.attacker_position.x, victim_.position.x),
                                 w::sub32(input_.attacker_position.y, victim_.position.y),
                                 w::sub32(input_.attacker_position.z, victim_.position.z)};
    const auto blocked = MORVEK_TRY(terrain::segment(stage_.collision, stage_.cursor, start, delta, math));
    if (blocked) return Answer{};

    // Set as soon as the sight is clear, so a blow that is parried further down has landed too.
    input_.landed = true;
    MORVEK_TRY(emit(cue::SnapToRig{}));
    add_pose_yaw(victim_);
    // The sink is given input_ with each cue, so the owner is tested again before it is read
    // below.
    if (!input_.owner) return morvek_assets::fail("Morvek 2 weapon owner removed");

    // The pose's yaw is already in the victim's rotation here, so the angle is relative to where
    // the rig really faces: 0 is a blow from straight ahead, and adding the angle to the yaw turns
    // the victim towards the attacker.
    const int16_t angle = MORVEK_TRY(ai::steering::direction(
        math, w::sub32(input_.attacker_position.x, victim_.position.x),
        w::sub32(input_.attacker_position.z, victim_.position.z), uint16_t(victim_.rotation.y)));

    const int32_t strength = input_.strength;
    int16_t amount = 0;
    if (strength == 0) {
        amount = 0;
    } else if (input_.victim_is_player && input_.armor) {
        amount = int16_t(strength / 3);
    } else if (input_.difficulty == 3) {
        amount = int16_t(strength);
    } else {
        // Skill takes a tenth of the strength per point of its remainder by 5: strength 60 against
        // skill 7 gives 60 - 2 * 60 / 10 = 48. Armor on the player and difficulty 3 bypass this.
        const int32_t skill_share = w::rem32(victim_.skill, 5);
        amount = w::to_i16(strength - w::div32(w::mul32(skill_share, strength), 10));
    }
    // Taken from the amount before the drain, the guard and the later cuts: 48 gives -(16 + 1) =
    // -17.
    if (*input_.owner) input_.attacker_loops = w::neg16(w::add16(int16_t(amount / 3), 1));

    const uint16_t requested = request_.action;
    bool guard = requested == kGuard || requested == kSwimGuard || requested == kParry;
    if (!guard && (victim_.flags & actor::kWeaponDrawn)) {
        if (requested == kAnyWeaponGuard) {
            guard = true;
        } else if (!input_.victim_is_player && (input_.held & 0x40)) {
            guard = true;
        } else if (victim_.skill >= 5) {
            // Rolled only when no other reason to guard was found, so the number of rolls per hit
            // depends on the branch taken. One roll in five guards.
            const int32_t guard_roll = random_.next();
            guard = guard_roll % 5 == 0;
        }
    }
    if (!input_.victim_is_player) {
        // Rolled for every victim but the player, even when there is no guard to keep, and it
        // drops one guard in four. With the roll above, a skilled actor relying on luck guards 3
        // times in 20.
        const int32_t keep_roll = random_.next();
        guard = guard && (keep_roll & 3) != 0;
    }

    // The drain costs 5 health and needs 6, so it never kills its user. Because the guard is
    // tested only in the other branch, this blow cannot be parried.
    if (input_.attacker_is_player && input_.drain_attack && input_.attacker_health >= 6) {
        input_.attacker_health = w::sub16(input_.attacker_health, kDrainCost);
        input_.drain_uses = w::to_u8(input_.drain_uses + 1);
        amount = kDrainDamage;
    } else {
        const int16_t arc = input_.victim_is_player ? kPlayerFrontArc : kFrontArc;
        if (guard && std::abs(int32_t(angle)) <= arc) {
            const Vector3<int32_t> point{input_.body_position.x, input_.hit_position.y, input_.body_position.z};
            // A parry that change() refuses returns false, and the blow then goes on as an
            // ordinary hit.
            if (MORVEK_TRY(parry(amount, angle, point))) {
                MORVEK_TRY(rumble(!input_.victim_is_player, kBlockRumble, 2));
                return Answer{};
            }
        }
    }

    if (input_.victim_is_player) {
        if (input_.area == 0 || input_.area == 1) amount = int16_t(amount / 2);
    } else if (input_.attacker_is_player) {
        // Replaces whatever amount was worked out above, the drain's 1000 included.
        if (!civilian_or_ally(victim_.kind) && victim_.health > 0 && !(victim_.flags & actor::kWeaponDrawn))
            amount = kFatal;
    } else {
        amount = int16_t(amount / 3);
    }

    // Halfway between the weapon's contact point and the body on the ground plane, at the height
    // of the contact.
    const Vector3<int32_t> sparks{w::add32(input_.hit_position.x, input_.body_position.x) / 2, input_.hit_position.y,
                                  w::add32(input_.hit_position.z, input_.body_position.z) / 2};
    MORVEK_TRY(emit(cue::Sparks{false, sparks}));
    MORVEK_TRY(voice(true, amount < 20 ? kLightHitVoice : kHeavyHitVoice));
    MORVEK_TRY(rumble(!input_.victim_is_player, kHitRumble, 1));
    // No knock is asked for here; resolve() still knocks the victim down when the impact exceeds
    // 20.
    return Answer{Hit{amount, angle, false, true}};
}

// Tries to turn the hit into a parry and tells whether it did. On false the victim is neither
// turned nor pushed, but request_ keeps the parry move. On true an amount of 48 gives loops of -(8
// + 48) = -56 and a speed of -80 - 120 = -200, backwards from the attacker the victim now faces.
Result<bool> Damage::parry(int16_t amount, int16_t angle, const Vector3<int32_t>& point) {
    request_ = Request{kParry, 1};
    if (!MORVEK_TRY(change())) return false;
    MORVEK_TRY(emit(cue::AdvanceMotion{}));
    victim_.motion.loops = w::neg16(w::add16(8, amount));
    victim_.rotation.y = w::add16(victim_.rotation.y, angle);
    const int16_t speed = w::to_i16(-80 - (w::mul32(5, amount) >> 1));
    push(victim_, speed, assets_.math);
    MORVEK_TRY(emit(cue::Sparks{true, point}));
    MORVEK_TRY(voice(false, kParryVoice));
    return true;
}

Result<bool> Damage::change() {
    const int16_t action = int16_t(request_.action);
    // An attack that is cut off by another move has to be ended before the motion changes; one
    // whose loops are above 0 is left alone.
    if (victim_.motion.action != action && victim_.state == State::Attack && victim_.motion.loops <= 0)
        MORVEK_TRY(emit(cue::EndAttack{}));
    const auto changed = MORVEK_TRY(victim_.change_motion(action, request_.kind, assets_));
    return changed && changed->changed;
}

// Uses up one resurrection if the health is exactly 0 and one is held. With a water depth the
// health is refilled on the spot, otherwise that is left to the cue. On true, resolve() stops at
// once, with no reaction, blood or health display.
Result<bool> Damage::resurrect() {
    if (victim_.health != 0 || victim_.inventory.resurrections == 0) return false;
    victim_.inventory.resurrections = uint8_t(victim_.inventory.resurrections - 1);
    if (!stage_.water.depth) {
        MORVEK_TRY(emit(cue::Resurrect{}));
    } else {
        MORVEK_TRY(emit(cue::Heal{}));
        victim_.health = victim_.max_health;
    }
    return true;
}

// Judges a hit by its kind number; those outside 4 to 33, or without a case below, do nothing. The
// switch sets amount, bleed and knock, or marks a pure reaction, and the steps after it apply
// position, skill and armor.
Result<std::optional<Hit>> Damage::object(uint8_t kind) {
    using Answer = std::optional<Hit>;
    const int16_t current = victim_.motion.action;
    // A reaction less than 4 frames old, blend-in included, shields the victim from everything but
    // being blown away.
    if (victim_.state == State::Hurt && request_.action != kBlownHurt && victim_.motion.frame < 4) return Answer{};
    if (kind < 4 || kind > 33) return Answer{};

    int16_t amount = 0;
    bool bleed = false;
    bool knock = false;
    // The kinds that only stun or blow away: the victim flinches unless it
    // is already hurt or swimming its own moves.
    bool reaction = false;
    // A stun of this hit stays; any other hit ends an earlier one.
    bool stunning = false;
    switch (kind) {
    case 4:
        amount = 15;
        bleed = true;
        break;
    case 5:
        if (request_.action == kSlowHurt) {
            victim_.flags |= kStunned;
            reaction = true;
            stunning = true;
        } else {
            amount = 3;
        }
        break;
    case 6:
    case 7:
    case 9:
        MORVEK_TRY(emit(cue::Burn{}));
        amount = kind == 6 ? 30 : kind == 7 ? 35 : 25;
        bleed = true;
        knock = true;
        break;
    case 8:
        victim_.flags |= kPoisoned;
        if (victim_.health > 0 && !civilian_or_ally(victim_.kind) && !(victim_.flags & actor::kWeaponDrawn)) {
            amount = kFatalObject;
            bleed = true;
        } else {
            amount = 1;
        }
        break;
    case 10:
    case 25:
    case 28:
        request_ = Request{kStunHurt, 2};
        victim_.flags |= kind == 28 ? kPoisoned : kStunned;
        reaction = true;
        stunning = kind != 28;
        break;
    case 14:
        if (current == int16_t(kSomersault)) return Answer{};
        // A victim already blown is not dazed on top of it, though it still flinches.
        if (!(victim_.flags & kBlownStatus)) {
            request_ = Request{kDazeHurt, 2};
            victim_.flags |= kDazed;
        }
        reaction = true;
        break;
    case 18:
        if (current == int16_t(kSomersault)) return Answer{};
        request_ = Request{kBlownHurt, 2};
        victim_.flags = (victim_.flags & ~(kDazed | kBlownStatus)) | kBlownStatus;
        reaction = true;
        break;
    case 22:
        amount = 5;
        bleed = true;
        break;
    case 24:
    case 27:
        if (kind == 27) victim_.flags |= kPoisoned;
        amount = 10;
        bleed = true;
        break;
    case 26:
    case 33:
        if (kind == 26) victim_.flags |= kPoisoned;
        // An actor other than the player is hurt by these two kinds only with its weapon drawn and
        // the ambush flag set.
        if (!input_.victim_is_player && !((victim_.flags & actor::kWeaponDrawn) && (victim_.flags & kAmbushed)))
            return Answer{};
        amount = 5;
        bleed = true;
        knock = true;
        break;
    case 29:
        amount = 20;
        bleed = true;
        break;
    default:
        return Answer{};
    }

    if (reaction) {
        // The running action goes back into request_ so that the refused reaction does not linger
        // there. Status flags set in the switch stay.
        const bool swimming_own = victim_.state == State::Swimming && current > int16_t(kLastSwimReaction);
        if (swimming_own || victim_.state == State::Hurt) {
            request_ = Request{uint16_t(current), 1};
            return Answer{};
        }
        amount = 0;
        bleed = true;
        knock = false;
    }

    if (kind == 7 && input_.area == kBurnArea && victim_.position.x >= -24999 && victim_.position.x <= -24000 &&
        victim_.position.z >= -29999 && victim_.position.z <= -29000) {
        // The first such burn doubles the stock and the next ones empty it; item 0 is left alone
        // both times. Clearing the resurrections here, before resolve(), means none can undo the
        // death that the 55 may bring.
        auto& stock = victim_.inventory;
        if (input_.story_triggered) {
            for (size_t item = 1; item < inventory::kCounted; ++item) stock.counts[item] = 0;
            stock.resurrections = 0;
            amount = 55;
        } else {
            input_.story_triggered = true;
            // The last pass stands for the resurrections, which are kept apart from the counts.
            // Doubling wraps at 256, so 130 becomes 4.
            for (size_t item = 1; item <= inventory::kCounted; ++item) {
                uint8_t& count = item < inventory::kCounted ? stock.counts[item] : stock.resurrections;
                count = w::to_u8(count * 2);
                MORVEK_TRY(emit(cue::Sound{1}));
            }
        }
    }

    MORVEK_TRY(rumble(false, kHitRumble, 1));
    // These kinds take no damage while already hurt: they restart their flinch with a voice and
    // the hit ends.
    if (victim_.state == State::Hurt && (victim_.kind == 26 || victim_.kind == 229 || beast(victim_.kind))) {
        request_ = Request{kFront, 2};
        MORVEK_TRY(change());
        MORVEK_TRY(random_voice());
        return Answer{};
    }

    // Must precede the reading of slot_offset, which stands in for the attacker's position when
    // the hit has no owner.
    MORVEK_TRY(emit(cue::LocateSlot{}));
    const bool owned = input_.owner.has_value();
    const int32_t dx = owned ? w::sub32(input_.attacker_position.x, victim_.position.x) : input_.slot_offset.x;
    const int32_t dz = owned ? w::sub32(input_.attacker_position.z, victim_.position.z) : input_.slot_offset.z;
    // Measured before add_pose_yaw() turns the victim, the reverse of the order in weapon().
    const int16_t angle = MORVEK_TRY(ai::steering::direction(assets_.math, dx, dz, uint16_t(victim_.rotation.y)));

    MORVEK_TRY(emit(cue::SnapToRig{}));
    add_pose_yaw(victim_);
    if (!stunning) victim_.flags &= ~kStunned;

    // Any skill halves the damage, rounding down: 15 becomes 7. The fatal mark is negative and
    // passes unchanged.
    if (amount > 0 && victim_.skill != 0) amount = int16_t(amount >> 1);

    bool parrying = false;
    if (kind == 4 && victim_.skill >= 5 && std::abs(int32_t(angle)) <= kFrontArc) {
        const int32_t parry_roll = random_.next();
        parrying = parry_roll % 3 == 0 && !(victim_.flags & kNoParry);
    }
    const bool armoured = victim_.kind == 231 || victim_.kind == 242 || victim_.kind == 245 || victim_.kind == 246 ||
                          (input_.victim_is_player && input_.armor);
    if (victim_.state == State::Ready && armoured) {
        // For an armored victim standing ready, kind 9 is halved once more, 25 going to 12 and
        // then 6, and kind 22 is parried from any angle without a roll.
        if (kind == 9) {
            amount = int16_t(amount / 2);
            knock = false;
        } else if (kind == 22) {
            parrying = true;
        }
    }
    if (parrying && MORVEK_TRY(parry(amount, angle, input_.hit_position))) return Answer{};
    return Answer{Hit{amount, angle, knock, bleed}};
}

// Takes the health first, since the reaction depends on whether the victim lives, then chooses
// knockdown, death or flinch, lets swimming and special kinds override that choice, and starts the
// motion last.
Status Damage::resolve(const Hit& hit) {
    const math::Math& math = assets_.math;
    if (hit.amount > 0) MORVEK_TRY(emit(cue::Alert{}));

    // An invulnerable victim still goes through the reaction below.
    if (victim_.invulnerable) {
        // keeps its health
    } else if (victim_.health <= 0) {
        victim_.health = 0;
    } else if (hit.amount > 0) {
        // The bonus is a percentage on top of 100, capped at 400: with 50, an amount of 48 becomes
        // 150 * 48 / 100 = 72. The result is capped to fit 16 bits.
        const int32_t bonus = std::min<int32_t>(input_.damage_bonus_percent, kMaxBonus) + 100;
        const int32_t scaled = std::min<int32_t>(bonus * (hit.amount & 0x7FFF) / 100, 0x7FFF);
        const int16_t taken = victim_.sheathed_damage(int16_t(scaled));
        victim_.health = w::sub16(victim_.health, taken);
    } else if (hit.amount < 0) {
        victim_.health = 0;
    }
    if (victim_.health <= 0) victim_.health = 0;
    const bool alive = victim_.health > 0;

    // The impact is the amount before the bonus, so the bonus costs health but does not make
    // knockdowns likelier.
    int16_t impact = hit.amount;
    if (hit.amount == kFatalObject) {
        impact = 0;
    } else if (hit.amount < 0) {
        if (!input_.owner) return morvek_assets::fail("Morvek 2 fatal hit has no owner");
        impact = input_.strength;
    }

    if (!alive) MORVEK_TRY(emit(cue::Credit{}));

    const int16_t g = hit.angle;
    const bool knocked = hit.knock || impact > kKnockImpact || request_.action == kSomersault ||
                         request_.action == kBlownHurt || victim_.terrain.height > victim_.dimensions[1];
    if (knocked) {
        if (MORVEK_TRY(resurrect())) return {};
        if (request_.action != kBlownHurt) MORVEK_TRY(voice(false, alive ? kHurtVoice : kDeathVoice));
        int16_t speed = 0;
        // Either way the victim is driven off from the blow: turned towards it and pushed
        // backwards, or turned away and pushed forwards.
        if (std::abs(int32_t(g)) < kQuarterTurn) {
            request_ = Request{kKnockedFront, 1};
            victim_.rotation.y = w::add16(victim_.rotation.y, g);
            speed = -100;
        } else {
            request_ = Request{kKnockedBehind, 1};
            victim_.rotation.y = w::add16(victim_.rotation.y, w::add16(g, kHalfTurn));
            speed = 100;
        }
        push(victim_, speed, math);
        MORVEK_TRY(rumble(false, kKnockRumble, 4));
    } else if (!alive) {
        if (!input_.object) MORVEK_TRY(rumble(!input_.victim_is_player, kHitRumble, 2));
        if (MORVEK_TRY(resurrect())) return {};
        if (impact != 0) {
            request_ = Request{kDeath, 2};
            // If the plain death does not start, one of the five after it is drawn: a roll of 7
            // gives 7 % 5 = 2 and so 0x0B03.
            if (!MORVEK_TRY(change())) {
                const int32_t death_roll = random_.next();
                request_ = Request{uint16_t(kDeath + 1 + death_roll % 5), 2};
            }
            MORVEK_TRY(voice(false, kDeathVoice));
        } else {
            request_ = Request{kDeathQuiet, 2};
            MORVEK_TRY(voice(false, kQuietDeathVoice));
        }
    } else {
        if (std::abs(int32_t(g)) <= kFrontArc) {
            request_ = Request{kFront, 2};
            victim_.rotation.y = w::add16(victim_.rotation.y, g);
        } else if (std::abs(int32_t(g)) > kBackArc) {
            request_ = Request{kBehind, 2};
            // An angle of 1900 adds 3948, the same as -148, which leaves the victim's back to the
            // blow. Side hits do not turn the victim at all.
            victim_.rotation.y = w::add16(victim_.rotation.y, w::add16(g, kHalfTurn));
        } else {
            request_ = Request{g > 0 ? kSideRight : kSideLeft, 2};
        }
        if (input_.object) {
            if (input_.object_kind == 5) request_ = Request{kSlowHurt, 2};
        } else {
            MORVEK_TRY(rumble(false, kHitRumble, 1));
            request_.kind = 1;
            // The recoil grows with the impact, which is at most 20 here: 15 gives s = 37 and a
            // speed of 117 away from the blow.
            const int16_t s = w::to_i16(w::mul32(5, impact) >> 1);
            const int16_t out = w::sub16(-80, s);
            const int16_t in = w::add16(80, s);
            switch (request_.action) {
            case kFront: victim_.set_horizontal_velocity(out, 0, math); break;
            case kBehind: victim_.set_horizontal_velocity(in, 0, math); break;
            case kSideRight: victim_.set_horizontal_velocity(0, in, math); break;
            default: victim_.set_horizontal_velocity(0, out, math); break;
            }
        }
        MORVEK_TRY(random_voice());
    }

    if (!input_.victim_is_player) {
        MORVEK_TRY(emit(cue::ShowHealth{}));
        // An impact of 0 counts as 1000, any other as ten times itself.
        input_.story_damage = w::add32(input_.story_damage, impact > 0 ? w::mul32(10, impact) : 1000);
    }

    const int16_t current = victim_.motion.action;
    // Overrides only the move; the turn, the push and the voice chosen above remain.
    if (victim_.state == State::Swimming && current >= int16_t(kSwimFlinchFirst) && current != int16_t(kSwimSurfacing)) {
        const bool in_water_material = (victim_.terrain.material & 0x0F00) == 0x0300;
        request_ = Request{!alive ? kSwimDeath : in_water_material ? kSwimHurtInWater : kSwimHurt, 2};
    }
    // These kinds know just a flinch and a death, whatever the angle or knockdown; 117 is one of
    // the beasts and has a death of its own.
    if (victim_.kind == 26 || victim_.kind == 107 || victim_.kind == 229 || beast(victim_.kind))
        request_ = Request{alive ? kFront : victim_.kind == 117 ? kFallenDeath : kDeath, 2};

    if (input_.victim_is_player && !alive && input_.death_music) MORVEK_TRY(emit(cue::DeathMusic{}));

    if (hit.bleed && input_.area != kBloodlessArea) {
        const int16_t side = w::add16(victim_.rotation.y, g);
        MORVEK_TRY(emit(cue::Blood{w::add16(side, kBloodRight)}));
        MORVEK_TRY(emit(cue::Blood{w::add16(side, kBloodLeft)}));
    }

    // Makes the requested move differ from the running one even when the same reaction repeats, so
    // change() does not take it for a move already playing.
    victim_.motion.action = -1;
    MORVEK_TRY(change());
    return {};
}

Status Damage::emit(const DamageCue& cue) { return sink_(victim_, request_, input_, random_, cue); }

Status Damage::voice(bool by_attacker, uint8_t number) { return emit(cue::Voice{number, by_attacker}); }

Status Damage::random_voice() {
    const int32_t voice_roll = random_.next();
    return voice(false, (voice_roll & 1) ? kQuietDeathVoice : kHurtVoice);
}

Status Damage::rumble(bool to_attacker, uint8_t kind, uint8_t strength) {
    return emit(cue::Rumble{kind, strength, to_attacker});
}

}  // namespace morvek_core::morvek2::control::damage
