// The attack body's handlers of attack actions (grips, nocking, shots and
// throws, the landing, the hand-over to the special body) and of combat
// cues (voices, rumbles, trails, clashes), and what they and item use
// launch from an actor's rig: the world position of a joint, and the fire
// arrow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/effects/rumble.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/effects/ribbon.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/gun.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"

namespace morvek_core::morvek2::world::controls {

namespace playback {

// Turns the deeds and cues of an attack into changes to the actor, items in the world and emitted
// events. attack_action settles simple deeds itself and passes shots other than kunai to
// ranged_attack, which works out direction and reach before it launches an arrow or a gunshot, or
// leaves a burning arrow to fire_arrow. combat_cue stands apart and handles voices, rumbles,
// weapon trails and clashes. The launch paths take their origins from the rig at context.index and
// share one random generator, so the order of the calls that draw from it affects the outcome.
inline constexpr size_t kBowHand = actor::kHandJoint;
inline constexpr size_t kAimJoint = 1;
inline constexpr uint8_t kFireArrowSmoke = 4;
inline constexpr uint8_t kFireArrowSound = 52;
// The player's aimed fire arrow lands this far short of its target.
inline constexpr int32_t kShortOfTarget = 500;
inline constexpr size_t kOtherHand = 5;
inline constexpr size_t kNockedSlot = 2;
inline constexpr uint8_t kTakeVoice = 0;
inline constexpr uint8_t kReturnVoice = 1;
inline constexpr uint8_t kArrowVoice = 2;
inline constexpr uint8_t kGunshotSound = 58;
inline constexpr uint8_t kMuzzle = 0;
inline constexpr uint8_t kSplashVoice = 28;
inline constexpr uint8_t kLandingVoice = 23;
inline constexpr int16_t kLandingRipple = 1024;
inline constexpr uint16_t kWaterClass = 0x0200;
inline constexpr uint16_t kLetGo = 0x0702;
inline constexpr int16_t kClashRecoil = -5;
// Reach beyond which a shot's offset no longer fits the square-root table.
inline constexpr int32_t kFarthest = 32766;
// The archers' areas where one arrow in five burns, and their kind group.
inline constexpr size_t kFireArrowAreas[] = {4, 5, 6, 17, 21};
inline constexpr uint8_t kArcherGroup = 4;
inline constexpr int32_t kFireArrowOdds = 5;

}  // namespace playback

// Tries the alternatives one by one and returns from the first that matches. handed_over is
// written only for Special, and only to true, so the caller must clear it beforehand.
template <class Sink>
Status Driver<Sink>::attack_action(actor::Actor& actor, const control::attack::AttackAction& deed, bool& handed_over) {
    namespace p = playback;
    namespace a = control::attack::action;
    using control::sequence::Projectile;
    if (const auto* grip = std::get_if<a::Grip>(&deed)) {
        rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
        const std::optional<bool> returned = MORVEK_TRY(actor.swap_attachments(*rig, grip->a, grip->b, grip->mode));
        // A plain swap, or a call that reports no result, makes no sound. Otherwise true picks the
        // return voice and false the take voice.
        if (grip->mode == a::kSwap || !returned) return {};
        return context.emit(actor, event::Voice{*returned ? p::kReturnVoice : p::kTakeVoice}, random);
    }
    if (std::holds_alternative<a::Nock>(deed)) return context.emit(actor, event::NockArrow{}, random);
    if (std::holds_alternative<a::Landing>(deed)) {
        MORVEK_TRY(context.emit(actor, event::Rumble{morvek_core::effects::RumbleAction::HeavyLanding, 2, 1}, random));
        // The whole masked field is compared, not a single bit: material 0x1234 masks to 0x0200
        // and is water, while 0x0300 is not.
        if ((actor.terrain.material & 0x0F00) != p::kWaterClass) {
            MORVEK_TRY(context.emit(actor, event::Dust{}, random));
            return context.emit(actor, event::Voice{p::kLandingVoice}, random);
        }
        MORVEK_TRY(context.emit(actor, event::WaterRipple{actor.position, p::kLandingRipple}, random));
        MORVEK_TRY(context.emit(actor, event::Voice{p::kSplashVoice}, random));
        // Only the player's splash raises the alert; other actors landing in water stop at the
        // ripple and voice.
        if (context.index == context.player)
            return context.alert.raise(0, context.difficulty, context.alert_durations);
        return {};
    }
    if (std::holds_alternative<a::Special>(deed)) {
        // The action is replaced along with the flag, so whoever takes over finds kLetGo and not
        // the attack's own action.
        actor.motion.action = int16_t(p::kLetGo);
        handed_over = true;
        return {};
    }
    // Fire must be the one alternative left here. A new kind of deed needs its own branch above,
    // or std::get throws.
    const Projectile projectile = std::get<a::Fire>(deed).projectile;
    if (projectile == Projectile::Kunai || projectile == Projectile::KunaiFan)
        return context.emit(actor, event::Fire{projectile}, random);
    return ranged_attack(actor, projectile);
}

// A forward gunshot can be fired without a target and flies level along the yaw; the other
// projectiles handled here need one. The actor passed in must be the one at context.index, since
// the rig and the launch origins are looked up by that index.
template <class Sink>
Status Driver<Sink>::ranged_attack(actor::Actor& actor, control::sequence::Projectile projectile) {
    namespace p = playback;
    namespace w = morvek_assets::wrap;
    namespace gun = morvek2::items::gun;
    using control::sequence::Projectile;
    const math::Math& math = context.math;
    // The target and how far it lies.
    const actor::Actor* target = actor.target ? context.find(actor, *actor.target) : nullptr;
    int32_t reach = 0;
    if (target) {
        const int32_t dx = w::sub32(actor.position.x, target->position.x);
        const int32_t dz = w::sub32(actor.position.z, target->position.z);
        // Widened to 64 bits before std::abs, because the absolute value of the lowest 32-bit
        // integer does not fit in 32 bits. An offset of 40000 on either axis skips the length and
        // sets reach to 32767.
        const bool far = std::abs(int64_t(dx)) > p::kFarthest || std::abs(int64_t(dz)) > p::kFarthest;
        reach = far ? p::kFarthest + 1 : math.length({dx, 0, dz});
    }
    const auto [s, c] = math.pair(actor.rotation.y);
    // Sine and cosine are fixed point with 4096 as one, so this is a level vector of unit length,
    // used as it stands by the forward gunshot.
    math::Vector3<int32_t> direction{w::neg32(s), 0, w::neg32(c)};
    bool aimed = target != nullptr;
    if (projectile != Projectile::ForwardGunshot) {
        rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
        // The nocked slot is emptied before the target is checked, so it stays empty even when the
        // missing target makes the shot fail.
        rig->attachments[p::kNockedSlot].reset();
        if (!target) return morvek_assets::fail("Morvek 2 ranged attack has no target");
        // The horizontal part follows the actor's yaw, not the bearing of the target; the target
        // supplies only the distance and the height difference. With s = 0, c = 4096 and reach =
        // 3000, z becomes -3000.
        direction = {w::mul32(w::neg32(s), reach) >> 12, w::sub32(target->position.y, actor.position.y),
                     w::mul32(w::neg32(c), reach) >> 12};
        aimed = true;
    }
    // An arrow, perhaps a burning one.
    if (projectile == Projectile::Arrow) {
        const bool archers_area = std::find(std::begin(p::kFireArrowAreas), std::end(p::kFireArrowAreas),
                                            context.area) != std::end(p::kFireArrowAreas);
        if (archers_area && control::kind_group(actor.kind) == p::kArcherGroup) {
            // The generator advances only for archers in the listed areas, so other arrows use up
            // no number here. The roll is the 15 bits above the seed's low half: a seed of
            // 0x000A0000 gives 10, which divides by 5 and burns, while 0x000B0000 gives 11 and
            // does not.
            random.next();
            const int32_t roll = int32_t(uint32_t(random.seed) >> 16 & 0x7FFF);
            if (roll % p::kFireArrowOdds == 0)
                return context.fire_arrow(actor, direction, reach, parts.level, parts.cursor, random);
        }
        MORVEK_TRY(context.emit(actor, event::Voice{p::kArrowVoice}, random));
        const math::Vector3<int32_t> origin = MORVEK_TRY(context.item_origin(p::kOtherHand));
        morvek2::items::arrow::Arrow arrow = morvek2::items::arrow::Arrow::launch(origin, direction, reach, math, random);
        // Set before the arrow is moved into the world, as the local object must not be relied on
        // afterwards.
        arrow.launched_by = context.index;
        MORVEK_TRY(context.insert_item(std::move(arrow)));
        return {};
    }
    // A shot from the hand.
    const math::Vector3<int32_t> origin = MORVEK_TRY(context.item_origin(p::kBowHand));
    MORVEK_TRY(context.emit(actor, event::SoundPosition{p::kGunshotSound, origin}, random));
    gun::Gunshot shot = MORVEK_TRY(gun::Gunshot::launch(context.index, origin, morvek2::items::as_short(direction),
                                                         aimed, reach, parts.level, parts.cursor, math));
    // Copied out first, because the shot is moved from on the next line and the gunshot event
    // still needs its direction.
    const math::Vector3<int32_t> along = shot.direction;
    MORVEK_TRY(context.insert_item(std::move(shot)));
    context.events.gunshot(origin, along, p::kMuzzle);
    return {};
}

template <class Sink>
Status Driver<Sink>::combat_cue(const actor::Actor& actor, const control::attack::CombatCue& cue) {
    namespace p = playback;
    namespace c = control::attack::cue;
    namespace ribbon = morvek_core::morvek2::effects::ribbon;
    if (std::holds_alternative<c::Voice>(cue) || std::holds_alternative<c::Rumble>(cue))
        return detail::to_sink(context, actor, context.index, event::Combat{cue}, random);
    if (const auto* trail = std::get_if<c::Trail>(&cue))
        return context.effects.start_ribbon(ribbon::source::Weapon{context.index, trail->slot, trail->part});
    if (const auto* ended = std::get_if<c::EndTrail>(&cue)) {
        // Matching ribbons are not removed, only their interval is zeroed. The part is not
        // compared and the loop does not stop at a match, so all of this actor's ribbons on the
        // slot are ended.
        for (auto& effect : context.effects.effects) {
            auto* r = std::get_if<ribbon::Ribbon>(&effect);
            const auto* weapon = r ? std::get_if<ribbon::source::Weapon>(&r->source) : nullptr;
            if (weapon && weapon->actor == context.index && weapon->slot == ended->slot) r->interval = 0;
        }
        return {};
    }
    const c::Clash& clash = std::get<c::Clash>(cue);
    // A clash needs two different actors. This is checked before anything changes, and the
    // opponent is then fetched from context.others.
    if (clash.opponent == context.index) return morvek_assets::fail("Missing other Morvek 2 actor");
    ai::runtime::Agent* opponent = MORVEK_TRY(context.others.get_mut(clash.opponent));
    opponent->actor.motion.loops = p::kClashRecoil;
    return context.emit(actor, event::Sparks{clash.position, true}, random);
}

// Gives the world position of a joint of the actor at index. A joint number equal to the joint
// count is already out of range and fails.
template <class Sink>
Result<math::Vector3<int32_t>> Context<Sink>::item_origin(size_t joint) {
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    if (joint >= rig->joints.size()) return morvek_assets::fail("Missing Morvek 2 projectile joint");
    return MORVEK_TRY(scene.world(rig->joints[joint])).translation;
}

// The ground under the hand and the shooter decide the launch mode: no ground leaves the arrow
// unlaunched, another actor shoots with spread, and the player is aimed. The arrow, smoke and
// sound are produced in all three cases.
template <class Sink>
Status Context<Sink>::fire_arrow(const actor::Actor& actor, const math::Vector3<int32_t>& direction,
                                 int32_t distance, const morvek_assets::morvek2::collision::Collision& level,
                                 terrain::Cursor& cursor, random::Random& random) {
    namespace p = playback;
    namespace arrow = morvek2::items::arrow;
    const math::Vector3<int32_t> hand = MORVEK_TRY(item_origin(p::kBowHand));
    const auto ground = MORVEK_TRY(terrain::level(level, cursor, hand, terrain::Lookup::Cached));
    uint8_t mode = arrow::kUnlaunched;
    if (ground && index != player) {
        mode = arrow::kAimedWithSpread;
    } else if (ground) {
        mode = arrow::kAimed;
        const math::Vector3<int32_t> start = MORVEK_TRY(item_origin(p::kAimJoint));
        const math::Vector3<int32_t> unit = math.normalize_vector(direction);
        std::vector<const actor::Actor*> candidates(actors());
        // Slot i holds actor i, so the number returned by the aim can index this list directly and
        // the shooter's own index means the same thing in it.
        for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = find(actor, i);
        if (const auto aimed = morvek2::items::aim::target(start, unit.x, unit.z, index, candidates, math)) {
            const int32_t across = activation::horizontal_distance(math, actor.position, candidates[*aimed]->position);
            // Only the distance is replaced, not the direction: a target 1800 away gives 1300, and
            // one at 300 gives 0 instead of a negative value. If the aim finds nobody, the
            // caller's distance stands.
            distance = std::max(0, across - p::kShortOfTarget);
        }
    }
    // The arrow draws from the generator before the smoke does; swapping the two calls would give
    // both different numbers.
    MORVEK_TRY(insert_item(arrow::Arrow::fire(index, hand, direction, distance, mode, math, random)));
    MORVEK_TRY(effects.smoke(hand, p::kFireArrowSmoke, hidden_scene, math, random));
    return emit(actor, event::SoundPosition{p::kFireArrowSound, hand}, random);
}

}  // namespace morvek_core::morvek2::world::controls
