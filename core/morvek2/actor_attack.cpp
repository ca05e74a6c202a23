// The attack decisions of an actor's body: which attack a start plays,
// whether a victim may be killed by stealth and in which style, the first
// frame of an attack clip, turning toward the target, and the imported
// timings that replace the attack table's.
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"

namespace morvek_core::morvek2::actor {

using morvek_assets::fail;

namespace {

namespace aw = morvek_assets::wrap;

constexpr uint16_t kAttackBasic = 0x0900;
constexpr uint16_t kAttackRight = 0x0907;
constexpr uint16_t kAttackLeft = 0x090A;
constexpr uint16_t kAttackGuardStep = 0x0910;
constexpr uint16_t kAttackJumping = 0x0911;
constexpr uint16_t kAttackTurnaround = 0x0913;
constexpr uint16_t kAttackCrouched = 0x0914;
constexpr uint16_t kAttackUpDown = 0x0915;
constexpr uint16_t kAttackDecay = 0x0916;
constexpr uint16_t kLetGoAction = 0x0702;  // a fall: attacks from it strike from above
constexpr uint16_t kForwardGuardStep = 0x0111;
constexpr uint16_t kBackGuardStep = 0x0112;
constexpr uint16_t kDrawAction = 0x0700;
constexpr uint16_t kRefusedVictimActions[] = {0x070C, 0x0A13};
// Attacker flags that forbid a stealth kill, and victim flags that protect.
constexpr uint32_t kNoStealthAttacker = 0x2E000;
// The victim mask holds 0x1000, the same bit as kLimitedAttack, and the attacker mask leaves it
// out. A limited attacker therefore still reaches stealth_style, which then grants it only the
// kill from above.
constexpr uint32_t kNoStealthVictim = 0x2F040;
// The world's per-step limit on attacks (no stealth from the ground).
constexpr uint32_t kLimitedAttack = 0x1000;
constexpr uint32_t kTimedStatus = 0x100;
// Hero kinds, who draw before a stealth kill; the third hero's exceptions.
constexpr int16_t kThirdHero = 2;
constexpr size_t kThirdHeroArea = 12;
constexpr int16_t kSpared[] = {86, 87, 88, 89, 90};
// Clips that are never aimed for the player: the bow, gun and kunai.
constexpr int16_t kUnassistedClips[] = {374, 517, 700, 1048, 1296};
constexpr int16_t kFrontAngle = 512;
constexpr int16_t kBackAngle = 1536;

// Only bits 4 to 7 of the kind count; the high byte is dropped. Kinds 0 to 15 fall in group 0, so
// none of the heroes can be a stealth victim, while the spared kinds 86 to 90 are all in group 5
// and pass here; stealth_style holds them back.
bool stealth_victim_group(int16_t kind) {
    const uint8_t group = uint8_t(kind) >> 4 & 0xF;
    return group != 0 && group != 1 && group != 6 && group != 7 && group != 14 && group != 15;
}

bool spared_kind(int16_t kind) {
    for (const int16_t k : kSpared)
        if (kind == k) return true;
    return false;
}

}  // namespace

// The first field of the choice tells the outcomes apart: 3 is a stealth kill with its style, 1
// comes from weapon_attack, 2 is the attack without a drawn weapon, and a default AttackChoice is
// a start that the step's limit refuses. Only kinds 0 and 1 are asked to draw first; the third
// hero, kind 2, is not.
Result<AttackChoice> Actor::attack_input(uint16_t action, uint16_t held, const Actor* victim, size_t area,
                                         const math::Math& math) const {
    const bool drawn = (flags & kWeaponDrawn) != 0;
    const bool hero = kind == 0 || kind == 1;
    // The stealth test.
    bool qualifies = victim && !(flags & kNoStealthAttacker) && stealth_victim_group(victim->kind) &&
                     victim->health > 0 && !(victim->flags & kNoStealthVictim) && terrain.blocked == 0;
    if (qualifies) {
        for (const uint16_t refused : kRefusedVictimActions)
            if (uint16_t(victim->motion.action) == refused) qualifies = false;
    }
    // A stealth kill, or the weapon table for the one who may draw.
    if (qualifies) {
        const uint8_t style = MORVEK_TRY(stealth_style(*victim, action, area, math));
        if (style != kNoStealth) return AttackChoice{3, style, 0, !drawn && hero};
        // A candidate who cannot be killed by stealth still makes kinds 0 and 1 draw and strike.
        // Other actors with no weapon drawn fall through to the tests below.
        if (drawn || hero) return weapon_attack(action, held, !drawn && hero);
    }
    // No candidate.
    if (drawn) {
        // With the weapon drawn, the limit refuses the attack only when the terrain is also
        // blocked; without it, the limit alone refuses.
        if ((flags & kLimitedAttack) && terrain.blocked != 0) return AttackChoice{};
        return weapon_attack(action, held, false);
    }
    if (flags & kLimitedAttack) return AttackChoice{};
    return AttackChoice{2, uint8_t(state == State::Crouched ? 1 : 0), 0, false};
}

// The order of the tests is the priority: airborne, crouched, guard step, then held keys. Up is
// tested before the sides, so up with right gives the basic attack, and down counts only together
// with up. Only the airborne attack has mode 1.
AttackChoice Actor::weapon_attack(uint16_t action, uint16_t held, bool draw_first) const {
    const auto choice = [&](uint16_t code, uint8_t mode) { return AttackChoice{1, mode, code, draw_first}; };
    if (action == kLetGoAction || state == State::Jumping) return choice(kAttackJumping, 1);
    if (state == State::Crouched) return choice(kAttackCrouched, 2);
    if (action == kForwardGuardStep) return choice(kAttackGuardStep, 2);
    if (action == kBackGuardStep) return choice(kAttackTurnaround, 2);
    if (held & input::kUp) return choice((held & input::kDown) ? kAttackUpDown : kAttackBasic, 2);
    if (held & input::kRight) return choice(kAttackRight, 2);
    if (held & input::kLeft) return choice(kAttackLeft, 2);
    return choice(kAttackBasic, 2);
}

// The angle is taken from the victim to the attacker, relative to the victim's facing, so a small
// one means the attacker stands in front. The special cases return before the angle is used, and
// their order decides which one wins.
Result<uint8_t> Actor::stealth_style(const Actor& victim, uint16_t action, size_t area, const math::Math& math) const {
    const int16_t m = MORVEK_TRY(ai::steering::direction(math, aw::sub32(position.x, victim.position.x),
                                                         aw::sub32(position.z, victim.position.z),
                                                         uint16_t(victim.rotation.y)));
    // Y grows downward: the smaller y is the higher actor.
    const bool third = kind == kThirdHero;
    // From above.
    if ((state == State::Jumping || action == kLetGoAction) && position.y < victim.position.y) {
        if (third && (area == kThirdHeroArea || spared_kind(victim.kind))) return kNoStealth;
        return uint8_t(1);
    }
    // Level means exactly equal heights. A jumping attacker who is not above the victim is also
    // held to this.
    if (position.y != victim.position.y || (flags & kLimitedAttack)) return kNoStealth;
    if (third && area == kThirdHeroArea) return uint8_t(0);
    // A victim caught drawing gets a fixed style whatever the angle, and the spared kinds are not
    // consulted.
    if (uint16_t(victim.motion.action) == kDrawAction) return uint8_t(third ? 4 : 0);
    if (state == State::Crouched) return uint8_t(2);
    // By the victim's turn toward the attacker.
    const int32_t magnitude = m < 0 ? -int32_t(m) : int32_t(m);
    // Both limits belong to the sides: 511 gives 3, 512 gives 5, -1536 gives 6 and 1537 gives 4.
    uint8_t style = 0;
    if (magnitude < kFrontAngle) style = 3;
    else if (magnitude > kBackAngle) style = 4;
    else style = m > 0 ? 5 : 6;
    if (third && (style == 3 || style == 4) && spared_kind(victim.kind)) return kNoStealth;
    return style;
}

// The index is set by prepare_attack and is valid only for the same attack table. The pointer
// refers into the resources, so it must not outlive them.
const morvek_assets::morvek2::weapons::Attack* Actor::attack_row(const Resources& resources) const {
    const auto& rows = resources.weapons.attacks;
    if (!attack.index || *attack.index >= rows.size()) return nullptr;
    return &rows[*attack.index];
}

// Steering covers frames 0 up to, but not including, the row's steering value. The negative frames
// of a blend are skipped, and with no row the limit is 0, so nothing turns.
Status Actor::steer_attack(uint16_t action, const std::optional<Vector3<int32_t>>& aim, const Resources& resources) {
    const auto* row = attack_row(resources);
    const int32_t limit = row ? row->steering : 0;
    if (action == kAttackDecay || motion.frame < 0 || motion.frame >= limit || !aim) return {};
    const int16_t a = MORVEK_TRY(ai::steering::direction(resources.math, aw::sub32(aim->x, position.x),
                                                         aw::sub32(aim->z, position.z), uint16_t(rotation.y)));
    // An angle within one turn step is left alone. With a turn of 64, an angle of 200 adds 64,
    // while 50 changes nothing; the velocity is updated in both cases.
    if (a > turn) rotation.y = aw::add16(rotation.y, turn);
    else if (a < -turn) rotation.y = aw::sub16(rotation.y, turn);
    return update_velocity(2, resources);
}

Result<AttackPreparation> Actor::prepare_attack(control::Request& request, const Resources& resources,
                                                random::Random& random, bool is_player, bool sheathe_enabled) {
    if (!motion.clip) return fail("No Morvek 2 attack motion");
    const auto found = resources.clips->find(*motion.clip);
    if (found == resources.clips->end()) return fail("Missing Morvek 2 attack motion");
    // Only on the clip's first frame.
    if (motion.loops != 0 || motion.frame != 1 - found->second.blend) return AttackPreparation{};
    // The status roll.
    AttackPreparation result;
    // The generator advances only for a flagged actor outside the decay attack, so moving this
    // call would shift every later roll.
    if ((flags & kTimedStatus) && request.action != kAttackDecay) {
        random.next();
        if (random.seed & 0x10000) {
            result.code = update_status(request, random, is_player, sheathe_enabled).word();
            if ((result.code >> 24) != 0xFF) {
                result.interrupted = true;
                return result;
            }
        }
    }
    // The row of the clip, or none.
    const auto& rows = resources.weapons.attacks;
    // Cleared first, so that a clip without a row does not keep the previous attack's steering. An
    // interrupted attack returns above and leaves the index as it was.
    attack.index.reset();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == *motion.clip) {
            attack.index = i;
            break;
        }
    }
    return result;
}

// Unarmed moves are looked up by action, the definition's attacks by clip. While unarmed is active
// the definition is never consulted, even when the action has no entry. Null means there is no
// imported timing.
const morvek_assets::weapon::ImportedAttack* Actor::imported_attack() const {
    if (unarmed && unarmed->active) {
        const sheathing::UnarmedMoves& moves = *unarmed->moves;
        if (moves.style == sheathing::UnarmedStyle::Brennomar) return nullptr;
        const auto found = moves.attacks.find(motion.action);
        return found == moves.attacks.end() ? nullptr : &found->second;
    }
    if (!definition_override || !motion.clip) return nullptr;
    const auto found = definition_override->attacks.find(*motion.clip);
    return found == definition_override->attacks.end() ? nullptr : &found->second;
}

// The clip needs a table row with nonzero flags. An imported attack, when found, then decides
// alone by having at least one contact, even for a clip on the unassisted list; that list is the
// fallback.
bool Actor::assisted_melee(std::span<const morvek_assets::morvek2::weapons::Attack> rows, int16_t clip) const {
    const morvek_assets::morvek2::weapons::Attack* row = nullptr;
    for (const auto& r : rows) {
        if (r.id == clip) {
            row = &r;
            break;
        }
    }
    if (!row || row->flags == 0) return false;
    const auto has_contact = [](const morvek_assets::weapon::ImportedAttack& a) {
        return a.contacts[0].has_value() || a.contacts[1].has_value();
    };
    // The rows are searched by the clip argument, but the imported attack by the actor's current
    // action or clip, so the two should describe the same attack.
    if (unarmed && unarmed->active) {
        const sheathing::UnarmedMoves& moves = *unarmed->moves;
        if (moves.style == sheathing::UnarmedStyle::Murreth) {
            const auto found = moves.attacks.find(motion.action);
            if (found != moves.attacks.end()) return has_contact(found->second);
        }
    } else if (definition_override && motion.clip) {
        const auto found = definition_override->attacks.find(*motion.clip);
        if (found != definition_override->attacks.end()) return has_contact(found->second);
    }
    for (const int16_t c : kUnassistedClips)
        if (clip == c) return false;
    return true;
}

}  // namespace morvek_core::morvek2::actor
