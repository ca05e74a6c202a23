/*
 * Holds what a guard does from frame to frame and turns its current program into a decision. idle
 * picks the program, with a lure and the profile ahead of the assigned one, and hands most cases
 * to decide, which builds or continues the active state and steps it. Two things outlive a state:
 * the pending forced input and memory, the last target position, which seeds the next state.
 * settle ties both to the context at the end of a step, so a path that produces a decision has to
 * store its forced input first.
 */
#include "core/morvek2/ai/behavior.h"

#include <functional>

#include "assets/wrap.h"

#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/runtime.h"

namespace morvek_core::morvek2::ai::behavior {

// Fills in the home and the patrol route; the programs keep their defaults until assign is called.
Behavior Behavior::create(const Vector3<int32_t>& position,
                          std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints) {
    Behavior b;
    b.home = position;
    b.patrol = patrol::Patrol::create(waypoints, position);
    return b;
}

Result<bool> Behavior::assign(uint16_t code, uint64_t area, uint8_t difficulty, random::Random& random) {
    // Runs first, so a failure here leaves layout_idle and has_suspicious_program untouched.
    const bool four_fields = MORVEK_TRY(programs.assign(code, area, difficulty, random));
    // Before the difficulty's change; a single-program code is its own field.
    layout_idle = MORVEK_TRY(Program::from_code(code & 0x000F));
    // Once true it stays true: a later code without four fields does not clear it.
    has_suspicious_program = has_suspicious_program || four_fields;
    return four_fields;
}

void Behavior::relocate(const Vector3<int32_t>& position) {
    // The route is dropped below, so a patrolling guard has to look around instead. layout_idle is
    // rewritten as well, because idle() copies it back into the programs when a lure ends and
    // would otherwise bring the patrol back.
    const Program idle = layout_idle == Program::Patrol ? Program(Program::LookAround) : layout_idle;
    layout_idle = idle;
    programs.idle = idle;
    patrol = {};
    bait.reset();
    last_evasion.reset();
    // With no state left, the next decide for a program with a state builds a new one, seeded with
    // the cleared memory.
    active = active::None{};
    home = position;
    memory = {};
    forced.reset();
    recovering_confusion = false;
    remembered_visibility = sight::Visibility::Unchanged;
}

namespace {

// Only the melee variants, which come first, aim at a position.
Vector3<int32_t>* melee_target_slot(combat::tactics::Fighter& fighter) {
    // The pointer leads into the fighter itself, so writing through it changes where the fighter
    // aims. Other variants give null.
    if (auto* f = std::get_if<combat::tactics::fighter::Unarmed>(&fighter)) return &f->value.offset;
    if (auto* f = std::get_if<combat::tactics::fighter::Blade>(&fighter)) return &f->value.offset;
    if (auto* f = std::get_if<combat::tactics::fighter::Heavy>(&fighter)) return &f->value.offset;
    return nullptr;
}

// Finds the position the active state works toward, or null for states without one, such as a
// patrol or a sentry. The pointer is valid only until active is assigned again.
Vector3<int32_t>* state_target_slot(Active& active) {
    if (auto* s = std::get_if<active::Approach>(&active)) return &s->value.offset;
    if (auto* s = std::get_if<active::Corpse>(&active)) return &s->value.position;
    if (auto* s = std::get_if<active::Pursue>(&active)) return &s->value.remembered;
    if (auto* s = std::get_if<active::Combat>(&active)) return melee_target_slot(s->value);
    if (auto* s = std::get_if<active::GuardHome>(&active)) return melee_target_slot(s->value.fighter);
    if (auto* s = std::get_if<active::Flank>(&active)) return melee_target_slot(s->value.fighter);
    return nullptr;
}

}  // namespace

void Behavior::remember(const Vector3<int32_t>& position) {
    // Both copies have to change together: settle copies the state's position back into memory, so
    // a value written to memory alone would be lost on the next step.
    memory = position;
    if (Vector3<int32_t>* target = state_target_slot(active)) *target = position;
}

namespace {

namespace w = morvek_assets::wrap;

constexpr int16_t kSheatheMotion = 1793;

using ChangeMotion = std::function<Status(int16_t)>;

// A state's motion change. Wrapped as a `ChangeMotion` only for the states
// that take one: most frames of most guards change no motion, and building
// the wrapper costs more than their whole step.
struct MotionChanger {
    // Held by reference, so neither the changer nor a ChangeMotion made from it may outlive the
    // context.
    combat::Context& context;

    Status operator()(int16_t motion) const {
        // Passes an error on and drops the result of a successful change.
        MORVEK_TRY(context.actor.change_motion(motion, 2, context.assets));
        return {};
    }
};

// Into -2047..2048.
int32_t wrap_turn(int32_t t) {
    // One correction is enough for inputs within -6143..6144; 2500 becomes -1596.
    if (t > 2048) return t - 4096;
    if (t < -2047) return t + 4096;
    return t;
}

// What a state's frame asked for.
struct StateStep {
    Decision decision;
    // Set by the waiting and pursuing states; decide answers it by dropping the state and its
    // memory.
    bool finished = false;
};

// A state's decision as `decide` answers it, the motion it started left
// out. Written where the result keeps it, and the forced input by its
// parts: a value put together first is copied whole from the parts just
// written, which stalls every guard's frame.
Result<Decision> answer(const Decision& decision) {
    Result<Decision> out{Decision{}};
    if (decision.forced) out->forced = *decision.forced;
    out->buttons = decision.buttons;
    return out;
}

}  // namespace

namespace active {

// Builds the starting state of a program. The variants with a fighter pick it by the guard's kind
// from the registry and pass on its error.
Result<Active> create(Program program, int16_t kind, const morvek_assets::morvek2::registry::Registry& registry) {
    namespace tactics = combat::tactics;
    switch (program.value()) {
        // Both programs share one state type, so the program is stored beside the sentry.
        // program() reads it back, and a switch between the two counts as a change and starts a
        // new sentry.
        case Program::LookAround:
        case Program::Watch:
            return Active{Sentry{{program, sentry::Begin{}}}};
        case Program::Wander:
            return Active{Wander{wander::Begin{}}};
        case Program::Sleep:
            return Active{Sleep{{.wait = 0, .sentry = sentry::Begin{}}}};
        case Program::Patrol:
            return Active{Patrol{}};
        case Program::Combat:
            return Active{Combat{MORVEK_TRY(tactics::fighter::create(kind, registry))}};
        case Program::Approach:
            return Active{Approach{combat::Melee{}}};
        case Program::GuardHome:
            return Active{GuardHome{{.roaming = false,
                                     .return_delay = 0,
                                     .fighter = MORVEK_TRY(tactics::fighter::create(kind, registry))}}};
        case Program::Flank:
            return Active{Flank{{.engaged = false, .fighter = MORVEK_TRY(tactics::fighter::create(kind, registry))}}};
        case Program::WaitForTarget:
            return Active{Wait{search::Waiting{}}};
        case Program::Pursue:
            return Active{Pursue{search::Pursuit{}}};
        // None makes program() answer nullopt, so decide builds it anew on the next call and
        // returns an empty decision.
        default:
            return Active{None{}};
    }
}

// The reverse of create. Confusion and Corpse have no program here and give nullopt, so the next
// decide for a program with a state replaces them.
std::optional<Program> program(const Active& active) {
    if (const auto* s = std::get_if<Sentry>(&active)) return s->value.first;
    if (std::holds_alternative<Wander>(active)) return Program(Program::Wander);
    if (std::holds_alternative<Sleep>(active)) return Program(Program::Sleep);
    if (std::holds_alternative<Patrol>(active)) return Program(Program::Patrol);
    if (std::holds_alternative<Combat>(active)) return Program(Program::Combat);
    if (std::holds_alternative<Approach>(active)) return Program(Program::Approach);
    if (std::holds_alternative<GuardHome>(active)) return Program(Program::GuardHome);
    if (std::holds_alternative<Flank>(active)) return Program(Program::Flank);
    if (std::holds_alternative<Wait>(active)) return Program(Program::WaitForTarget);
    if (std::holds_alternative<Pursue>(active)) return Program(Program::Pursue);
    return std::nullopt;
}

}  // namespace active

void Behavior::settle(combat::Context& context) {
    // Overwrites whatever the step left in the flag, such as the true that investigate sets, with
    // whether a forced input is really stored.
    context.forced = forced.has_value();
    // Saved on every settled step, so the position outlives a change of program.
    if (const Vector3<int32_t>* target = state_target_slot(active)) memory = *target;
}

// Drops the state but keeps the patrol's route. With clear_memory false, the next state with a
// target starts from the old position.
void Behavior::reset(bool clear_memory) {
    active = active::None{};
    patrol.turning = 0;
    recovering_confusion = false;
    if (clear_memory) memory = {};
}

void Behavior::accept(combat::Context& context, const Decision& decision) {
    // Stored before settle, which derives the context's flag from it. A decision without a forced
    // input leaves an earlier one in place.
    if (decision.forced) forced = decision.forced;
    settle(context);
}

// Steps a program for one frame. Programs without a state are answered first and leave the active
// state as it is, so a guard can flee for some frames and then resume it. The others make sure the
// state matches the program, step it, and then apply the motion and the forced input.
Result<Decision> Behavior::decide(Program program, combat::Context& context, status::Alert& alert,
                                  runtime::Facts& facts) {
    namespace tactics = combat::tactics;
    // The programs without a state.
    std::optional<Decision> stateless;
    switch (program.value()) {
        case Program::Disabled:
        case Program::Stationary:
            stateless = Decision{};
            break;
        case Program::PlayerOne:
            // The input word carries two pads: 0x00400010 gives player one 0x0010 from the low
            // half and player two 0x0040 from the high half.
            stateless = Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = uint16_t(facts.input)};
            break;
        case Program::PlayerTwo:
            stateless = Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = uint16_t(facts.input >> 16)};
            break;
        case Program::Investigate:
            stateless = MORVEK_TRY(alert::investigate(context, remembered_visibility));
            break;
        case Program::Flee:
            stateless = MORVEK_TRY(alert::flee(context));
            break;
        default:
            break;
    }
    if (stateless) {
        if (stateless->forced) forced = stateless->forced;
        settle(context);
        return *stateless;
    }

    // A state for the program, seeded from what the guard remembers.
    if (active::program(active) != program) {
        active = MORVEK_TRY(active::create(program, context.actor.kind, context.assets.registry));
        // Hands the new state the last known target, so that a guard changing from approach to
        // combat keeps the same goal.
        if (Vector3<int32_t>* target = state_target_slot(active)) *target = memory;
    }

    actor::Actor& actor = context.actor;
    const math::Math& math = context.assets.math;
    const MotionChanger change{context};
    StateStep step;
    if (auto* s = std::get_if<active::Sentry>(&active)) {
        if (s->value.first == Program::Watch) {
            // The script state serves as the mode that chooses between looking around and turning
            // toward the alarm.
            step.decision = MORVEK_TRY(alert::watch(s->value.second, context, facts.script_state, alert));
        } else {
            const sentry::Step look = MORVEK_TRY(
                sentry::update(s->value.second, actor.motion.action, actor.health, actor.turn, actor.pad.held,
                               context.random));
            step.decision.buttons = look.buttons;
            // Cast to unsigned for the decision and back to int16_t where the motion is started
            // below, which keeps the value.
            if (look.motion) step.decision.motion = uint16_t(*look.motion);
        }
    } else if (auto* s = std::get_if<active::Wander>(&active)) {
        step.decision =
            MORVEK_TRY(wander::update(s->value, context, home, context.sight.destination, math, context.random));
    } else if (auto* s = std::get_if<active::Sleep>(&active)) {
        const sleep::Step rest = MORVEK_TRY(
            s->value.update(actor, home, alert.remaining != 0, context.sight.destination, context.random, ChangeMotion(change)));
        // Sets the remembered verdict as well as the frame's, so that nothing noticed earlier
        // lasts through the sleep.
        if (rest.asleep) {
            context.visibility = sight::Visibility::Unnoticed;
            remembered_visibility = sight::Visibility::Unnoticed;
        }
        step.decision.buttons = rest.buttons;
    } else if (std::holds_alternative<active::Patrol>(active)) {
        // While a forced input is pending the patrol is not stepped, and the guard presses nothing
        // of its own.
        if (!context.forced) {
            // The weapon is put away before the route is walked; a guard without health starts no
            // such motion.
            if ((actor.flags & actor::kWeaponDrawn) != 0 && actor.health > 0) MORVEK_TRY(change(kSheatheMotion));
            step.decision = MORVEK_TRY(patrol.update(context, math, context.random));
        }
    } else if (auto* s = std::get_if<active::Combat>(&active)) {
        step.decision =
            MORVEK_TRY(tactics::fighter::update(s->value, context, facts.tick, facts.rotation_phase, ChangeMotion(change)));
    } else if (auto* s = std::get_if<active::GuardHome>(&active)) {
        step.decision = MORVEK_TRY(
            tactics::GuardHome::update(s->value, context, home, facts.tick, facts.rotation_phase, ChangeMotion(change)));
    } else if (auto* s = std::get_if<active::Flank>(&active)) {
        step.decision = MORVEK_TRY(tactics::Flank::update(s->value, context, ChangeMotion(change)));
    } else if (auto* s = std::get_if<active::Approach>(&active)) {
        step.decision = MORVEK_TRY(combat::Melee::approach_combat(s->value, context, ChangeMotion(change)));
    } else if (auto* s = std::get_if<active::Wait>(&active)) {
        // Tells the search whether waiting is itself the guard's searching program.
        const bool face = programs.searching == Program::WaitForTarget;
        const search::Step wait = MORVEK_TRY(s->value.update(context, alert.remaining, face));
        step = {wait.decision, wait.finished};
    } else if (auto* s = std::get_if<active::Pursue>(&active)) {
        const search::Step pursue = MORVEK_TRY(s->value.update(context, alert.remaining, facts.collision, facts.cursor));
        step = {pursue.decision, pursue.finished};
    }

    // Collects the motions that states return in their decision; those given a ChangeMotion can
    // start theirs during the step.
    if (step.decision.motion) MORVEK_TRY(change(int16_t(*step.decision.motion)));
    if (step.decision.forced) forced = step.decision.forced;
    settle(context);
    // The decision of this last frame is still returned; the next frame begins with no state and a
    // zeroed memory.
    if (step.finished) reset(true);
    return answer(step.decision);
}

// Chooses what an unalerted guard does: the lure comes first, then the profile's choice, then the
// assigned program.
Result<Decision> Behavior::idle(combat::Context& context, status::Alert& alert, runtime::Facts& facts) {
    using morvek_core::ai::profiles::Idle;
    if (bait) {
        const bait::Outcome outcome = MORVEK_TRY(bait::update(bait->position, context, alert, facts));
        // The lure's own decision bypasses decide, so the active state waits unchanged until the
        // lure is gone.
        if (const auto* decision = std::get_if<Decision>(&outcome)) {
            if (decision->forced) forced = decision->forced;
            settle(context);
            return *decision;
        }
        // Gives the guard its layout program back and makes the player its target. The state is
        // dropped but memory is kept for the next one.
        if (std::holds_alternative<bait::Ended>(outcome)) {
            bait.reset();
            programs.idle = layout_idle;
            context.actor.target = facts.player;
            reset(false);
            settle(context);
            return Decision{};
        }
        // The lure stays set, so the next frame asks it again and may return to walking.
        return decide(Program::LookAround, context, alert, facts);
    }
    const actor::State state = context.actor.state;
    // The profile has no say without a selection, for a sleeper, outside the Normal and Ready
    // states, or while an input is forced.
    if (!profile.selection || programs.idle == Program::Sleep ||
        (state != actor::State::Normal && state != actor::State::Ready) || context.forced)
        return decide(programs.idle, context, alert, facts);
    switch (profile.selection->idle) {
        case Idle::Original:
            return decide(programs.idle, context, alert, facts);
        case Idle::Patrol:
            // Without waypoints there is nothing to walk, so the guard looks around.
            return decide(patrol.route.empty() ? Program(Program::LookAround) : Program(Program::Patrol), context,
                          alert, facts);
        case Idle::Lookout:
            return decide(Program::LookAround, context, alert, facts);
        case Idle::TracePlayer:
            // Leaves the switch for the code below, which turns the guard toward the player on the
            // spot without using a state.
            break;
    }
    const actor::Actor& actor = context.actor;
    const int32_t a = MORVEK_TRY(context.assets.math.atan2(w::sub32(facts.player_position.x, actor.position.x),
                                                           w::sub32(facts.player_position.z, actor.position.z)));
    const int32_t t = wrap_turn(a + 2048 - actor.rotation.y);
    Decision decision;
    // Offsets no larger than one frame's turn press nothing, which keeps the guard from swinging
    // to and fro. At a turn speed of 100, an offset of 90 is left alone and 150 presses right.
    decision.buttons = t > actor.turn ? steering::kRight : t < -int32_t(actor.turn) ? steering::kLeft : 0;
    settle(context);
    return decision;
}

Result<Decision> Behavior::confusion(combat::Context& context) {
    // A temporary is enough, because during an attack Confusion::update returns before it reads or
    // changes its phase. The stored state is not touched and continues after the attack.
    if (context.actor.state == actor::State::Attack) {
        alert::Confusion passing;
        return passing.update(context);
    }
    // Replaces another state with a new confusion that starts at its first phase; one already
    // running keeps its place.
    if (!std::holds_alternative<active::Confusion>(active)) active = active::Confusion{alert::Confusion{}};
    const Decision decision = MORVEK_TRY(std::get<active::Confusion>(active).value.update(context));
    if (decision.forced) forced = decision.forced;
    settle(context);
    return decision;
}

}  // namespace morvek_core::morvek2::ai::behavior
