#include "core/morvek2/world/decide.h"

#include <algorithm>
#include <optional>
#include <span>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/ai/alert.h"
#include "core/morvek2/ai/behavior.h"
#include "core/morvek2/ai/behavior_reactions.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/entry.h"
#include "core/morvek2/ai/navigation.h"
#include "core/morvek2/ai/perception.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/runtime_reactions.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::decide {

namespace {

namespace w = morvek_assets::wrap;
namespace ai = morvek2::ai;
using ai::sight::Visibility;
using morvek_assets::Result;
using morvek_assets::Status;

// Status flags of the actor the frame reads or writes.
constexpr uint32_t kAwareness = 0x3;
constexpr uint32_t kFourSlots = 0x10;
constexpr uint32_t kWeaponOut = 0x40;
constexpr uint32_t kMarker = 0x80;
constexpr uint32_t kAwarenessAndMarker = kAwareness | kMarker;
constexpr uint32_t kUsesItemTwo = 0x100;
constexpr uint32_t kConfused = 0x400;
constexpr uint32_t kStillReacting = 0x800;
using actor::kRaisedAim;
constexpr uint32_t kBlocked = 0x48000;
constexpr uint32_t kSuspicionFights = 0x80000;
constexpr uint32_t kStraightToCombat = 0x400000;

constexpr uint32_t kIdle = 0;
constexpr uint32_t kSuspicious = 1;
constexpr uint32_t kCombat = 2;
constexpr uint32_t kSearching = 3;

// Motion ids.
constexpr uint16_t kDrawWeapon = 1792;
constexpr uint16_t kSheathe = 1793;
constexpr uint16_t kSuspectMotion = 1800;
constexpr uint16_t kRecogniseMotion = 1801;
constexpr int16_t kAsleep = 1804;
constexpr int16_t kPlayerThrow = 2050;
constexpr int16_t kMeasuringHurt = 2580;
constexpr int16_t kSpared = 2597;  // the player's motion during which nobody attacks
constexpr int16_t kBackingOff = 2598;

// Voices.
constexpr uint8_t kVoiceSuspicious = 7;
constexpr uint8_t kVoiceRecognised = 8;
constexpr uint8_t kVoiceLost = 9;

using input::kSquare;
constexpr uint16_t kItemButton = input::kTriangle;
using input::kDirections;
constexpr uint8_t kItemTwo = 2;
constexpr uint8_t kShuriken = 4;

constexpr int16_t kAimCameraMode = 20;
constexpr int32_t kSuspiciousDistance = -32768;
constexpr int32_t kAllySearchRange = 10000;
constexpr int16_t kIdleReach = 1000;
constexpr int16_t kAlertReach = 1500;
constexpr int16_t kHurtTurn = 200;

// Alarm strengths of `Alert::raise`.
constexpr uint8_t kPartAlarm = 1;
constexpr uint8_t kFullAlarm = 2;

// One draw; whether the new seed has bit 16.
bool bit16(random::Random& random) {
    random.next();
    return (random.seed & 0x10000) != 0;
}

bool hurt_backing_off(int16_t motion) { return (motion >= 2560 && motion <= 2563) || motion == kBackingOff; }

uint8_t kind_group(int16_t kind) { return uint8_t(kind) >> 4 & 0xF; }

// Back to no running state; the memory is kept unless `forget`.
void restart(ai::behavior::Behavior& behavior, bool forget) {
    behavior.active = ai::behavior::active::None{};
    behavior.patrol.turning = 0;
    behavior.recovering_confusion = false;
    if (forget) behavior.memory = {};
}

// The awareness `to`, the marker with `marker`.
void become(uint32_t& status, uint32_t to, bool marker = false) {
    status = (status & ~kAwarenessAndMarker) | to | (marker ? kMarker : 0);
}

// Turned half a turn, kept in -2047..2048.
int16_t half_turn(int16_t yaw) {
    const int16_t t = w::to_i16(int32_t(yaw) + 2048);
    if (t < -2047) return w::to_i16(int32_t(yaw) + 6144);
    if (t < 2049) return w::to_i16(int32_t(yaw) + 2048);
    return w::to_i16(int32_t(yaw) - 2048);
}

// Releasing: the pad takes nothing this frame.
uint16_t release(actor::Actor& actor) {
    actor.pad.update(0);
    return 0;
}

// The steering inputs from the actor, its status `flags` and its
// surroundings.
ai::combat::Steering steering_of(const ai::runtime::Agent& agent, uint32_t flags) {
    const actor::Actor& actor = agent.actor;
    return ai::combat::Steering{.yaw = uint16_t(actor.rotation.y),
                                .turn_speed = actor.turn,
                                .preset = agent.sight.angle,
                                .aware = (flags & kAwareness) != 0,
                                .blocked = (flags & kBlocked) != 0,
                                .left_floor = agent.surroundings.left.height.has_value(),
                                .right_floor = agent.surroundings.right.height.has_value()};
}

// The steering inputs of the context from the actor and its surroundings.
void steering_inputs(ai::combat::Context& context, const ai::runtime::Agent& agent) {
    context.ahead = agent.surroundings.ahead;
    context.steering = steering_of(agent, context.flags);
    context.forced = agent.behavior.forced.has_value();
}

// Everything one call works on, borrowed from the World.
struct Frame {
    World& world;
    const assets::Assets& assets;
    size_t index;
    ai::runtime::Agent& agent;
    actor::Actor& actor;
    ai::behavior::Behavior& behavior;
    ai::entry::Global& global;
    ai::status::Alert& alert;
    ai::runtime::Others& others;
    ai::runtime::Facts& facts;
    ai::combat::Context& context;
    ai::runtime::Reactions& reactions;
    const ai::behavior::EventSink& events;
    bool player_turn;
    bool ignored;
    bool ally;
    // Borrowed too: a copy, read back whole after its parts were written,
    // stalls every actor's frame.
    const std::optional<Vector3<int32_t>>& corpse_at;

    const actor::Actor* target() const {
        const std::optional<size_t> t = actor.target;
        if (!t || *t >= world.agents.size()) return nullptr;
        return *t == index ? &actor : &world.agents[*t].actor;
    }
    bool targets_player() const { return actor.target == world.player_id; }
    const actor::Actor& player() const { return world.agents[world.player_id].actor; }

    // The successful end of every path: `facing` back to the system, the
    // attack contacts synchronised.
    uint16_t done(uint16_t buttons) {
        world.ai.facing = context.facing;
        world.sync_attack_contacts(index);
        return buttons;
    }
};

// Step 12: dead, dying or hurt.
Result<uint16_t> wounded(Frame& f) {
    actor::Actor& actor = f.actor;
    f.behavior.forced.reset();
    if (f.player_turn) return f.done(release(actor));
    World& world = f.world;
    if (actor.health <= 0) {
        if (f.ignored) return f.done(release(actor));
        const ai::corpses::Actors actors{f.others, actor, f.index};
        ai::corpses::Context search{.collision = world.stage_collision,
                                    .cursor = world.cursor,
                                    .math = f.assets.resources.math,
                                    .skip = world.player_id,
                                    .difficulty = world.difficulty,
                                    .range = ai::sight::scale_range(world.ai.ranges.standing.notice,
                                                                    world.ai.sight_percent),
                                    .model = f.corpse_at};
        const std::optional<size_t> seen =
            MORVEK_TRY(world.ai.corpses.observe(f.index, world.agents.size(), actors, search));
        if (seen) {
            MORVEK_TRY(f.alert.raise(kFullAlarm, world.difficulty, f.assets.combat_rules.alert_raise));
            ai::runtime::Agent* observer = MORVEK_TRY(f.others.get_mut(*seen));
            become(observer->actor.flags, kSuspicious, true);
            actor.flags |= kMarker;
            f.events.voice(observer->actor, kVoiceSuspicious);
            observer->behavior.remember(f.corpse_at.value_or(actor.position));
            restart(observer->behavior, false);
        }
        return f.done(release(actor));
    }

    // Hurt: the radar keeps measuring while the guard still reacts.
    ai::perception::Global& perception = f.global.perception;
    if (perception.nearest_distance > 0) {
        const bool reacting =
            ((actor.flags & kStillReacting) != 0 && actor.motion.loops < 0) || actor.motion.action == kMeasuringHurt;
        if (reacting) {
            const int32_t d = ai::entry::player_distance(f.reactions, f.facts);
            perception.nearest_distance = std::min(perception.nearest_distance, d);
            f.global.radar = ai::entry::radar(perception.nearest_distance);
        } else {
            perception.nearest_distance = kSuspiciousDistance;
            f.global.radar = ai::status::ki::Searching{};
        }
    }
    const bool confused = (actor.flags & kConfused) != 0;
    if (confused) {
        f.behavior.active = ai::behavior::active::None{};
        f.behavior.patrol.turning = 0;
        f.behavior.recovering_confusion = true;
    }
    if (actor.state == actor::State::Hurt && !confused && hurt_backing_off(actor.motion.action)) {
        MORVEK_TRY(f.reactions.sight(f.context));
        const int16_t a = f.agent.sight.angle;
        const uint16_t buttons = a > kHurtTurn    ? ai::steering::kDown | ai::steering::kRight
                                 : a < -kHurtTurn ? ai::steering::kDown | ai::steering::kLeft
                                                  : ai::steering::kDown;
        if (f.alert.remaining >= 2 && f.alert.position) f.alert.position = actor.position;
        actor.pad.update(buttons);
        return f.done(buttons);
    }
    return f.done(release(actor));
}

// Step 14: simple NPCs and the player.
Result<uint16_t> simple(Frame& f) {
    World& world = f.world;
    if (f.player_turn && f.alert.remaining != 0) {
        f.alert.remaining = w::to_i16(int32_t(f.alert.remaining) - 1);
        if (f.alert.remaining < 0) {
            f.alert.remaining = 0;
            f.alert.position.reset();
        }
    }
    if (f.behavior.has_suspicious_program) return f.done(ai::entry::finish(f.reactions, f.global, 0));
    MORVEK_TRY(world.samples.sample(f.agent.surroundings, f.index, f.actor, world.tick, kIdleReach,
                                    world.stage_collision, world.cursor, f.assets.resources.math));
    const uint16_t buttons = MORVEK_TRY(f.reactions.idle(f.context, f.global));
    if (f.player_turn) f.global.player_held = buttons;
    return f.done(ai::entry::finish(f.reactions, f.global, buttons));
}

// Step 15: the full decision of a four-slot guard.
Result<uint16_t> full(Frame& f) {
    World& world = f.world;
    actor::Actor& actor = f.actor;
    ai::behavior::Behavior& behavior = f.behavior;
    ai::combat::Context& context = f.context;
    ai::perception::Global& perception = f.global.perception;
    ai::status::Alert& alert = f.alert;
    random::Random& random = world.random;
    const actor::Resources& resources = f.assets.resources;
    const int32_t nearest_before = perception.nearest_distance;

    if ((context.flags & kConfused) != 0) {
        if (!f.player_turn && perception.nearest_distance > 0) {
            perception.nearest_distance = kSuspiciousDistance;
            f.global.radar = ai::status::ki::Searching{};
            if (!f.ally) MORVEK_TRY(alert.raise(kPartAlarm, world.difficulty, f.assets.combat_rules.alert_raise));
        }
        const ai::behavior::Decision staggering = MORVEK_TRY(behavior.confusion(context));
        return f.done(ai::entry::complete(f.reactions, staggering.buttons));
    }
    if ((context.flags & kUsesItemTwo) != 0 && actor.inventory.counts[kItemTwo] != 0 &&
        actor.health < (actor.max_health >> 1)) {
        actor.inventory.selected = inventory::Item{kItemTwo};
        return f.done(ai::entry::complete(f.reactions, kItemButton));
    }
    MORVEK_TRY(f.reactions.sight(context));
    const int32_t threat =
        f.targets_player() ? f.agent.sight.distance : ai::entry::player_distance(f.reactions, f.facts);
    const bool recognised = world.ai.visibility == Visibility::Recognized && f.targets_player();
    MORVEK_TRY(world.samples.sample(f.agent.surroundings, f.index, actor, world.tick, kAlertReach,
                                    world.stage_collision, world.cursor, resources.math));
    steering_inputs(context, f.agent);
    const int32_t reach = ai::sight::scale_range(world.ai.ranges.standing.notice, f.facts.sight_percent);
    const ai::Program idle_program = behavior.programs.idle;
    if (f.ignored && !f.player_turn && (!actor.target || f.targets_player()) &&
        idle_program != ai::Program::PlayerOne && idle_program != ai::Program::PlayerTwo) {
        const uint16_t buttons = MORVEK_TRY(f.reactions.unnoticed(context, f.global, threat));
        return f.done(ai::entry::finish(f.reactions, f.global, buttons));
    }
    Visibility& visibility = world.ai.visibility;
    if (!f.ally) {
        const uint16_t script = world.script;
        if (script > 2 || (script == 2 && (actor.kind & 0xE0) != 0xE0)) {
            visibility = Visibility::Hidden;
        } else if (alert.remaining == 1) {
            visibility = Visibility::Unnoticed;
        } else if (alert.remaining >= 2) {
            if ((context.flags & kAwareness) == kIdle)
                visibility = Visibility::Suspicious;
            else if (visibility == Visibility::Suspicious)
                visibility = Visibility::Recognized;
        }
    }
    if (visibility != Visibility::Unchanged) behavior.remembered_visibility = visibility;
    const bool quiet_group = world.area == 0 && kind_group(actor.kind) == 6;
    uint32_t& status = context.flags;
    const uint32_t awareness = quiet_group ? kIdle : status & kAwareness;
    std::optional<bool> recognition;  // what `recognize` answered in the idle or suspicious branch
    ai::behavior::Decision decision;
    const auto to_combat = [&] {
        become(status, kCombat);
        restart(behavior, true);
    };
    switch (awareness) {
        case kIdle: {
            if (!f.ally) perception.nearest_distance = std::min(perception.nearest_distance, threat);
            decision = MORVEK_TRY(behavior.idle(context, alert, f.facts));
            if (quiet_group) break;
            if (visibility == Visibility::Recognized || ((status & kStraightToCombat) != 0 && !f.ally)) {
                if (actor.motion.action != kAsleep) {
                    const bool started = MORVEK_TRY(f.events.action(actor, kRecogniseMotion));
                    if (!started) f.events.voice(actor, kVoiceRecognised);
                }
                to_combat();
                recognition = MORVEK_TRY(ai::perception::recognize(context, f.facts, alert, f.reactions, false));
            } else if (visibility == Visibility::Suspicious) {
                const bool drawing = alert.remaining != 0 && (status & kWeaponOut) == 0;
                MORVEK_TRY(f.events.action(actor, drawing ? kDrawWeapon : kSuspectMotion));
                become(status, kSuspicious);
                restart(behavior, drawing);
                if (bit16(random)) f.events.voice(actor, kVoiceSuspicious);
            } else if ((status & kWeaponOut) != 0) {
                MORVEK_TRY(f.events.action(actor, kSheathe));
            }
            break;
        }
        case kSuspicious: {
            uint8_t level;
            if (alert.remaining == 0 && (status & kMarker) == 0) {
                level = 1;
                if (!f.ally && perception.nearest_distance > 0 && threat < reach)
                    perception.nearest_distance = w::neg32(threat);
            } else {
                level = (status & kMarker) != 0 ? 5 : 4;
                if (!f.ally && perception.nearest_distance > 0) perception.nearest_distance = kSuspiciousDistance;
            }
            decision = MORVEK_TRY(ai::behavior::Reactions::decide(behavior, f.facts, level, context, alert));
            const bool seen = visibility == Visibility::Recognized;
            const bool doubted = visibility == Visibility::Suspicious && (status & kSuspicionFights) != 0;
            if (seen || doubted) {
                if ((status & kWeaponOut) == 0) MORVEK_TRY(actor.change_motion(int16_t(kDrawWeapon), 2, resources));
                to_combat();
                recognition = MORVEK_TRY(ai::perception::recognize(context, f.facts, alert, f.reactions, true));
            } else if (alert.remaining <= 1 &&
                       (visibility == Visibility::Hidden || visibility == Visibility::Unnoticed)) {
                if ((status & kWeaponOut) != 0) MORVEK_TRY(f.events.action(actor, kSheathe));
                become(status, kIdle);
                restart(behavior, false);
            }
            break;
        }
        case kCombat: {
            if (!f.ally) {
                if (f.targets_player())
                    perception.nearest_distance = 0;
                else if (perception.nearest_distance > 0)
                    perception.nearest_distance = kSuspiciousDistance;
            }
            if ((status & kWeaponOut) == 0) MORVEK_TRY(actor.change_motion(int16_t(kDrawWeapon), 2, resources));
            if (behavior.recovering_confusion) restart(behavior, false);
            decision = MORVEK_TRY(ai::behavior::Reactions::decide(behavior, f.facts, 2, context, alert));
            MORVEK_TRY(ai::perception::raise(context, alert));
            if ((decision.buttons & kSquare) != 0) {
                status |= kMarker;
                const actor::Actor* target = f.target();
                const bool dead_target =
                    !f.targets_player() && target && target->state == actor::State::Dead;
                if (f.player().motion.action == kSpared || dead_target) decision.buttons &= kDirections;
            }
            if (visibility == Visibility::Hidden) {
                become(status, kSearching, true);
                const ai::combat::Target last = MORVEK_TRY(context.target());
                behavior.remember(last.position);
                restart(behavior, false);
                if (bit16(random) && world.script == 0) f.events.voice(actor, kVoiceLost);
            }
            if (!decision.forced && !behavior.forced)
                MORVEK_TRY(ai::perception::avoid(context, f.agent.surroundings, decision));
            break;
        }
        default: {
            if (!f.ally && perception.nearest_distance > 0) perception.nearest_distance = kSuspiciousDistance;
            const bool standing = actor.state == actor::State::Normal || actor.state == actor::State::Ready;
            if (behavior.profile.recruitment == morvek_core::ai::Recruitment::Requested && standing)
                decision = MORVEK_TRY(ai::alert::flee(context));
            else
                decision = MORVEK_TRY(behavior.decide(behavior.programs.searching, context, alert, f.facts));
            if (visibility == Visibility::Recognized || (status & kStraightToCombat) != 0) {
                if (!f.ally) MORVEK_TRY(ai::perception::raise(context, alert));
                to_combat();
                if (bit16(random) && world.script == 0) f.events.voice(actor, kVoiceRecognised);
            }
            break;
        }
    }
    behavior.accept(context, decision);
    if (world.ai.damage_escalation.active() && recognised && visibility == Visibility::Recognized &&
        !f.player_turn && world.script == 0 && actor.health > 0 && !quiet_group && actor.encounters.ready)
        actor.encounters.count();
    const ai::navigation::Navigation navigation{.actor = actor,
                                                .surroundings = f.agent.surroundings,
                                                .target = f.target(),
                                                .facing = context.facing,
                                                .alarm = alert.remaining != 0,
                                                .player_alive = f.player().health > 0};
    const uint16_t buttons = navigation.finish(decision.buttons, behavior.forced, random);
    if (actor.state == actor::State::Dead && actor.health <= 0) perception.nearest_distance = nearest_before;
    f.global.radar = ai::entry::radar(perception.nearest_distance);
    actor.flags = status;
    actor.pad.update(buttons);
    if (recognition.value_or(false)) {
        world.ai.detections = uint8_t(world.ai.detections + 1);
        world.ai.last_spotter = f.index;
    }
    return f.done(buttons);
}

}  // namespace

Result<uint16_t> run(World& world, size_t index, uint32_t input, const assets::Assets& assets,
                     const ai::behavior::EventSink& events) {
    const actor::Resources& resources = assets.resources;
    ai::runtime::System& system = world.ai;
    ai::entry::Global& global = system.global;
    ai::status::Alert& alert = global.perception.alert;

    world.refresh_profile(index);
    // A restored instance may lack its nodes.
    std::optional<Vector3<int32_t>> corpse_at;
    if (system.strict_corpse_sight && index < world.agents.size() &&
        world.agents[index].actor.state == actor::State::Dead) {
        const std::vector<size_t>* joints = index < world.instances.size() ? &world.instances[index].rig.joints : nullptr;
        if (!joints || joints->empty() || joints->front() >= world.scene.models.size())
            return morvek_assets::fail("Missing Morvek 2 root joint");
        corpse_at = MORVEK_TRY(world.scene.world(joints->front())).translation;
    }
    std::optional<int16_t> dodge_yaw;
    const Vector3<int32_t>& aim = world.items.aim.direction;
    if (system.quick_shuriken_dodge && world.camera.mode == kAimCameraMode && aim != Vector3<int32_t>{})
        dodge_yaw = half_turn(MORVEK_TRY(resources.math.atan2(aim.x, aim.z)));
    const bool ignored = system.ignore_player && world.script == 0;
    if (ignored && index == world.player_id) {
        alert.position.reset();
        alert.remaining = 0;
    }
    if (world.player_id >= world.agents.size()) return morvek_assets::fail("Missing Morvek 2 player");
    const actor::Actor& player = world.agents[world.player_id].actor;
    const uint16_t player_sight = player.sight_percent(system.sight_percent);
    const bool throwing = system.quick_shuriken_dodge && player.health > 0 && player.motion.action == kPlayerThrow &&
                          player.inventory.active.number == kShuriken;
    const int16_t throw_yaw = dodge_yaw.value_or(player.rotation.y);
    if (index >= world.agents.size()) return morvek_assets::fail("Missing Morvek 2 AI actor");

    ai::runtime::Agent& agent = world.agents[index];
    actor::Actor& actor = agent.actor;
    if (!system.damage_escalation.active()) {
        actor.encounters.detections = 0;
        actor.encounters.ready = true;
    } else if ((actor.flags & kAwareness) == kIdle && alert.remaining == 0) {
        actor.encounters.ready = true;
    }
    const std::span<ai::runtime::Agent> agents(world.agents);
    ai::runtime::Others others(agents.first(index), agents.subspan(index + 1));
    const actor::Actor* target = nullptr;
    if (actor.target && *actor.target < world.agents.size())
        target = *actor.target == index ? &actor : &world.agents[*actor.target].actor;

    ai::runtime::Facts facts{.index = index,
                             .player = world.player_id,
                             .area = world.area,
                             .player_position = player.position,
                             .player_yaw = player.rotation.y,
                             .player_eye_height = player.dimensions[1],
                             .player_motion = player.motion.action,
                             .player_state = player.state,
                             .player_bit13 = (player.flags & kRaisedAim) != 0,
                             .player_health = player.health,
                             .tick = world.tick,
                             .slot = agent.slot,
                             .sight_range = agent.sight_range,
                             .sight_percent = player_sight,
                             .ignored = ignored,
                             .ranges = system.ranges,
                             .rotation_phase = global.rotation_phase,
                             .collision = world.stage_collision,
                             .cursor = world.cursor,
                             .events = events,
                             .input = input,
                             .script_state = world.script,
                             .throwing = throwing,
                             .dodge_yaw = throw_yaw};
    // Every member from its value, none zeroed first.
    ai::combat::Context context{.ahead = agent.surroundings.ahead,
                                .steering = steering_of(agent, actor.flags),
                                .forced = agent.behavior.forced.has_value(),
                                .actor = actor,
                                .sight = agent.sight,
                                .visibility = system.visibility,
                                .rules = assets.combat_rules,
                                .assets = resources,
                                .random = world.random,
                                .difficulty = world.difficulty,
                                .target_flags = target ? target->flags : 0,
                                .target_position = target ? target->position : Vector3<int32_t>{},
                                .target_motion = target ? uint16_t(target->motion.action) : uint16_t(0),
                                .target_state = target ? uint8_t(target->state.value()) : ai::combat::kNoTarget,
                                .flags = actor.flags,
                                .facing = system.facing,
                                .player_held = int16_t(global.player_held)};
    ai::runtime::Reactions reactions{.agent = agent,
                                     .others = others,
                                     .system = system,
                                     .facts = facts,
                                     .assets = resources,
                                     .colliders = world.collision,
                                     .sequence = world.sequence,
                                     .measures = &world.sight_measures};
    const bool ally = ai::status::allied(actor.kind);
    Frame f{world,  assets, index,  agent,     actor, agent.behavior, global, alert, others,
            facts,  context, reactions, events, index == world.player_id, ignored, ally, corpse_at};

    if (f.player_turn) {
        global.previous_radar = global.radar;
        global.radar = ai::status::ki::Clear{};
        global.perception.nearest_distance = ai::perception::kNobodyNear;
        global.rotation_phase = 0;
    } else if (world.area != 0 && ally) {
        if (actor.health == 0) return f.done(release(actor));
        if (((uint32_t(int32_t(agent.slot)) + world.tick) & 31) == 1) {
            const std::optional<size_t> found =
                control::find_target(world.agents.size(), others, actor, index, true, world.player_id,
                                     control::nearest_within(kAllySearchRange, true), resources.math);
            if (found) {
                if (*found != world.player_id && !ai::status::allied(world.agents[*found].actor.kind) &&
                    actor.target != found) {
                    restart(agent.behavior, true);
                    actor.target = found;
                }
            } else if (actor.target) {
                if ((actor.flags & kWeaponOut) != 0) MORVEK_TRY(actor.change_motion(int16_t(kSheathe), 2, resources));
                context.flags &= ~kAwarenessAndMarker;
                restart(agent.behavior, true);
                actor.target.reset();
            }
        }
    } else if (player.health <= 0) {
        if (actor.state != actor::State::Dead) {
            if (actor.health <= 0) return f.done(ai::entry::finish(reactions, global, 0));
            auto* victory = std::get_if<ai::behavior::active::Victory>(&agent.behavior.active);
            if (!victory) {
                agent.behavior.active = ai::behavior::active::Victory{};
                victory = &std::get<ai::behavior::active::Victory>(agent.behavior.active);
            }
            MORVEK_TRY(ai::status::victory::update(victory->value, actor, world.random, resources));
            return f.done(ai::entry::finish(reactions, global, 0));
        }
    }

    const bool hurt = actor.state == actor::State::Hurt && actor.health >= 0;
    if (actor.state == actor::State::Dead || actor.health == 0 || hurt) return wounded(f);
    if (actor.health < 0) {
        if ((actor.flags & kFourSlots) == 0) return f.done(release(actor));
        const ai::behavior::Decision idle = MORVEK_TRY(agent.behavior.idle(context, alert, facts));
        actor.pad.update(idle.buttons);
        return f.done(idle.buttons);
    }
    if ((actor.flags & kFourSlots) == 0) return simple(f);
    return full(f);
}

}  // namespace morvek_core::morvek2::world::decide
