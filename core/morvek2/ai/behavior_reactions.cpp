/*
 * Turns a reaction level into a guard's decision for one frame. Suspicion, watching and corpses
 * are answered directly, while search and combat first let a guard with a requested recruitment
 * flee. Combat then tries the shuriken sidestep and, failing that, the combat profile, which
 * strikes, continues a combo, holds back or flees, or hands over to the assigned program. The
 * behaviour record carries the recruitment mark, the last strike and evasion ticks, the corpse
 * state and the forced input from frame to frame.
 */
#include "core/morvek2/ai/behavior_reactions.h"

#include <optional>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/ai/alert.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::behavior {

namespace {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_core::ai::Recruitment;
using morvek_core::ai::profiles::Combat;

inline constexpr char kInvalidProfile[] = "Invalid Morvek 2 combat profile";

constexpr uint32_t kWeaponDrawn = 0x40;
constexpr int16_t kFirstStance = 256;  // the drawn stances a guard dodges or sidesteps from
constexpr int16_t kLastStance = 260;
constexpr int32_t kThrowReach = 13999;
constexpr int32_t kThrowRise = 2000;
constexpr int32_t kThrowNear = 2500;
constexpr int32_t kThrowAim = 200;     // the throw points at the guard
constexpr int32_t kFacesThrower = 700;
constexpr int32_t kEyeAllowance = 300;  // the sight line leaves from below the eye
// Masks a steered answer down to its turns, so a guard that holds back keeps turning without
// walking.
constexpr uint16_t kTurns = steering::kRight | steering::kLeft;
using input::kSquare;
constexpr uint8_t kAttackState = 9;     // the target's `Attack` state
constexpr int16_t kComboFacing = 600;
constexpr int32_t kWatchmanReach = 2000;
constexpr int32_t kCautiousReach = 500;
constexpr int32_t kFlankerReach = 1000;
constexpr uint32_t kPhaseFrames = 90;
constexpr uint32_t kPhaseStride = 13;
constexpr int32_t kFlankerFacing = 699;
constexpr int32_t kStrikeFacing = 500;

bool in_stance(const actor::Actor& actor) {
    return actor.motion.action >= kFirstStance && actor.motion.action <= kLastStance;
}

bool can_play(const actor::Actor& actor, const actor::Resources& assets, uint16_t motion) {
    return assets.registry.clip(actor.kind, int16_t(motion)).has_value();
}

bool calm_or_ready(actor::State state) { return state == actor::State::Normal || state == actor::State::Ready; }

// Replaces only the buttons, so a motion or forced input that steering put in the decision
// survives.
Decision with_buttons(Decision decision, uint16_t buttons) {
    decision.buttons = buttons;
    return decision;
}

// The sidestep of an armed guard the player throws a shuriken at; none when
// any condition fails, and the profile or program decides instead.
Result<std::optional<Decision>> evade_shuriken(Behavior& behavior, runtime::Facts& facts, combat::Context& context) {
    actor::Actor& actor = context.actor;
    const math::Math& math = context.assets.math;
    // No test down to the sight line draws a random number or changes the guard, so a failed one
    // leaves the profile a clean start.
    if (!facts.throwing || facts.ignored || facts.script_state != 0) return std::nullopt;
    if (actor.target != facts.player) return std::nullopt;
    if (actor.health <= 0 || (actor.flags & kWeaponDrawn) == 0 || actor.state != actor::State::Ready)
        return std::nullopt;
    if (!in_stance(actor) || context.forced) return std::nullopt;
    switch (behavior.programs.combat.value()) {
        case Program::Combat:
        case Program::Approach:
        case Program::GuardHome:
        case Program::Flank:
            break;
        default:
            return std::nullopt;
    }
    // The unsigned difference stays right when the tick wraps. After an evasion at tick 100, tick
    // 129 is refused and tick 130 passes.
    if (behavior.last_evasion && facts.tick - *behavior.last_evasion < kEvasionPause) return std::nullopt;
    // Points from the player to the guard: used as it is to judge the throw's aim, negated to
    // judge whether the guard faces the player.
    const Vector3<int32_t> d{w::sub32(actor.position.x, facts.player_position.x),
                             w::sub32(actor.position.y, facts.player_position.y),
                             w::sub32(actor.position.z, facts.player_position.z)};
    auto within = [](int32_t v, int32_t limit) { return v >= -limit && v <= limit; };
    // The box holds the height difference to 2000, which the length test below would not; that
    // test then cuts the box's corners and the zone nearer than 2500.
    if (!within(d.x, kThrowReach) || !within(d.y, kThrowRise) || !within(d.z, kThrowReach)) return std::nullopt;
    const int32_t length = math.length(d);
    if (length < kThrowNear || length > kThrowReach) return std::nullopt;
    const int16_t aim = MORVEK_TRY(steering::direction(math, d.x, d.z, uint16_t(facts.dodge_yaw)));
    if (combat::magnitude(aim) > kThrowAim) return std::nullopt;
    const int16_t facing = MORVEK_TRY(steering::direction(math, -d.x, -d.z, uint16_t(actor.rotation.y)));
    if (combat::magnitude(facing) > kFacesThrower) return std::nullopt;

    const bool right = context.steering.right_floor && can_play(actor, context.assets, kSidestepRight);
    const bool left = context.steering.left_floor && can_play(actor, context.assets, kSidestepLeft);
    if (!right && !left) return std::nullopt;

    // Subtracting raises the point, as y grows downwards: with a height of 1700 the line starts
    // 1400 above the position.
    const Vector3<int32_t> eye{actor.position.x, w::sub32(actor.position.y, actor.dimensions[1] - kEyeAllowance),
                               actor.position.z};
    const Vector3<int32_t> player{facts.player_position.x,
                                  w::sub32(facts.player_position.y, facts.player_eye_height),
                                  facts.player_position.z};
    terrain::Cursor cursor;
    const Vector3<int32_t> delta{w::sub32(player.x, eye.x), w::sub32(player.y, eye.y), w::sub32(player.z, eye.z)};
    const auto blocked = MORVEK_TRY(terrain::segment(facts.collision, cursor, eye, delta, math));
    if (blocked) return std::nullopt;

    uint16_t motion = right ? kSidestepRight : kSidestepLeft;
    // Only a real choice between two sides draws a random number here.
    if (right && left) {
        context.random.next();
        const uint32_t side_draw = context.random.seed;
        motion = combat::draws::half(side_draw) ? kSidestepLeft : kSidestepRight;
    }
    // A refused motion returns before the pad is cleared and the tick is stored, so the pause does
    // not start and the profile decides this frame.
    if (!MORVEK_TRY(facts.events.action(actor, motion))) return std::nullopt;
    actor.pad = input::Pad{};
    behavior.last_evasion = facts.tick;
    return Decision{};
}

// A guard fighting by its combat profile.
Result<Decision> fight_by_profile(Behavior& behavior, runtime::Facts& facts, combat::Context& context,
                                  status::Alert& alert) {
    const auto& selection = behavior.profile.selection;
    if (!selection || selection->combat == Combat::Original)
        return behavior.decide(behavior.programs.combat, context, alert, facts);
    actor::Actor& actor = context.actor;
    const bool attacking = actor.state == actor::State::Attack;
    if (!calm_or_ready(actor.state) && !attacking) return Decision{};

    const uint8_t category = MORVEK_TRY(context.category());
    if (context.target_state == combat::kNoTarget) return fail(combat::kMissingTarget);
    const int32_t r = context.rules.approach[category];
    const int32_t dist = context.sight.distance;
    const bool target_attacks = context.target_state == kAttackState;
    auto combo = [&]() -> Result<Decision> {
        return Decision{.motion = std::nullopt, .forced = std::nullopt,
                        .buttons = MORVEK_TRY(context.combo(r, kComboFacing))};
    };
    auto strike = [&] { return behavior.profile_strike(context, facts.tick, r); };

    Combat profile = selection->combat;
    // Watchman is resolved into another profile on each call, so the switches below never see it.
    // With a maximum health of 100 the third is 33, and the guard turns cautious at 32.
    if (profile == Combat::Watchman) {
        if (target_attacks || actor.health < actor.max_health / 3) {
            profile = Combat::Cautious;
        } else {
            profile = Combat::Flanker;
            if (dist > r + kWatchmanReach) return attacking ? combo() : strike();
        }
    }
    // The actor number shifts a guard's place in the 90-frame cycle, so that a group does not act
    // in step. At tick 100, actor 0 is at phase 10 and actor 2 at (100 + 26) % 90 = 36.
    const uint32_t phase = (facts.tick + kPhaseStride * uint32_t(selection->actor)) % kPhaseFrames;

    if (attacking) {
        switch (profile) {
            case Combat::Coward:
                return Decision{};
            case Combat::Cautious:
                return !target_attacks && phase < 30 ? combo() : Result<Decision>(Decision{});
            case Combat::Flanker:
                return phase >= 45 ? combo() : Result<Decision>(Decision{});
            case Combat::Reckless:
                return combo();
            default:
                return fail(kInvalidProfile);
        }
    }
    switch (profile) {
        case Combat::Coward:
            // Once marked, a guard that is calm or ready is sent fleeing by Reactions::decide on
            // later frames, before evasion or profile are tried.
            if (behavior.profile.recruitment == Recruitment::Available)
                behavior.profile.recruitment = Recruitment::Requested;
            return alert::flee(context);
        case Combat::Reckless:
            return strike();
        case Combat::Cautious: {
            // Strikes in the first 30 of 90 frames unless the target attacks; otherwise it backs
            // off when closer than the range plus 500, so below 2000 for a range of 1500.
            if (!target_attacks && phase < 30) return strike();
            const Decision s = MORVEK_TRY(context.steer());
            const uint16_t back = dist < r + kCautiousReach ? steering::kDown : 0;
            return with_buttons(s, uint16_t((s.buttons & kTurns) | back));
        }
        case Combat::Flanker: {
            if (dist > r + kFlankerReach || phase > 44) return strike();
            // One bit of seed and actor fixes the side for this selection: seed 6 and actor 3 give
            // 5, whose low bit 1 makes motion 276, the left sidestep.
            const uint16_t k = uint16_t((selection->seed ^ uint16_t(selection->actor)) & 1);
            const bool floor = k == 0 ? context.steering.right_floor : context.steering.left_floor;
            const uint16_t sidestep = uint16_t(kSidestepRight + k);
            if (actor.state == actor::State::Ready && in_stance(actor) && phase == 0 &&
                context.facing <= kFlankerFacing && floor && can_play(actor, context.assets, sidestep)) {
                MORVEK_TRY(facts.events.action(actor, sidestep));
                return Decision{};
            }
            const Decision s = MORVEK_TRY(context.steer());
            return with_buttons(s, uint16_t(s.buttons & kTurns));
        }
        default:
            return fail(kInvalidProfile);
    }
}

// The corpse reaction: the investigation of the body at `memory`.
Result<Decision> investigate_corpse(Behavior& behavior, runtime::Facts& facts, combat::Context& context,
                                    status::Alert& alert) {
    // A running investigation is kept, so `memory` seeds the position only when the reaction
    // begins.
    if (!std::holds_alternative<active::Corpse>(behavior.active))
        behavior.active = active::Corpse{alert::CorpseInvestigation{.position = behavior.memory}};
    alert::CorpseInvestigation& corpse = std::get<active::Corpse>(behavior.active).value;
    const Decision decision =
        MORVEK_TRY(corpse.update(context, behavior.home, behavior.programs.idle, facts.events, alert));
    // The forced input must be stored in the behaviour to last beyond this frame; the context flag
    // is then renewed from it. A failed update skips these lines.
    if (decision.forced) behavior.forced = decision.forced;
    context.forced = behavior.forced.has_value();
    behavior.memory = corpse.position;
    return decision;
}

}  // namespace

Result<Decision> Reactions::decide(Behavior& behavior, runtime::Facts& facts, uint8_t reaction,
                                   combat::Context& context, status::Alert& alert) {
    switch (reaction) {
        case level::kSuspicious:
            return behavior.decide(behavior.programs.suspicious, context, alert, facts);
        case level::kWatch:
            return behavior.decide(Program::Watch, context, alert, facts);
        case level::kCorpse:
            return investigate_corpse(behavior, facts, context, alert);
        case level::kCombat:
        case level::kSearch:
            break;
        default:
            return fail(kInvalidLevel);
    }
    // Also overrides searching, but not an attack or another busy state, which goes on to the code
    // below.
    if (behavior.profile.recruitment == Recruitment::Requested && calm_or_ready(context.actor.state))
        return alert::flee(context);
    if (reaction == level::kSearch) return behavior.decide(behavior.programs.searching, context, alert, facts);
    if (const auto evasion = MORVEK_TRY(evade_shuriken(behavior, facts, context))) return *evasion;
    return fight_by_profile(behavior, facts, context, alert);
}

Result<bool> Reactions::action(actor::Actor& actor, const actor::Resources& resources, uint16_t motion) {
    const auto change = MORVEK_TRY(actor.change_motion(int16_t(motion), 2, resources));
    return change.has_value();
}

Result<Decision> Behavior::profile_strike(combat::Context& context, uint32_t tick, int32_t range) {
    const Decision s = MORVEK_TRY(steering::steer(0, 0, context.parameters(), context.assets.math));
    const uint16_t turn = s.buttons & kTurns;
    if (context.sight.distance >= range) return with_buttons(s, uint16_t(turn | steering::kUp));
    // The wait is inclusive: at difficulty 2, a strike at tick 100 blocks ticks up to 120 and
    // frees 121. A guard that has not struck yet skips it.
    if (context.facing >= kStrikeFacing ||
        (profile.last_attack && uint64_t(tick - *profile.last_attack) <= 10 * context.difficulty))
        return with_buttons(s, turn);
    const uint16_t held = context.actor.pad.held;
    // Only a new press restarts the wait; a frame that releases Square does not.
    if ((held & kSquare) == 0) profile.last_attack = tick;
    // The exclusive or flips Square against the pad: not held, it is pressed; held, it is
    // released, so that the next press counts as a new one.
    return with_buttons(s, uint16_t((turn | (held & kSquare)) ^ kSquare));
}

}  // namespace morvek_core::morvek2::ai::behavior
