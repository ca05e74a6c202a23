// Hits and their reactions: the hit pass of the control update (blocks,
// damage, the reaction entered, the sounds, effects and rumble a hit makes),
// the item hits, the common tail of every damage and the Damaged state.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using state::State;
namespace wrap = morvek_assets::wrap;
using effects::RumbleAction;
using items::kind::Kind;

namespace {

// The reaction by tier, from the front then from behind.
constexpr std::array<uint16_t, 8> kTiers{0x1000, 0x1001, 0x1002, 0x1005, 0x1003, 0x1003, 0x1004, 0x1006};
// The launch codes also sit in the table as entries 3 and 7, so a tier 3 hit throws the victim
// whether the blow came from the front or from behind.
constexpr uint16_t kLaunched = 0x1005;
constexpr uint16_t kLaunchedBehind = 0x1006;
constexpr uint16_t kLying = 0x1009;
constexpr uint16_t kGettingUp = 0x100C;
constexpr uint16_t kDying = 0x1100;
constexpr uint16_t kDrowning = 0x1108;
constexpr uint16_t kGuarded = 0x0602;
constexpr uint16_t kStance = 0x0500;
// The attacker's and the victim's hero-like or drawn bits.
constexpr uint16_t kAware = 0x0042;
constexpr int16_t kProtectionCharm = 12;
constexpr int16_t kStrongKind = 0xA9;
// A block turns within this of the striker.
constexpr int32_t kGuardArc = 700;
constexpr uint8_t kSparkGrey = 0xDC;
constexpr size_t kBlockSparks = 10;

// Both damage paths and finish_damage use this test to let a thrown body finish its fall: a
// launched victim keeps its launch reaction even when the hit kills it or it is resurrected.
bool launched(uint16_t reaction) { return reaction == kLaunched || reaction == kLaunchedBehind; }
bool swimming(uint16_t a) { return a == 0x0300 || a == 0x0302; }
// Groups kinds by the high half of their low byte: 0x8A and 0x87 both give 0x80, and 0xA9 gives
// 0xA0.
int16_t kind_class(int16_t kind) { return int16_t(kind & 0xF0); }
int32_t difficulty_number(const ai::Intelligence& intel) { return int32_t(intel.difficulty); }

// The point half the body's height above the feet.
Result<Vector3<int32_t>> chest(const Actor& a, const Context& ctx) {
    // The y axis grows downward, so a point above the feet has the smaller y and the half height
    // is subtracted.
    const int32_t half = MORVEK_TRY(a.character(ctx.assets))->height() / 2;
    return Vector3<int32_t>{a.position.x, wrap::sub32(a.position.y, half), a.position.z};
}

// v moved 4 toward 0 (it may overshoot, as the console does).
int16_t slow_down(int16_t v) { return v > 0 ? wrap::sub16(v, 4) : v < 0 ? wrap::add16(v, 4) : v; }

}  // namespace

// ---------------------------------------------------------------------------
// The hit pass

Result<std::optional<Answer>> Actor::damage_control(Context& ctx, ActionContext& actx) {
    ai::Intelligence& intel = actx.intelligence;
    const uint16_t a = code(motion.action);
    const std::optional<Answer> go_on;
    // A dead actor, a cinematic hold and action 0x0301 drop the hit before anything is changed. An
    // empty optional tells the caller to go on with the control update; a filled one carries the
    // action to take.
    if (health <= 0 || intel.cinematic_hold || a == 0x0301) return go_on;
    if (!hit_actor) return fail("Hit actor has no collision slot");
    const size_t slot = *hit_actor;
    const bool player = id == actx.player;

    // The player's look camera.
    if (player) MORVEK_TRY(look(*this, ctx));

    // Kinds 0xA0 to 0xAF leave the ordinary pass here. target_hit settles their health and
    // reaction itself, so the control update goes on without an answer.
    if (kind_class(kind) == 0xA0) {
        MORVEK_TRY(target_hit(ctx, actx, slot));
        return go_on;
    }

    // A stealth kill interrupted; a lying actor.
    if (a >= 0x0714 && a <= 0x0719) {
        // An interrupted actor in 0x0714 to 0x0719 gets its intelligence running again and the
        // camera back on the player, even if the player was not the one struck. It then answers
        // with its idle action and takes no damage from this contact.
        intel.action_halt = ai::Halt::Off;
        const Actor* p = player ? this : actx.roster.get(actx.player);
        if (!p) return fail("Actor no longer exists");
        MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*p), ctx.math));
        position.y = wrap::sub32(position.y, 1);
        return std::optional<Answer>(Answer{idle_of(*this), 1});
    }
    // A body on the ground takes no hit. It can be struck again once it has moved on to the
    // getting-up action.
    if (a == kLying) return go_on;
    MORVEK_TRY(clear_attack(ctx, 3));
    if (slot >= ctx.collision.slots.size()) return fail("Invalid collision slot");
    const collision::Slot& s = std::as_const(ctx.collision.slots)[slot];
    const auto* owner = s.owner ? std::get_if<collision::owner::Actor>(&*s.owner) : nullptr;
    // A contact whose owner is not an actor comes from an item or from nothing, and item_damage
    // sorts those out. Only an actor's own slot goes on to melee_hit.
    if (!owner) return std::optional<Answer>(MORVEK_TRY(item_damage(ctx, actx, slot)));
    return melee_hit(ctx, actx, slot, owner->index);
}

// Settles one blow in a fixed order: filters, line of fire, block, amount, knock-back, health,
// reaction, then effects. Later steps read what earlier ones wrote, such as the clamped health and
// the turned body. An empty result means the blow was dropped and its collision slot was not
// consumed.
Result<std::optional<Answer>> Actor::melee_hit(Context& ctx, ActionContext& actx, size_t slot, size_t striker) {
    ai::Intelligence& intel = actx.intelligence;
    const std::optional<Answer> go_on;
    const bool player = id == actx.player;
    const bool drawn = (attribute & kWeaponDrawn) != 0;

    // 1, 2. The striker and the power of its attack.
    if (kind_class(kind) == 0x80 && striker != actx.player) return go_on;
    roster::Actors actors{actx.roster, this};
    const Actor* by = actors.get(striker);
    if (!by) return fail("Actor no longer exists");
    const Vector3<int32_t> from = by->position;
    const int16_t striker_kind = by->kind;
    const int16_t striker_item = by->active_item;
    // The power comes from the action the striker is playing now, so it has to be read before
    // recoil_source changes the striker's motion.
    const size_t row = MORVEK_TRY(by->attack_id(ctx, code(by->motion.action)));
    const int16_t power = ctx.assets.weapons.attacks[row].power;

    // The line of fire, halved until each step is short.
    std::array<int32_t, 3> d{wrap::sub32(from.x, position.x), wrap::sub32(from.y, position.y),
                             wrap::sub32(from.z, position.z)};
    uint32_t halvings = 0;
    // Halves all three parts together until none is beyond 100, so the path keeps its direction.
    // For (800, -120, 50) it takes three halvings to (100, -15, 6), and the 8 steps below cover
    // the distance again. The 64-bit abs keeps the lowest 32-bit value from overflowing.
    while (std::abs(int64_t(d[0])) > 100 || std::abs(int64_t(d[1])) > 100 || std::abs(int64_t(d[2])) > 100) {
        d = {d[0] >> 1, d[1] >> 1, d[2] >> 1};
        ++halvings;
    }
    // The walk starts 1000 above the victim's feet and goes toward the striker, as d is striker
    // minus victim.
    Vector3<int32_t> eye{position.x, wrap::sub32(position.y, 1000), position.z};
    const int16_t steps = wrap::to_i16(wrap::shl32(1, halvings));
    const Vector3<int16_t> step{int16_t(d[0]), int16_t(d[1]), int16_t(d[2])};
    if (MORVEK_TRY(terrain::passage(ctx.assets.terrain, ctx.terrain, eye, step, steps))) return go_on;

    // 4, 5. The turn toward the striker and the code the rules read.
    const int16_t turn = MORVEK_TRY(ctx.math.direction(d[0], d[2], rotation[1]));
    // A half turn is 2048 here, so 1024 is a quarter turn to either side. The block arc of 700 is
    // about 61 degrees each way, and from 1024 on the blow counts as coming from behind.
    const int32_t across = std::abs(int32_t(turn));
    // The rules below read this code instead of the motion's own. A player who holds guard with a
    // drawn weapon and without Circle counts as guarding even while another action is playing.
    uint16_t effective = code(motion.action);
    if (guard_input(actx.player, intel) && !(pad.held & button::kCircle) && drawn) effective = kGuarded;

    // 6, 7. Blocks.
    std::optional<bool> block;
    if (!player && status != State::Attack && drawn && map.height == 0 && intel.difficulty != ai::Difficulty::Easy) {
        // An armed actor on the ground blocks by chance: two draws in three on Normal, one in two
        // on a harder setting. Easy takes no draw at all. The random stream is shared, so a draw
        // added or moved here shifts the picks that follow.
        const int32_t r = ctx.random.next();
        const int32_t n = intel.difficulty == ai::Difficulty::Normal ? 3 : 2;
        if (r % n != 0) {
            // This settles the matter even when it yields false: a blow from outside the arc then
            // skips the action rules below and lands.
            block = across < kGuardArc;
        } else if (striker_kind == 0x8A || striker_kind == 0x87) {
            // Kinds 0x8A and 0x87 get a second chance after a failed draw. A lost toss leaves the
            // block undecided, so the action rules below still apply.
            if (coin(ctx.random) && across < kGuardArc) block = true;
        }
    }
    if (!block) {
        // Undecided blocks fall back on the action. In the stance that a block itself enters, a
        // blow from within the arc is dropped whole. A guard stops blows from within the arc,
        // while getting up stops them from any side.
        if (across < kGuardArc && effective == kStance) return go_on;
        block = (across < kGuardArc && (effective == kGettingUp || effective == kGuarded)) ||
                (across >= kGuardArc && effective == kGettingUp);
    }

    // The block.
    if (*block && MORVEK_TRY(enter(ctx, kStance, 0))) {
        // Reached only if the stance could be entered. When entry is refused, the blow falls
        // through to the damage below as if it had not been blocked.
        snap_attack(ctx.scene, ctx.collision);
        rotation[1] = wrap::add16(rotation[1], turn);
        motion.count = 0;
        MORVEK_TRY(play_pose(ctx));
        // A stronger blow holds the stance longer and pushes harder. Power 20 gives loops of -28
        // and a push of -80 - 50 = -130. The body has just been turned to face the striker, so a
        // negative push drives it backward.
        motion.loops = wrap::to_i16(-8 - int32_t(power));
        const auto push = ctx.math.velocity(rotation[1], wrap::to_i16(-80 - (5 * int32_t(power)) / 2), 0);
        velocity[0] = push.x;
        velocity[2] = push.z;
        MORVEK_TRY(recoil_source(actx, ctx.effects, power, {striker, RumbleAction::HitBlocked, 127, 10, 0}));
        MORVEK_TRY(consume_hit(ctx.scene, ctx.collision, slot));
        const size_t head = MORVEK_TRY(part(2));
        const Matrix frame = MORVEK_TRY(ctx.scene.world(head));
        const Vector3<int32_t> point = frame.transform({0, wrap::to_i16(10 * int32_t(power) + 100), 0});
        for (size_t n = 0; n < kBlockSparks; ++n) {
            // Each draw gets its own statement because C++ leaves the order in which function
            // arguments are evaluated open, and the sequence of draws has to stay fixed.
            const int32_t r1 = ctx.random.next();
            const int32_t r2 = ctx.random.next();
            const int32_t r3 = ctx.random.next();
            const int32_t r4 = ctx.random.next();
            ctx.effects.bleed(point, {int16_t(r1 % 100 - 50), int16_t(r2 % 100 - 50), int16_t(r3 % 100 - 50)},
                              uint8_t(20 + r4 % 20), {0xFF, 0xFF, 0x00});
        }
        MORVEK_TRY(feedback(actx, ctx.effects, striker, RumbleAction::Block, 0));
        const int32_t spin = ctx.random.next();
        constexpr effects::Colour grey{kSparkGrey, kSparkGrey, kSparkGrey};
        ctx.effects.impact_ex({std::nullopt, point, 0x2000, 0x6000, grey, grey, int16_t(spin % 360), 6, 1, 0, 9});
        if (coin(ctx.random)) MORVEK_TRY(cue(*this, ctx, actx, 10));
        if (kind_class(striker_kind) != 0xA0) MORVEK_TRY(cue(*this, ctx, actx, 3));
        return std::optional<Answer>(Answer::keep());
    }

    // The amount.
    snap_attack(ctx.scene, ctx.collision);
    int16_t amount = power;
    // The player's blow kills an undrawn victim outright unless it is invulnerable. Otherwise it
    // loses the difficulty number and gains 2. Blows between two other actors count a third, and a
    // blow on the player starts at full power.
    if (striker == actx.player) {
        if (!drawn && !invulnerable) health = 0;
        amount = wrap::to_i16(int32_t(power) - difficulty_number(intel) + 2);
    } else if (!player) {
        amount = int16_t(power / 3);
    }
    if (striker_kind == kStrongKind) amount = wrap::mul16(amount, 6);
    // The order of the factors matters, since each division drops its remainder. A blow of 20 on a
    // player with both charm and armor becomes 20 / 3 = 6, then 42 / 10 = 4. The charm weakens
    // what its holder takes and doubles what its holder deals.
    if (active_item == kProtectionCharm) amount = int16_t(amount / 3);
    if (striker_item == kProtectionCharm) amount = wrap::mul16(amount, 2);
    if (player && actx.combat.armor) amount = wrap::to_i16((int32_t(amount) * 7) / 10);

    // 10, 11. Tier and knock-back.
    const int16_t tier = map.height > 0 ? int16_t(3) : std::min<int16_t>(int16_t(amount >> 3), 3);
    // The tier is the amount divided by 8, capped at 3, and any victim off the ground gets 3. An
    // amount of 20 is tier 2; 24 is the first to launch. The victim first turns to face the
    // striker.
    rotation[1] = wrap::add16(rotation[1], turn);
    const int32_t k = (5 * int32_t(amount)) / 2;
    int32_t push = -80 - k;
    // From behind, the body is turned about so its back is to the striker, and the push changes
    // sign with it. Both cases therefore drive the victim away from the striker. An amount of 20
    // gives -130 from the front and 130 from behind.
    if (across >= 1024) {
        push = 80 + k;
        rotation[1] = wrap::sub16(rotation[1], 2048);
    }
    // A launch ignores the amount: its push is fixed at 70, and the clip's vertical speed in the
    // Damaged state does the rest.
    if (tier == 3) push = across >= 1025 ? 70 : -70;
    const auto v = ctx.math.velocity(rotation[1], wrap::to_i16(push), 0);
    velocity[0] = v.x;
    velocity[2] = v.z;

    // Health.
    const int16_t before = health;
    // An invulnerable victim keeps its health but still turns, is pushed, reacts and sets off the
    // effects.
    if (!invulnerable) health = wrap::sub16(health, damage_from(amount, true, striker, actx));
    bleeding_hit(before, true, striker, actx.player);

    // 13, 14. Killed or not.
    uint16_t reaction = 0;
    if (health <= 0) {
        // Health must be exactly 0 here, not below, because finish_damage compares it with 0 to
        // decide on resurrection.
        health = 0;
        actx.combat.death_voice = id;
        if (tier == 3) {
            motion.action = -1;
            reaction = across < 1025 ? kLaunched : kLaunchedBehind;
        } else {
            if (!scripted) (void)MORVEK_TRY(enter(ctx, kDying, 1));
            reaction = coin(ctx.random) ? 0x1101 : kDying;
        }
        // A kill counts toward the score only when the player struck the blow.
        if (striker == actx.player) MORVEK_TRY(score_death(ctx, actx));
        if (attribute & kAware) {
            MORVEK_TRY(cue(*this, ctx, actx, 8));
            raise_alert(intel);
        }
    } else {
        motion.action = -1;
        // The second half of the table holds the reactions from behind. Tier 1 from the front
        // reads entry 1, 0x1001; tier 2 from behind reads entry 6, 0x1004.
        const int32_t index = int32_t(tier) + (across >= 1025 ? 4 : 0);
        if (index < 0 || index >= int32_t(kTiers.size())) return fail("Invalid damage motion tier");
        reaction = kTiers[size_t(index)];
        raise_alert(intel);
    }

    // What every hit makes.
    MORVEK_TRY(recoil_source(actx, ctx.effects, amount, {striker, RumbleAction::Hit, 255, 10, 10}));
    // Consuming comes after the reaction is chosen and keeps the same contact from striking this
    // actor again on a later pass.
    MORVEK_TRY(consume_hit(ctx.scene, ctx.collision, slot));
    const Vector3<int32_t> point = MORVEK_TRY(chest(*this, ctx));
    MORVEK_TRY(blood(ctx, point));
    ctx.effects.impact(point, 0x6000, 2, ctx.random);
    MORVEK_TRY(feedback(actx, ctx.effects, striker, RumbleAction::Damage, 30));
    MORVEK_TRY(cue(*this, ctx, actx, coin(ctx.random) ? 6 : 7));
    // The coin is tossed only for a kill, thanks to the short circuit. Swapping the two tests
    // would use up a random draw on every hit.
    const int16_t cry = health <= 0 && !coin(ctx.random) ? 5 : 4;
    MORVEK_TRY(actx.voice(*this, ctx.camera, striker, cry));
    return std::optional<Answer>(MORVEK_TRY(finish_damage(ctx, actx, reaction, health <= 0 ? 1 : 0)));
}

// Damages the 0xA0 kinds, which are neither pushed nor able to block. It ends either in death_tail
// or in reaction 0x1000, and both ways clear the actor's own attack.
Status Actor::target_hit(Context& ctx, ActionContext& actx, size_t slot) {
    ai::Intelligence& intel = actx.intelligence;
    const bool player = id == actx.player;
    if (slot >= ctx.collision.slots.size()) return fail("Invalid collision slot");
    const collision::Slot& s = std::as_const(ctx.collision.slots)[slot];
    const auto* owner = s.owner ? std::get_if<collision::owner::Actor>(&*s.owner) : nullptr;
    const auto death_tail = [&]() -> Status {
        if (attribute & kAware) {
            MORVEK_TRY(cue(*this, ctx, actx, 8));
            raise_alert(intel);
        }
        if (!scripted) (void)MORVEK_TRY(enter(ctx, kDying, 1));
        return clear_attack(ctx, 3);
    };
    // A contact that belongs to no actor kills at once, without looking at health, an amount or
    // invulnerability.
    if (!owner) {
        health = 0;
        actx.combat.request_life(id, health, max_health);
        if (kind != kStrongKind) MORVEK_TRY(score_death(ctx, actx));
        return death_tail();
    }

    const size_t striker = owner->index;
    MORVEK_TRY(actx.voice(*this, ctx.camera, striker, 4));
    MORVEK_TRY(consume_hit(ctx.scene, ctx.collision, slot));
    roster::Actors actors{actx.roster, this};
    const Actor* by = actors.get(striker);
    if (!by) return fail("Actor no longer exists");
    const int16_t clip = MORVEK_TRY(by->motion_id(ctx, code(by->motion.action)));
    const auto& rows = ctx.assets.weapons.attacks;
    // The row is looked up by the striker's clip. A clip not in the table uses the closing row,
    // marked -1, and a table without that row is an error.
    auto row = std::find_if(rows.begin(), rows.end(), [clip](const auto& r) { return r.clip == clip; });
    if (row == rows.end()) row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.clip == -1; });
    if (row == rows.end()) return fail("Unterminated attack table");
    const int16_t before = health;
    if (!invulnerable) health = wrap::sub16(health, damage_from(row->power, true, striker, actx));
    if (player && health > 0 && health < before && striker != id && bleeding) bleeding->hit();
    // Without a drawn weapon one blow is enough, whatever its power. Clamping before the life
    // request keeps a negative value off the gauge and lets the test for 0 below catch every kill.
    if (!(attribute & kWeaponDrawn) || health < 0) health = 0;
    ctx.effects.impact(MORVEK_TRY(chest(*this, ctx)), 0x6000, 2, ctx.random);
    ctx.effects.rumble(striker, RumbleAction::TargetHit, 255, 10, 10);
    actx.combat.request_life(id, health, max_health);
    if (health == 0) {
        if (striker == actx.player && kind != kStrongKind) MORVEK_TRY(score_death(ctx, actx));
        return death_tail();
    }
    MORVEK_TRY(cue(*this, ctx, actx, 6));
    raise_alert(intel);
    if (!scripted) (void)MORVEK_TRY(enter(ctx, 0x1000, 1));
    return clear_attack(ctx, 3);
}

// ---------------------------------------------------------------------------
// Amounts and items

int16_t Actor::damage_from(int16_t amount, bool melee, std::optional<size_t> attacker,
                           const ActionContext& actx) const {
    // Only the player's damage is adjusted; for any other actor the amount passes through
    // unchanged.
    if (id != actx.player || amount <= 0) return amount;
    const auto& escalation = actx.intelligence.damage_escalation;
    // Escalation needs a blow that counts as melee, an attacker other than the player and both
    // settings nonzero. It then grows with that attacker's own count of detections.
    if (melee && attacker && *attacker != id && escalation.increment != 0 && escalation.maximum != 0)
        if (const Actor* by = actx.roster.get(*attacker))
            amount = ai::escalation::Encounters::damage(by->encounters.detections, amount, escalation.increment,
                                                        escalation.maximum);
    // A player with the weapon put away pays a further price, applied after escalation. With
    // one_hit the amount is raised to at least the whole health. Otherwise it is a percentage: 20
    // at a setting of 150 becomes 30, worked out in 64 bits and capped at 32767.
    if (sheathing && !(attribute & kWeaponDrawn)) {
        const auto& settings = sheathing->settings;
        if (settings.one_hit)
            amount = std::max(amount, health);
        else
            amount = int16_t(std::min<int64_t>(int64_t(amount) * settings.damage / 100, 32767));
    }
    return amount;
}

Result<Answer> Actor::item_damage(Context& ctx, ActionContext& actx, size_t slot) {
    // An actor still reacting to a hit takes nothing from items until it leaves the Damaged state.
    if (status == State::Damaged) return Answer::keep();
    if (models.empty()) return fail("Actor model has no waist");
    (void)MORVEK_TRY(ctx.collision.result(ctx.scene, models[0], true, slot));
    const bool player = id == actx.player;

    // The item, its damage and its reaction. A contact no item holds has
    // no owner and deals nothing.
    const std::optional<size_t> item = actx.items.item_for_contact(ctx.scene, slot);
    const Kind thrown = actx.items.kind_for_contact(ctx.scene, slot);
    const std::optional<size_t> owner = item ? actx.items.items[*item].owner() : std::nullopt;
    int16_t amount = 0;
    // A kind without a case below deals 0 and keeps the current action as its reaction.
    uint16_t reaction = code(motion.action);
    bool bleeds = false, launch = false;
    switch (thrown) {
        case Kind::Shuriken:
            amount = 20;
            reaction = 0x1000;
            bleeds = true;
            // These two kinds add the shuriken that struck them to their own inventory.
            if (kind == 0x87 || kind == 0x8A) inventory[size_t(Kind::Shuriken)] = wrap::to_u8(inventory[1] + 1);
            break;
        case Kind::Darts: amount = 30, reaction = 0x1000, bleeds = true; break;
        case Kind::Gun: amount = 20, reaction = 0x1000, bleeds = true; break;
        case Kind::Arrow: amount = 10, reaction = 0x1000, bleeds = true; break;
        case Kind::Caltrops: amount = 3, reaction = 0x100A; break;
        case Kind::Grenade:
        case Kind::Lightning: amount = 30, launch = true; break;
        case Kind::Mine: amount = 45, launch = true; break;
        case Kind::Napalm:
            amount = 25;
            reaction = coin(ctx.random) ? 0x1001 : 0x1003;
            break;
        default: break;
    }
    if (bleeds) MORVEK_TRY(ctx.effects.blood(MORVEK_TRY(chest(*this, ctx)), 5, 90, ctx.random, ctx.assets.terrain,
                                             ctx.terrain));
    // A height of 1 counts as off the ground, which sends the victim through the throw below. The
    // attribute bit holds it down instead.
    if (launch && !(map.attributes & 0x0004)) map.height = 1;

    // Thrown off the ground: turned toward the hit or away from it.
    if (map.height > 0) {
        const auto& hit = ctx.collision.delta;
        const int16_t angle = MORVEK_TRY(ctx.math.atan2(-int32_t(hit[0]), -int32_t(hit[2])));
        const int16_t d = math::fold(wrap::sub16(angle, rotation[1]));
        int16_t push = -70;
        // A turn of 300 faces the body to the hit and throws it backward at -70. A turn of 1500
        // becomes 1500 + 2048, which sets its back to the hit, and the throw is forward at 70.
        // Either way it flies off from the source.
        if (std::abs(int32_t(d)) < 1024) {
            rotation[1] = wrap::add16(rotation[1], d);
            reaction = kLaunched;
        } else {
            rotation[1] = wrap::add16(rotation[1], wrap::add16(d, 2048));
            reaction = kLaunchedBehind;
            push = 70;
        }
        const auto v = shift_velocity(ctx.math, rotation[1], push, 0);
        velocity[0] = v[0];
        velocity[2] = v[1];
    }

    // 5, 6. Health and the wound.
    const int16_t before = health;
    if (player && actx.combat.armor) amount = wrap::to_i16((int32_t(amount) * 7) / 10);
    if (!invulnerable) {
        // Another actor's item escalates like that actor's blows.
        const bool escalates = owner && *owner != actx.player;
        // The second argument stands for melee in damage_from, so an item thrown by another actor
        // can escalate, while one thrown by the player or by nobody cannot. Armor has already been
        // taken off: a mine's 45 arrives as 31.
        health = wrap::sub16(health, player ? damage_from(amount, escalates, owner, actx) : amount);
    }
    const bool wounding =
        thrown == Kind::Shuriken || thrown == Kind::Darts || thrown == Kind::Gun || thrown == Kind::Arrow;
    if (player && wounding && owner && *owner != actx.player && health > 0 && health < before && bleeding)
        bleeding->hit();

    const bool killed = health <= 0;
    if (killed) {
        health = 0;
        // A launched victim must still fall and land, so its death is settled later in the lying
        // action. Any other goes straight to dying.
        if (!launched(reaction)) reaction = kDying;
        if (thrown != Kind::Gun && thrown != Kind::Arrow && thrown != Kind::Lightning)
            MORVEK_TRY(score_death(ctx, actx));
        MORVEK_TRY(cue(*this, ctx, actx, 8));
    } else {
        MORVEK_TRY(cue(*this, ctx, actx, coin(ctx.random) ? 6 : 7));
    }
    if (player)
        ctx.effects.rumble(actx.player, RumbleAction::ItemDamage, 255, 10, 20);
    else
        actx.combat.request_life(id, health, max_health);
    raise_alert(actx.intelligence);
    const bool grounded = map.height < 1 || (killed && !launched(reaction));
    return finish_damage(ctx, actx, reaction, grounded ? 1 : 0);
}

// Ends every melee and item hit: it resurrects if it can, sorts out swimmers, then enters the
// reaction. Callers must have clamped a killed actor's health to 0. The answer is to keep the
// current action, because the reaction has already been entered here.
Result<Answer> Actor::finish_damage(Context& ctx, ActionContext& actx, uint16_t reaction, uint8_t mode) {
    // The resurrection item.
    constexpr size_t kResurrection = size_t(Kind::Resurrection);
    if (health == 0 && inventory[kResurrection] > 0) {
        const Vector3<int32_t> flight = MORVEK_TRY(items::use_item::throw_vector(*this, actx.player, {0, 0, -100}, ctx));
        const Vector3<int32_t> from{position.x, wrap::sub32(position.y, 1200), position.z};
        const Vector3<int32_t> to{wrap::add32(from.x, flight.x), wrap::add32(from.y, flight.y),
                                  wrap::add32(from.z, flight.z)};
        MORVEK_TRY(actx.items.request({from, to, Kind::Resurrection}, *this, actx.player, actx.roster, ctx));
        // Health returns only once the item request has succeeded, as a failure leaves the
        // function first. The wound is cleared too, so the old bleeding does not go on draining
        // the new life.
        health = max_health;
        if (bleeding) {
            bleeding->remaining = 0;
            bleeding->phase = 0;
            bleeding->active = false;
        }
        // A body already thrown still has to land, so it keeps its launch. Otherwise the dying
        // reaction is replaced by 0x1002.
        if (!launched(reaction)) {
            reaction = 0x1002;
            mode = 1;
        }
    }
    pad.time = 0;
    // A swimmer stops dead in the water but plays no hit reaction: it swims on if alive and drowns
    // if not.
    if (swimming(code(motion.action))) {
        velocity[0] = 0;
        velocity[2] = 0;
        if (health > 0) return Answer::keep();
        reaction = kDrowning;
        mode = 1;
    }
    if (!scripted) (void)MORVEK_TRY(enter(ctx, reaction, mode));
    return Answer::keep();
}

// ---------------------------------------------------------------------------
// The Damaged state

Result<Answer> Actor::damaged(Context& ctx, ActionContext& actx) {
    // Runs one pass of the current reaction. A thrown body goes from launch to 0x1007 or 0x1008,
    // then lies, and then gets up or dies; a standing reaction slides to a stop and leaves by
    // itself.
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    const bool done = finished(motion);
    // Picks the action after recovery: back to combat with a drawn weapon, plain 0x0000 for a
    // player set to stay sheathed, and 0x080E for the rest.
    const auto leave = [&]() -> Answer {
        if (attribute & kWeaponDrawn) {
            attribute = uint16_t((attribute & ~0x0003) | kCombatMode);
            return {0x0501, 1};
        }
        if (player && sheathing && sheathing->settings.stay_sheathed) {
            attribute &= uint16_t(~0x0043);
            return {0x0000, 1};
        }
        return {0x080E, 1};
    };
    switch (a) {
        case kLaunched:
        case kLaunchedBehind: {
            if (motion.count == 1) hide_body(ctx.scene, false);
            if (done) {
                motion.loops = -1;
            } else {
                const auto& clip = *MORVEK_TRY(current_clip(ctx.assets));
                // Draws the arc of the throw. With a duration of 20 the speed is 6 * (1 - 19) =
                // -108 at count 1, upward since y grows downward, and reaches 0 at count 19.
                velocity[1] = wrap::to_i16(6 * (int32_t(motion.count) - (int32_t(clip.duration) - 1)));
            }
            // Bit 2 of the count is set for four counts in every eight, 4 to 7 and 12 to 15, so
            // the blood comes in spurts along the flight.
            if (motion.count & 4) MORVEK_TRY(ctx.effects.blood(position, 1, 60, ctx.random, ctx.assets.terrain,
                                                               ctx.terrain));
            // The body stays in flight until the height drops below 0 or the floor has been met,
            // even when the clip has ended.
            if (map.height >= 0 && !(attribute & kMetFloor)) return Answer::keep();
            return Answer{uint16_t(a == kLaunched ? 0x1007 : 0x1008), 0};
        }
        case 0x1007:
        case 0x1008:
            if (motion.count == 1) {
                MORVEK_TRY(cue(*this, ctx, actx, 29));
                ctx.effects.smoke_burst(position, 500, 30, 30, ctx.random);
                ctx.effects.rumble(id, RumbleAction::Knockdown, 255, 0, 30);
            }
            if (!done) {
                // The slide loses about a quarter of its speed on each pass: 70 becomes 53. The
                // shift rounds down, so -70 becomes -52.
                velocity[0] = wrap::sub16(velocity[0], int16_t(velocity[0] >> 2));
                velocity[2] = wrap::sub16(velocity[2], int16_t(velocity[2] >> 2));
                return Answer::keep();
            }
            return Answer{kLying, 1};
        case kLying: {
            if (health > 0) {
                motion.loops = wrap::sub16(motion.loops, 1);
                // The more health is missing, the longer the actor lies. With 80 of 100 left the
                // difference is -20, so loops counting down from 0 must reach -20 before it gets
                // up.
                if (int32_t(health) - int32_t(max_health) < int32_t(motion.loops)) return Answer::keep();
                return Answer{kGettingUp, 1};
            }
            // Dead where it lies.
            motion.count = 0;
            motion.loops = 0;
            MORVEK_TRY(play_pose(ctx));
            motion.loops = -2;
            status = State::Dead;
            attribute &= uint16_t(~kAlarm);
            velocity = {0, 0, 0};
            // The player keeps both its collision part and its inventory in death. Other actors
            // lose the part, so the body can no longer be touched, and drop what they carried.
            if (!player) {
                if (models.empty()) return fail("Actor model has no waist");
                MORVEK_TRY(ctx.collision.remove(ctx.scene, models[0]));
                roster::Actors actors{actx.roster, this};
                MORVEK_TRY(actx.items.spill_inventory(id, actors, ctx));
            }
            return Answer::keep();
        }
        case 0x100A:
        case 0x100B:
        case kGettingUp:
            if (!done) return Answer::keep();
            return leave();
        default:
            velocity[0] = slow_down(velocity[0]);
            velocity[2] = slow_down(velocity[2]);
            if (!done) return Answer::keep();
            // The blade comes back only after a standing reaction has run out; getting up from the
            // ground goes straight to leave().
            MORVEK_TRY(recover_blade(ctx.assets.characters, ctx.camera, actx));
            return leave();
    }
}

// ---------------------------------------------------------------------------
// Shared steps

Status Actor::consume_hit(scene::Scene& scene, collision::Collision& collision, size_t slot) const {
    if (slot >= collision.slots.size()) return fail("Invalid collision slot");
    const collision::Slot& s = std::as_const(collision.slots)[slot];
    // An attack that may strike several targets stays in place and only marks this victim by its
    // waist part, so others can still be hit. Any other attack is used up by removing its model.
    if (s.tag & collision::kTagMultiTarget) {
        if (models.empty()) return fail("Actor model has no waist");
        collision.slots[slot].marks.push_back(models[0]);
        return {};
    }
    if (slot < collision.used && s.model) return collision.remove(scene, *s.model);
    return {};
}

Status Actor::recoil_source(ActionContext& actx, effects::Effects& effects, int16_t amount,
                            const effects::Rumble& rumble) {
    // An actor can be the source of its own hit, and then it is used directly instead of being
    // fetched from the roster.
    Actor* striker = rumble.actor == id ? this : actx.roster.get_mut(rumble.actor);
    if (!striker) return fail("Actor no longer exists");
    if (striker->status != State::Attack) return {};
    // Sets the striker back in proportion to the hit: 20 gives -7, and any amount below 3 gives
    // -1. A striker that has already left its attack gets neither the recoil nor the rumble.
    striker->motion.loops = wrap::to_i16(-(int32_t(amount) / 3) - 1);
    striker->velocity[0] = 0;
    striker->velocity[2] = 0;
    effects.rumbles.push_back(rumble);
    return {};
}

void Actor::bleeding_hit(int16_t previous, bool melee, std::optional<size_t> attacker, size_t player) {
    // A wound opens only for a living player that lost health to another actor's blow. An
    // invulnerable player or a blow of 0 leaves health unchanged and so starts no bleeding.
    if (id != player || health <= 0 || health >= previous || !melee || !attacker || *attacker == id || !bleeding)
        return;
    bleeding->hit();
}

Status Actor::blood(Context& ctx, const Vector3<int32_t>& point) const {
    return ctx.effects.blood(point, 5, 120, ctx.random, ctx.assets.terrain, ctx.terrain);
}

Status Actor::feedback(ActionContext& actx, effects::Effects& effects, size_t source, effects::RumbleAction action,
                       uint16_t value) const {
    effects.rumble(id, action, 127, 10, value);
    // The life request is for the opponent: when the player is struck it shows the striker,
    // otherwise the victim. Health must be settled before this call, or the old value is shown.
    if (id == actx.player && source != id) {
        const Actor* by = actx.roster.get(source);
        if (!by) return fail("Actor no longer exists");
        actx.combat.request_life(by->id, by->health, by->max_health);
    } else {
        actx.combat.request_life(id, health, max_health);
    }
    return {};
}

Status Actor::recover_blade(std::span<const Character> characters, const camera::Camera& camera,
                            ActionContext& actx) {
    if (definition >= characters.size()) return fail("Missing actor definition");
    if (characters[definition].weapon() != 42 || !weapons[3]) return {};
    // The order matters: the weapon in slot 0 is put aside in slot 2 before slot 3 overwrites it.
    // Emptying slot 3 makes a second call do nothing.
    weapons[2] = weapons[0];
    weapons[0] = weapons[3];
    weapons[3].reset();
    return actx.voice(*this, camera, id, 1);
}

Status Actor::damage_flash(Context& ctx) {
    if (models.empty()) return fail("Damaged actor has no model parts");
    const int32_t pick = ctx.random.next();
    const size_t model = models[size_t(pick) % models.size()];
    const Matrix frame = MORVEK_TRY(ctx.scene.world(model));
    // The draws are taken one by one in a fixed order. Three place the flash within 100 of the
    // chosen part on each axis, and the fourth gives a value from 60 to 119.
    const int32_t r1 = ctx.random.next();
    const int32_t r2 = ctx.random.next();
    const int32_t r3 = ctx.random.next();
    const int32_t r4 = ctx.random.next();
    const size_t slot = ctx.effects.allocate();
    ctx.effects.slots[slot] =
        effects::impact::Flash{model, {r1 % 200 - 100, r2 % 200 - 100, r3 % 200 - 100}, 0x3000,
                               int16_t(60 + r4 % 60), 0};
    ctx.effects.bleeds(frame.translation, {0, -60, 0}, {30, 100, 10, {100, 100, 60}}, ctx.random);
    ctx.effects.damage_flashes.push_back(position);
    return {};
}

}  // namespace morvek_core::actor
