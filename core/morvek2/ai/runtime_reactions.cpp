/*
 * Connects one guard's decision to its agent, the shared system and the other actors. `sight`
 * looks up the target, runs the visibility test and copies the outcome into both the system and
 * the decision's context, which later steps read. `unnoticed` instead forces the outcome to
 * hidden, calms the guard and the shared alarm, and ends in `idle` for the buttons. The remaining
 * methods give access to actors by index, with the deciding one supplied separately because
 * `others` excludes it.
 */
#include "core/morvek2/ai/runtime_reactions.h"

#include <algorithm>
#include <optional>

#include "core/morvek2/actor.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/target.h"

namespace morvek_core::morvek2::ai::runtime {

namespace {

using morvek_assets::fail;

constexpr uint32_t kAwareMarks = 0x83;          // awareness and the marker bit
// The aware marks plus bit 22, which is cleared but does not by itself cause the behaviour reset
// in `unnoticed`.
constexpr uint32_t kUnnoticedClears = 0x400083;
using actor::kRaisedAim;
constexpr uint16_t kIgnoredMask = uint16_t(~(input::kSquare | input::kTriangle));  // neither Square nor the item button

int16_t eye_height(const actor::Actor& actor) { return actor.dimensions[1]; }

}  // namespace

Result<uint16_t> Reactions::idle(combat::Context& context, entry::Global& global) {
    const behavior::Decision decision = MORVEK_TRY(agent.behavior.idle(context, global.perception.alert, facts));
    return decision.buttons;
}

Result<int16_t> Reactions::sight(combat::Context& context) {
    actor::Actor& self = agent.actor;
    // Null both when no target is set and when the lookup finds none, so the code below tests this
    // pointer and not `self.target`.
    const actor::Actor* target =
        self.target ? control::step_actor(others, self, facts.index, *self.target) : nullptr;
    std::optional<sight::Target> view;
    uint16_t percent = system.sight_percent;
    if (target) {
        context.target_flags = target->flags;
        context.target_position = target->position;
        context.target_motion = uint16_t(target->motion.action);
        context.target_state = uint8_t(target->state.value());
        view = sight::Target{.position = target->position,
                             .height = eye_height(*target),
                             .motion = target->motion.action,
                             .state = target->state,
                             .raised = uint8_t((target->flags & kRaisedAim) != 0)};
        // The target's own percentage replaces the system's, which is passed in as its base.
        percent = target->sight_percent(system.sight_percent);
    } else {
        // Only the state marks the lack of a target; the other target fields of the context keep
        // their earlier values.
        context.target_state = combat::kNoTarget;
    }
    const auto* record = assets.registry.actor(self.kind);
    // On this failure the context's target fields are already written, but the verdicts and the
    // facing are not.
    if (!record) return fail(kMissingSightActor);
    const sight::Observer observer{.position = self.position,
                                   .facing = uint16_t(self.rotation.y),
                                   .eye_height = eye_height(self),
                                   .state = self.state,
                                   .kind = uint16_t(self.kind),
                                   .phase = uint16_t(agent.slot),
                                   .type = uint16_t(record->weapon()),
                                   .notice = facts.sight_range};
    // `never_noticed` applies only when this guard's target is the player and the player is
    // ignored, so other targets are still judged normally. Testing `target` first also ensures
    // that `self.target` holds a value before it is read.
    sight::Context look{.collision = facts.collision,
                        .math = assets.math,
                        .cover = [this](const Vector3<int32_t>& point) {
                            return system.cover.check(colliders, point, facts.tick).has_value();
                        },
                        .frame = facts.tick,
                        .reference = facts.player_position,
                        .reference_facing = uint16_t(facts.player_yaw),
                        .script_state = facts.script_state,
                        .percent = percent,
                        .never_noticed = target && facts.ignored && *self.target == facts.player,
                        .measures = measures,
                        .slot = facts.index};
    // Only the verdict is read: the observation, copied whole, is read back
    // from the parts `observe` has just written, which stalls every guard.
    const sight::Visibility seen = MORVEK_TRY(agent.sight.check(view, observer, look, system.ranges, facts.cursor));
    system.visibility = seen;
    context.visibility = seen;
    const int16_t angle = agent.sight.angle;
    // Without a target both facings keep their last value, while the steering preset below takes
    // the angle in either case.
    if (target) {
        system.facing = combat::magnitude(angle);
        context.facing = system.facing;
    }
    context.steering.preset = angle;
    return angle;
}

Result<uint16_t> Reactions::unnoticed(combat::Context& context, entry::Global& global, int32_t distance) {
    behavior::Behavior& behavior = agent.behavior;
    // Tested before the marks are cleared below, so the behaviour is reset on the frame a marked
    // guard is calmed. A guard without marks keeps its patrol and memory from frame to frame.
    if ((context.flags & kAwareMarks) != 0) {
        behavior.active = behavior::active::None{};
        behavior.patrol.turning = 0;
        behavior.recovering_confusion = false;
        behavior.memory = {};
        behavior.forced.reset();
    }
    // The flags exist in both the context and the actor, and both copies must be cleared to agree.
    context.flags &= ~kUnnoticedClears;
    agent.actor.flags &= ~kUnnoticedClears;
    context.steering.aware = false;
    // Taken after the possible reset above; an unmarked guard may still have a forced action, and
    // the context has to show it.
    context.forced = behavior.forced.has_value();
    system.visibility = sight::Visibility::Hidden;
    context.visibility = sight::Visibility::Hidden;
    behavior.remembered_visibility = sight::Visibility::Hidden;
    // The alarm is silenced before `idle` runs, since the idle program is given this alert.
    global.perception.alert.position.reset();
    global.perception.alert.remaining = 0;
    // Zero would mean the player is spotted, so the distance is raised to at least 1, and the
    // minimum then keeps any closer threat. With 900 stored, a distance of 0 stores 1 and 1500
    // leaves 900; a negative value, a suspicious guard, also stays.
    global.perception.nearest_distance = std::min(std::max(distance, int32_t(1)), global.perception.nearest_distance);
    const uint16_t buttons = MORVEK_TRY(idle(context, global));
    return uint16_t(buttons & kIgnoredMask);
}

corpses::Actors Reactions::corpses() { return corpses::Actors{others, agent.actor, facts.index}; }

const actor::Actor* Reactions::nearest_target(size_t index) {
    return control::step_actor(others, agent.actor, facts.index, index);
}

}  // namespace morvek_core::morvek2::ai::runtime
