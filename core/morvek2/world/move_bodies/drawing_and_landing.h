// The body of the Special state and its action handler: drawing and
// sheathing the weapon, falls and landings (with the hurt of a hard fall and
// the tilt onto a slope), a few gestures and the taunt, in which the actor
// throws its taunt attachment.
#pragma once

#include <algorithm>
#include <cstdint>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/event.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls {

// A code of the special action handler: the variant, its argument, and for
// Throw the thrown cloud.
struct SpecialCue {
    enum Variant : uint8_t {
        SetWeapon = 0,  // the argument is the mode: 0 draw, 1 sheathe
        Voice = 1,
        Attack = 2,
        Recover = 3,
        Tilt = 4,       // the landing's tilt onto the slope under it
        ShowHealth = 5,
        Landing = 6,
        Dust = 7,
        Splash = 8,     // kind 1
        Throw = 9,
    };

    Variant variant = SetWeapon;
    // What it means depends on the variant: the mode for SetWeapon and the voice number for Voice.
    // The other variants ignore it.
    uint8_t argument = 0;
    event::Throw thrown{};

    // Compares all three fields, so `thrown` counts even when the variant is not Throw. Cues built
    // without naming it hold the default and still compare equal by variant and argument.
    bool operator==(const SpecialCue&) const = default;
};

namespace special {

inline constexpr uint32_t kSlopeTilt = 0x20000;  // the landing follows the ground's slope
inline constexpr int32_t kTiltReach = 1000;      // the levels ahead and behind
// Limit on the sum of the two drops, ahead and behind, not on either one alone.
inline constexpr int32_t kTiltSpan = 1500;

}  // namespace special

// The landing's tilt: the pitch onto the ground 1,000 ahead or behind, when
// the two levels there lie within reach below the root.
template <class Sink>
Status landing_tilt(Context<Sink>& context, Parts& parts, actor::Actor& actor) {
    namespace w = morvek_assets::wrap;
    namespace sp = special;
    // Two material classes, and actors without the slope flag, keep the pitch they had. The
    // bail-out comes before any rig or terrain work.
    const uint16_t kind = actor.terrain.material & 0x0F00;
    if (kind == 0x0200 || kind == 0x0300 || !(actor.flags & sp::kSlopeTilt)) return {};
    const math::Vector3<int16_t> d = context.math.velocity(actor.rotation.y, sp::kTiltReach, 0);
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    const math::Vector3<int32_t> r = MORVEK_TRY(rig->root_position(actor, context.scene));
    // Y grows downward here, so subtracting puts the probe 1,000 above the root, and a positive
    // `f` or `b` below means ground lower than the root.
    const int32_t above = w::sub32(r.y, sp::kTiltReach);
    const auto front = MORVEK_TRY(terrain::level(parts.level, parts.cursor,
                                                 {w::add32(r.x, d.x), above, w::add32(r.z, d.z)},
                                                 terrain::Lookup::Cached));
    const auto back = MORVEK_TRY(terrain::level(parts.level, parts.cursor,
                                                {w::sub32(r.x, d.x), above, w::sub32(r.z, d.z)},
                                                terrain::Lookup::Cached));
    // Both levels are needed, since each branch below weighs one against the other.
    if (!front || !back) return {};
    const int32_t f = w::sub32(*front, r.y), b = w::sub32(*back, r.y);
    // The ground ahead is tried first, the ground behind only if that fails, with the opposite
    // sign. With f = 600 and b = 300 the pitch is atan2(600, 1000). With f = 1200 and b = 200 the
    // front is out of reach, but 1200 <= 1500 - 200, so it is the negated atan2(200, 1000). With f
    // = 900 and b = 700 the sum passes 1,500 and the pitch is left alone.
    if (f > 0 && f <= sp::kTiltReach && b <= sp::kTiltSpan - f) {
        actor.rotation.x = MORVEK_TRY(context.math.atan2(f, sp::kTiltReach));
    } else if (b > 0 && b <= sp::kTiltReach && f <= sp::kTiltSpan - b) {
        actor.rotation.x = w::neg16(MORVEK_TRY(context.math.atan2(b, sp::kTiltReach)));
    }
    return {};
}

// The special action handler: carries out one code of the special body with
// the update's `held` word.
template <class Sink>
Status special_action(Context<Sink>& context, const actor::Resources& tables, uint16_t held, Parts& parts,
                      actor::Actor& actor, control::Request& request, random::Random& random, const SpecialCue& cue) {
    switch (cue.variant) {
        case SpecialCue::SetWeapon: {
            rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
            return actor.set_weapon(*rig, context.index, context.collision, tables, cue.argument);
        }
        case SpecialCue::Voice: return context.emit(actor, event::Voice{cue.argument}, random);
        case SpecialCue::Attack: return context.start_attack(actor, request, held, tables, random);
        case SpecialCue::Recover: return context.recover(actor, request, held);
        case SpecialCue::Tilt: return landing_tilt(context, parts, actor);
        case SpecialCue::ShowHealth: return context.emit(actor, event::ShowHealth{}, random);
        case SpecialCue::Landing: return context.emit(actor, event::Landing{}, random);
        case SpecialCue::Dust: return context.emit(actor, event::Dust{}, random);
        case SpecialCue::Splash: return context.emit(actor, event::Splash{1}, random);
        case SpecialCue::Throw: return context.emit(actor, cue.thrown, random);
    }
    // Reached only by a variant value outside the enumerators, because every case above returns.
    return morvek_assets::fail("Unknown Morvek 2 special cue");
}

namespace special {

inline constexpr uint16_t kDraw = 0x0700;
inline constexpr uint16_t kSheathe = 0x0701;
inline constexpr uint16_t kFall = 0x0702;
inline constexpr uint16_t kLand = 0x0703;
inline constexpr uint16_t kBow = 0x0707;
inline constexpr uint16_t kNod = 0x0708;
inline constexpr uint16_t kSalute = 0x0709;  // followed by drawing the weapon
inline constexpr uint16_t kHalt = 0x070A;
inline constexpr uint16_t kHold = 0x070C;
inline constexpr uint16_t kTaunt = 0x070D;
inline constexpr uint16_t kStop = 0x070F;
// From here to kDie the codes are destinations: the body requests them or changes to them, but has
// no case for them.
inline constexpr uint16_t kStand = 0x0000;
inline constexpr uint16_t kReady = 0x0100;
inline constexpr uint16_t kRoll = 0x0220;
inline constexpr uint16_t kHurtHeavy = 0x0A23;
inline constexpr uint16_t kHurtLight = 0x0A24;
inline constexpr uint16_t kHeld = 0x0A26;
inline constexpr uint16_t kDie = 0x0B00;
inline constexpr uint32_t kGrounded = 0x10000;
inline constexpr int16_t kHardFall = 400;
inline constexpr int16_t kFallCost = 10;
inline constexpr int16_t kTauntClip = 289;
inline constexpr int16_t kTauntFrame = 20;
inline constexpr int32_t kWallPush = 100;
inline constexpr uint16_t kWallDirections = 16;
inline constexpr uint16_t kFireMode = 19;

// Whether a landing living actor of `kind` is hurt, by its kind class.
inline bool hurt_by_fall(int16_t kind, int16_t loops, int16_t fall_speed) {
    // The cast wraps to a byte before the shift, so the class is the high digit of the kind's low
    // byte plus 2, modulo 16. Kind 0x45 gives 0x65 and class 6, while 0xE0 wraps to 0x00 and class
    // 0.
    const uint8_t c = uint8_t((kind & 0xFF) + 0x20) >> 4;
    const bool hard = fall_speed >= kHardFall;
    if (c > 7 || (c >= 3 && c <= 5)) return hard;
    // These classes, high digits 0, 4 and 5, must also have looped the fall motion at least once,
    // so a short drop at high speed spares them. Classes 0 and 1, high digits E and F, fall
    // through and are not hurt at any speed.
    if (c == 2 || c == 6 || c == 7) return loops != 0 && hard;
    return false;
}

}  // namespace special

// Runs one update of the current action. One-off effects hang on an exact frame, and the end of a
// motion is read from `loops`. The outcome is mostly left in `request`; only `change` switches the
// motion on the spot. Side effects go through special_action, in the order the cues are handed
// over.
template <class Sink>
Status Driver<Sink>::special(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                             const actor::Resources& tables) {
    namespace b = morvek_core::morvek2::input;
    namespace sp = special;
    namespace w = morvek_assets::wrap;
    auto& motion = actor.motion;
    const uint16_t held = input.held;
    // A copy taken at entry, so the tests on it below keep their meaning even after `change` has
    // switched the motion. `motion` itself is a reference and shows such changes at once.
    const uint16_t action = uint16_t(motion.action);
    auto hand = [&](SpecialCue::Variant variant, uint8_t argument = 0) {
        return special_action(context, tables, held, parts, actor, request, random, SpecialCue{variant, argument});
    };
    // Sets the request and the motion together so that they agree. The start frame is written
    // last, so it stands whatever change_motion leaves there; callers pass negative frames.
    auto change = [&](uint16_t next, int16_t frame) -> Status {
        request = control::Request{next, 2};
        MORVEK_TRY(actor.change_motion(int16_t(next), 2, tables));
        motion.frame = frame;
        return {};
    };
    // Advances the shared generator, then tests bit 16 of the new seed. Calling it on a path that
    // does not call it now would shift every later draw.
    auto bit16 = [&]() {
        random.next();
        return (random.seed & 0x10000u) != 0;
    };
    const auto& registry = tables.registry;

    switch (action) {
        case sp::kDraw:
        case sp::kSheathe: {
            const bool draw = action == sp::kDraw;
            // True only when the flag still differs from the goal: drawing with the weapon not
            // drawn, or sheathing with it drawn. Otherwise the swap and its sound are skipped, and
            // only the end of the motion is awaited.
            if (draw == !(actor.flags & actor::kWeaponDrawn)) {
                if (!motion.clip) return morvek_assets::fail("No Morvek 2 weapon motion");
                const auto found = tables.clips->find(*motion.clip);
                if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 weapon motion");
                if (motion.frame == registry.weapon_frame(*motion.clip, found->second.frames)) {
                    MORVEK_TRY(hand(SpecialCue::SetWeapon, draw ? 0 : 1));
                    const auto* definition = registry.actor(actor.definition_kind());
                    if (!definition) return morvek_assets::fail("Unknown Morvek 2 actor");
                    const uint8_t sound = registry.imported_weapon_sound(*motion.clip);
                    // Sound codes 1 and 3 play regardless, code 2 only if the actor's weapon has
                    // parts, and other codes are silent.
                    const bool sounds =
                        sound == 1 || sound == 3 || (sound == 2 && !tables.weapons.parts_of(definition->weapon()).empty());
                    if (sounds) MORVEK_TRY(hand(SpecialCue::Voice, draw ? 0 : 1));
                }
            }
            if (motion.loops != 0) request = control::Request{draw ? sp::kReady : sp::kStand, 2};
            break;
        }
        case sp::kFall: {
            // Sideways speed loses an eighth each update: 800 becomes 700. The shift rounds down,
            // so a positive speed under 8 stays as it is, while -7 becomes -6 and goes on to 0.
            actor.velocity.x = int16_t(actor.velocity.x - (actor.velocity.x >> 3));
            actor.velocity.z = int16_t(actor.velocity.z - (actor.velocity.z >> 3));
            // Either the grounded flag or a height within the actor's own dimension ends the fall.
            // Until then the only thing to do is attack on Square.
            if (!(actor.flags & sp::kGrounded) && actor.terrain.height > actor.dimensions[1]) {
                if (held & b::kSquare) MORVEK_TRY(hand(SpecialCue::Attack));
                break;
            }
            // The default outcome. The early breaks below leave it standing, while a hurt landing
            // replaces it through `change`.
            request = control::Request{sp::kLand, 1};
            const bool alive = actor.health != 0;
            // A dead actor skips the hurt test and goes on to the tilt and the closing motion,
            // however soft the landing.
            if (alive && !sp::hurt_by_fall(actor.kind, motion.loops, actor.fall_speed)) break;
            MORVEK_TRY(hand(SpecialCue::Tilt));
            // On difficulty 3 a living actor that failed the test above still gets the tilt, but
            // keeps the plain landing and loses no health.
            if (alive && context.difficulty == 3) break;
            if (context.difficulty == 1) {
                // Clamped at zero: 6 health becomes 0, not -4. Other difficulties play the hurt
                // motion without this cost.
                if (!actor.invulnerable) actor.health = int16_t(std::max(0, actor.health - sp::kFallCost));
                if (context.index != context.player) MORVEK_TRY(hand(SpecialCue::ShowHealth));
            }
            uint16_t next = sp::kDie;
            // Health is read again, after the cost, so this landing may be the one that kills.
            // Only kinds with high digit 7 go to kDie at zero health; the rest take one of the two
            // hurt motions. The random draw happens only on that path.
            if (actor.health != 0 || (actor.kind & 0xF0) != 0x70) next = bit16() ? sp::kHurtHeavy : sp::kHurtLight;
            MORVEK_TRY(change(next, -5));
            break;
        }
        case sp::kLand: {
            const uint16_t blocked = actor.terrain.blocked;
            // Zero means no wall, so entry 0 of the direction table is not used here. For the
            // others, the actor is moved 100 times the table's pair.
            if (blocked != 0) {
                // A saved probe may name a direction past the table.
                if (blocked >= sp::kWallDirections) return morvek_assets::fail("Invalid Morvek 2 wall direction");
                const auto& [dx, dz] = parts.constants.pairs[blocked];
                actor.position.x = w::add32(actor.position.x, w::mul32(sp::kWallPush, dx));
                actor.position.z = w::add32(actor.position.z, w::mul32(sp::kWallPush, dz));
                actor.velocity.y = 0;
                actor.velocity.x = 0;
            } else {
                actor.velocity.x = int16_t(actor.velocity.x - (actor.velocity.x >> 2));
            }
            actor.velocity.z = int16_t(actor.velocity.z - (actor.velocity.z >> 2));
            if (motion.frame == 1) {
                // Frame 1 levels the actor again, which ends any pitch set by the Tilt cue at
                // touchdown.
                motion.mask = 0xFFFFFFFFu;
                actor.rotation.x = 0;
                actor.rotation.z = 0;
                MORVEK_TRY(hand(SpecialCue::Landing));
                if (!input.water.depth) {
                    // `motion` refers into the actor that was just passed along with the Landing
                    // cue, so the frame is read anew instead of relying on the outer test.
                    if (motion.frame == 1) {
                        MORVEK_TRY(hand(SpecialCue::Dust));
                        MORVEK_TRY(hand(SpecialCue::Voice, 23));
                    }
                } else {
                    MORVEK_TRY(hand(SpecialCue::Splash));
                }
            } else if (motion.loops > 0) {
                MORVEK_TRY(hand(SpecialCue::Recover));
                // Waits for the landing to have looped, and touches the mode only if it is still
                // kFireMode and the input has focus.
                if (input.mode == sp::kFireMode && input.is_focus) input.mode = 0;
            }
            // Needs R1 held and Cross newly pressed: a Cross already down in the previous pad word
            // does not count. It runs last, on any landing frame, so the roll replaces a request
            // made above.
            if ((held & b::kR1) && (held & ~actor.pad.previous & b::kCross)) request = control::Request{sp::kRoll, 2};
            break;
        }
        case sp::kHalt:
        case sp::kStop:
            if (motion.frame == 1) {
                actor.velocity.x = 0;
                actor.velocity.z = 0;
            } else if (motion.loops > 0) {
                MORVEK_TRY(hand(SpecialCue::Recover));
            }
            break;
        case sp::kHold:
            if (motion.loops > 0) {
                actor.velocity.x = 0;
                actor.velocity.z = 0;
                // Puts the count below zero, so later updates take the other branch and listen for
                // buttons until it rises above 0 again. A button held on this very update is not
                // acted on.
                motion.loops = -1;
            } else if (held != 0) {
                MORVEK_TRY(change(sp::kHeld, -10));
            }
            break;
        case sp::kBow:
        case sp::kNod:
        case sp::kSalute:
        case sp::kTaunt: {
            // An empty clip compares unequal to the number, so no separate check is needed before
            // the throw.
            if (action == sp::kTaunt && motion.clip == sp::kTauntClip && motion.frame == sp::kTauntFrame) {
                // The attachment of the actor's own kind, whatever it plays.
                const auto* definition = registry.actor(actor.kind);
                if (!definition) return morvek_assets::fail("Unknown Morvek 2 actor");
                const auto rows = tables.weapons.parts_of(definition->weapon());
                if (rows.empty()) return morvek_assets::fail("Missing Morvek 2 taunt attachment");
                const auto& row = *rows.begin();
                const auto [s, c] = tables.math.pair(actor.rotation.y);
                // Built by hand because the `hand` helper fills only the variant and argument and
                // would leave `thrown` at its default.
                SpecialCue cue{SpecialCue::Throw};
                // Uses the first attachment row for the joint and centre. The push is the negated
                // sine and cosine shifted down by 10, with no vertical part: a sine of 2048 gives
                // -2. The shift rounds down, so a sine of 1 gives -1 but a sine of -1 gives 0.
                cue.thrown = event::Throw{row.joint,
                                          {row.centre[0], row.centre[1], row.centre[2]},
                                          {w::neg32(s) >> 10, 0, w::neg32(c) >> 10}};
                MORVEK_TRY(special_action(context, tables, held, parts, actor, request, random, cue));
            }
            if (motion.frame == 1) {
                if (action == sp::kBow) {
                    MORVEK_TRY(hand(SpecialCue::Voice, 6));
                } else if (action == sp::kSalute) {
                    MORVEK_TRY(hand(SpecialCue::Voice, 8));
                } else if (action == sp::kTaunt) {
                    const actor::Actor* hero = context.find(actor, context.player);
                    uint8_t voice = 12;
                    // Voice 12 is for a living player. With the player not found or at zero
                    // health, a random bit picks 10 or 11, and only then is the generator
                    // advanced.
                    if (!hero || hero->health == 0) voice = bit16() ? 10 : 11;
                    MORVEK_TRY(hand(SpecialCue::Voice, voice));
                }
            } else if (motion.loops >= 1) {
                // Only the action is replaced, so the request's other field keeps its value. The
                // other gestures end through Recover.
                if (action == sp::kSalute) request.action = sp::kDraw;
                else MORVEK_TRY(hand(SpecialCue::Recover));
            }
            break;
        }
        // Any other action succeeds without touching the actor or the request.
        default: break;
    }
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
