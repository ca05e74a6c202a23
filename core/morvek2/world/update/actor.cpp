/*
 * Carries one actor through the physics and contact part of its frame, and picks its water motion
 * and death event. move_actor runs first: it probes the terrain, moves the actor, probes again
 * where needed, and leaves the floor, height and material in the actor's terrain for the trigger,
 * floor and slope steps that follow. touch_contacts then lets solid objects override that floor,
 * and other actors push or stumble this one. The steps talk through the actor's flags and the
 * shared world cursor and water state, so their order matters. Y grows downward throughout:
 * gravity adds to it and a body's top is its position less its height.
 */
#include "core/morvek2/world/update/actor.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/physics/terrain.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::world::update {

namespace {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

// Motions the frame names.
constexpr int16_t kFallMotion = 1794;
constexpr int16_t kNoProbeMotion = 1542;
constexpr int16_t kCrouchedLandingMotion = 2052;
constexpr int16_t kBackAwayMotion = 2593;
constexpr int16_t kTurnAwayMotion = 2594;
constexpr int16_t kNoPushMotion = 2825;
constexpr int16_t kStumbledMotion = -1;  // 0xFFFF: no motion until the stumble starts one

// Falling death: the floor this far below, falling this fast.
constexpr int32_t kFallDeathLow = 25000;
// The band is 1000 wide because a falling body crosses it in steps. Gravity brings a fall from
// rest to 400 a frame, so over one floor a height of 26100 becomes 25700 and is caught; a band
// narrower than one step could be jumped over.
constexpr int32_t kFallDeathHigh = 25999;
constexpr int16_t kFallDeathSpeed = 380;
// A pit kills a living actor less than this above its floor.
constexpr int32_t kPitDepth = 20000;
// Stands in as the previous y of an actor that dies where no floor was found.
constexpr int32_t kNoFloor = std::numeric_limits<int32_t>::min();

// Falling: the pull per frame and the speed it stops adding at.
constexpr int16_t kGravity = 20;
// Tested before the pull is added, so the final speed can exceed it: 380 becomes 400 and stays
// there, and 399 would become 419.
constexpr int16_t kTerminalSpeed = 399;
// A rising actor under a ceiling drops at this speed.
constexpr int16_t kCeilingDrop = 20;

// Water: where a kind-2 surface turns wading or swimming.
constexpr int32_t kWadeDepth = 500;
constexpr uint32_t kSwimDepth = 1000;
constexpr int32_t kWaterSample = 10;

// Slopes: the pushes with and without a floor, and the probe height of the
// floorless sample.
constexpr int32_t kSlopePush = 256;
constexpr int32_t kFloorlessPush = 64;
constexpr int16_t kFloorlessProbe = 200;
// The player on its floor is not turned by a conveyor this far off.
constexpr int16_t kConveyorIgnore = 1800;

// Trigger words and kinds.
constexpr uint16_t kRunning = 0x8000;
constexpr int16_t kNoTrigger = -1;
constexpr int16_t kPitTrigger = 19;
constexpr uint16_t kCameraDead = 19;
constexpr uint8_t kSpearSound = 63;
constexpr uint8_t kArrowSound = 61;
constexpr uint16_t kNamelessTrigger = 0x400;
constexpr int32_t kTriggerShift = -200;

// Collision slot flags the contacts read.
constexpr uint16_t kAttackSlot = 0x4000;
constexpr uint16_t kActorSlot = 0x2000;
constexpr uint16_t kSingleHit = 0x1000;
constexpr uint16_t kNotSolid = 0x0200;
constexpr int32_t kStandOffset = 200;
constexpr int16_t kStumbleSpeed = 100;
constexpr int16_t kStumbleCost = 5;
constexpr uint8_t kStumbleVoiceHigh = 14;
constexpr uint8_t kStumbleVoiceLow = 13;
constexpr uint32_t kStumbleVoiceBit = 0x10000;
constexpr int16_t kStumbleFacing = 1024;
constexpr int16_t kHalfTurn = 2048;

// Kind groups whose death is a cry or the death music rather than a kill.
bool uncounted_group(int16_t kind) {
    // The group is bits 4 to 7 of the kind, so higher bits do not matter. Kind 117 is 0x75, which
    // gives group 7.
    const int group = (kind >> 4) & 0xF;
    return group == 1 || group == 6 || group == 7;
}

bool walking_state(const actor::Actor& a) {
    const auto s = a.state.value();
    return s == actor::State::Normal || s == actor::State::Ready || s == actor::State::Crouched ||
           s == actor::State::Jumping;
}

bool halved_state(const actor::Actor& a) {
    const auto s = a.state.value();
    return s == actor::State::Crouched || s == actor::State::Jumping;
}

// Health 0 unless invulnerable; the previous position on the floor.
void die(actor::Actor& a) {
    // previous is rewritten even for an invulnerable actor. As its x and z now equal the position,
    // a slope later in the frame that sends the actor back to previous leaves it in place on that
    // axis.
    if (!a.invulnerable) a.health = 0;
    a.previous = {a.position.x, a.terrain.floor.value_or(kNoFloor), a.position.z};
}

Vector3<int32_t> probe_point(const actor::Actor& a) {
    // The probe starts at the top of the body, so terrain.height is the distance from there down
    // to the floor. A standing actor has a height equal to dimensions[1]; more means its feet are
    // above the floor, less means they are sunk into it.
    return {a.position.x, w::sub32(a.position.y, a.dimensions[1]), a.position.z};
}

Status probe(World& world, actor::Actor& a, const assets::Assets& assets, bool flag) {
    return a.terrain.sample(world.stage_collision, world.cursor, assets.collision_rules, probe_point(a),
                            a.dimensions[0], flag, false);
}

// The slope code under `point` from a sample of its own.
Result<uint16_t> slope_code(World& world, const assets::Assets& assets, const Vector3<int32_t>& point,
                            int16_t distance) {
    // A separate probe result keeps the actor's own terrain answers intact for the rest of the
    // slope step. The world cursor is still the shared one.
    terrain::probe::Probe sample;
    physics::Terrain t{world.stage_collision, assets.collision_rules, world.cursor, sample, world.terrain_options};
    MORVEK_TRY(t.sample(point, distance));
    return uint16_t(sample.material & kSlopeCodeMask);
}

int sign(int32_t v) { return (v > 0) - (v < 0); }

// A slope code's (x, z) push: the collision rules' pair; a code past the
// sixteen pairs pushes nothing.
const std::array<int16_t, 2>* slope_push(const assets::Assets& assets, uint16_t code) {
    const auto& pairs = assets.collision_rules.pairs;
    return code < pairs.size() ? &pairs[code] : nullptr;
}

// One axis of a floor slope's push: where the actor stands still on the
// axis it is pushed; where the push opposes its own move it goes back.
int32_t pushed(int32_t position, int32_t previous, int16_t velocity, int16_t push) {
    // With a push of 3, an actor at rest on this axis moves 768. With a push of -1 and a velocity
    // of 50 it returns to its previous coordinate, and with a push of 2 and the same velocity it
    // keeps the move it made.
    if (velocity == 0) return w::add32(position, kSlopePush * int32_t(push));
    if (push != 0 && sign(push) != sign(velocity)) return previous;
    return position;
}

Result<environment::Object*> trigger_object(World& world, const environment::Trigger& t) {
    if (t.target >= world.environment.objects.size()) return fail("Missing Morvek 2 trigger object");
    return &world.environment.objects[t.target];
}

// An object takes part while its collider is live.
bool object_active(const World& world, const environment::Object& object) {
    return world.collision.get(object.model) != nullptr;
}

bool stands_on_trigger(const actor::Actor& a) {
    if (!a.terrain.floor) return false;
    const int32_t floor = *a.terrain.floor;
    if (a.position.y == floor) return true;
    // Materials from 0x4000 up also accept an actor sunk below the floor by up to the probed
    // height: with a floor of 1000 and a height of 600, y may be 1000 to 1600. Other materials
    // need the feet exactly on the floor.
    return a.terrain.material >= 0x4000 && a.position.y >= floor && a.position.y <= w::add32(floor, a.terrain.height);
}

Status run_trigger(World& world, size_t slot, const assets::Assets& assets, environment::Events& stage,
                   std::optional<Fall>& fall) {
    actor::Actor& a = world.agents[slot].actor;
    const uint16_t index = a.terrain.material & 0xFF;
    if (world.hidden_scene || index >= world.environment.triggers.size()) return {};
    environment::Trigger& t = world.environment.triggers[index];
    if (t.kind == kNoTrigger) return {};
    const bool controlled = slot == world.controls.camera_actor;
    // Pits come before the general test below because they must also act on a dead actor and on
    // one still falling. The death check precedes the kill, so the frame that kills does not set
    // the latch or the camera; a later frame over the pit does, once health is 0.
    if (t.kind == kPitTrigger) {
        if (controlled && a.health <= 0) {
            world.environment.latch = 1;
            world.camera.mode = kCameraDead;
        }
        if (a.health > 0 && a.terrain.height < kPitDepth) {
            die(a);
            fall = Fall::Pit;
        }
        return {};
    }
    // The remaining kinds need a living actor that is controlled or on screen and stands on the
    // trigger. kOnScreen is bit 20, outside kFrameFlags, so it survives the clearing at the start
    // of the move.
    if (a.health <= 0 || !(controlled || (a.flags & kOnScreen)) || !stands_on_trigger(a)) return {};
    const bool running = (t.clock & kRunning) != 0;
    const math::Math& math = assets.resources.math;
    switch (t.kind) {
        case 0:
        case 1:
        case 2:
        case 3: {
            if (running) return {};
            const environment::Object* object = MORVEK_TRY(trigger_object(world, t));
            // The top bit of the clock marks the trigger as started. While it stays set, the check
            // above returns early, so standing on the trigger does not start it again.
            if (object_active(world, *object)) t.clock = kRunning;
            return {};
        }
        case 9: {
            if (running) return {};
            const environment::Object* object = MORVEK_TRY(trigger_object(world, t));
            if (!object_active(world, *object)) return {};
            t.clock = kRunning;
            // The lookup must use the trigger's original position, because that position is
            // overwritten at the end of this case. It also moves the shared cursor, which then
            // names the surface to rewrite.
            MORVEK_TRY(terrain::level(world.stage_collision, world.cursor, t.position, terrain::Lookup::Fresh));
            if (world.cursor.current) {
                const terrain::Surface at = *world.cursor.current;
                world.samples.clear();
                auto& cells = world.stage_collision.cells.edit();
                // The new code is a trigger floor whose number is one past the last trigger: with
                // 12 triggers it is 0x40C. run_trigger finds index 12 out of range and does
                // nothing, so this surface stops triggering while remaining a trigger floor.
                if (at.cell < cells.size() && at.index < cells[at.cell].surfaces.size())
                    cells[at.cell].surfaces[at.index].attributes =
                        uint16_t(kNamelessTrigger + (world.environment.triggers.size() & 0xFF));
            }
            const auto [u, v] = math.pair(object->angle);
            // The position is replaced, not moved. The shift rounds down: a u of 4096 gives -200,
            // 4095 gives 0, and -1 gives 200.
            t.position.x = w::mul32(kTriggerShift, u >> 12);
            t.position.z = w::mul32(kTriggerShift, v >> 12);
            return {};
        }
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: {
            if (running) return {};
            t.clock = kRunning;
            const Vector3<int32_t> p = t.position;
            const auto [u, v] = math.pair(w::mul16(t.angle, 16));
            environment::event::Shoot shot;
            shot.position = p;
            if (t.kind <= 11) {
                MORVEK_TRY(stage.emit(environment::event::Sound{p, kSpearSound}));
                shot.kind = environment::Shot::Spear;
                // For a u of 4096 the steps are -32, -32000 and -1000, so the spear flies against
                // the pair's direction. Smoke below keeps the direction and is far slower: the
                // same u gives 32, 160 and 10.
                shot.velocity = {(((-u) >> 7) * 1000) >> 5, 0, (((-v) >> 7) * 1000) >> 5};
            } else if (t.kind <= 13) {
                MORVEK_TRY(stage.emit(environment::event::Sound{p, kArrowSound}));
                shot.kind = environment::Shot::Arrow;
                // An arrow's velocity is the whole offset from the trap to the middle of the
                // actor's body, so it grows with the distance.
                shot.velocity = {w::sub32(a.position.x, p.x),
                                 w::sub32(w::sub32(a.position.y, a.dimensions[1] >> 1), p.y),
                                 w::sub32(a.position.z, p.z)};
            } else {
                shot.kind = environment::Shot::Smoke;
                shot.velocity = {((u >> 7) * 5) >> 4, 0, ((v >> 7) * 5) >> 4};
            }
            return stage.emit(shot);
        }
        case 6:
        case 7: {
            // The first actor to qualify starts the trigger and becomes the object's actor. Once
            // it runs, only the controlled actor can take that place. The bit is added rather than
            // assigned, so the rest of the clock is kept.
            if (!running) {
                t.clock |= kRunning;
            } else if (!controlled) {
                return {};
            }
            environment::Object* object = MORVEK_TRY(trigger_object(world, t));
            object->actor = slot;
            return {};
        }
        default: return {};
    }
}

Status floor_kind_step(World& world, actor::Actor& a) {
    // The water state belongs to the world and is reused for each actor. Without this reset an
    // actor on dry ground would inherit the depth left by the one before it.
    world.water.depth.reset();
    const int16_t height = a.dimensions[1];
    const uint16_t kind = floor_kind(a.terrain.material);
    if (kind == kCeilingFloor) {
        a.flags |= kUnderCeiling;
        // The ceiling is read through the cursor's previous surface, so nothing may move the
        // cursor between the actor's last probe and this line. Its y is stored in tenths: a y of
        // -50 and a height of 1400 put the actor at -500 + 700 = 200.
        const terrain::Node* ceiling =
            world.cursor.previous ? terrain::surface(world.stage_collision, *world.cursor.previous) : nullptr;
        if (!ceiling || floor_kind(ceiling->attributes) != kCeilingFloor)
            return fail("Missing Morvek 2 ceiling surface");
        a.position.y = w::add32(int32_t(ceiling->y) * 10, height / 2);
        if (a.velocity.y < 0) a.velocity.y = kCeilingDrop;
        return {};
    }
    if ((kind == kShallowWaterFloor || kind == kDeepWaterFloor) && a.terrain.floor) {
        const int32_t bed = *a.terrain.floor;
        world.water.bottom = bed;
        if (kind == kDeepWaterFloor) {
            world.water.depth = physics::Depth::Submerged;
            world.water.surface = bed;
            a.flags |= kInWater;
            // Keeps the feet at least one body height above the floor. With a floor of 5000 and a
            // height of 1400, y cannot pass 3600. The return skips gravity, which would pull the
            // actor down again.
            if (w::sub32(bed, a.position.y) <= height) {
                a.position.y = w::sub32(bed, height);
                a.velocity.y = 0;
            }
            return {};
        }
        // Acts only once the feet have reached the probed floor; an actor still above it falls on
        // as over dry ground. The lookup starts 10 below that floor so that it can find the level
        // beneath it.
        if (height >= a.terrain.height) {
            const auto found = MORVEK_TRY(terrain::level(world.stage_collision, world.cursor,
                                                         {a.position.x, w::add32(bed, kWaterSample), a.position.z},
                                                         terrain::Lookup::Cached));
            const int32_t level = found.value_or(bed);
            world.water.surface = level;
            // A difference of 300 is shallow, 700 is wading and 1200 is swimming. When no level is
            // found the difference is 0, which counts as shallow. Up to 1000 the actor is put on
            // the lower level, with the height recomputed to match; a swimmer keeps the floor it
            // had, so the ground step below treats the two differently.
            const int16_t d = w::to_i16(w::sub32(level, bed));
            if (d > kWadeDepth && uint16_t(d) > kSwimDepth) {
                world.water.depth = physics::Depth::Swimming;
            } else {
                world.water.depth = d > kWadeDepth ? physics::Depth::Wading : physics::Depth::Shallow;
                a.terrain.floor = level;
                a.terrain.height = w::sub32(w::add32(level, height), a.position.y);
            }
            a.flags |= kInWater;
        }
    }
    // The ground.
    if (!(a.flags & kNoFall) && a.terrain.height > height) {
        // In water the actor still gets the pull but not the flag, so control_precedence goes on
        // to its water branch instead of its falling one.
        if (!(a.flags & kInWater)) a.flags |= kAirborne;
        if (a.velocity.y <= kTerminalSpeed) a.velocity.y = w::add16(a.velocity.y, kGravity);
    } else if (a.velocity.y > 0) {
        // The speed is zeroed here, which is why move_actor saved it in fall_speed beforehand. A
        // kNoFall actor with downward speed also ends up here, whatever its height.
        a.flags |= kLanded;
        if (a.terrain.floor) a.position.y = *a.terrain.floor;
        a.velocity.y = 0;
    } else if (a.velocity.y == 0 && a.terrain.height < height && a.terrain.floor) {
        // Lifts a resting actor that has sunk into the floor. A rising one is left alone, so a
        // jump is not pulled back on its first frame.
        a.position.y = *a.terrain.floor;
    }
    return {};
}

Status slope_step(World& world, size_t slot, const assets::Assets& assets) {
    actor::Actor& a = world.agents[slot].actor;
    const uint16_t code = a.terrain.material;
    if (floor_kind(code) == kTriggerFloor) return {};
    const morvek_assets::morvek2::level::Level& stage = assets.level;
    if (code & kSlideBit) {
        a.flags |= kSliding;
        if (a.terrain.floor && a.terrain.height < a.dimensions[1]) a.position.y = *a.terrain.floor;
    }
    const uint16_t own = code & kSlopeCodeMask;
    if (own == 0) return {};
    a.flags |= kOnSlope;
    if (a.terrain.floor) {
        const Vector3<int32_t> previous{a.previous.x, a.position.y, a.previous.z};
        // Both points are copied before the loop, so the first push does not shift the second
        // sample. An actor at rest on a slope with a push of 1 is therefore moved twice, 512 in
        // all.
        for (const Vector3<int32_t>& at : {a.position, previous}) {
            const uint16_t sampled = MORVEK_TRY(slope_code(world, assets, at, a.dimensions[0]));
            const std::array<int16_t, 2>* push = slope_push(assets, sampled);
            if (!push) continue;
            a.position.x = pushed(a.position.x, a.previous.x, a.velocity.x, (*push)[0]);
            a.position.z = pushed(a.position.z, a.previous.z, a.velocity.z, (*push)[1]);
        }
        const std::optional<morvek_assets::morvek2::level::Conveyor> belt = stage.conveyor(own);
        if (belt && belt->kind == morvek_assets::morvek2::level::kConveyorKind && walking_state(a)) {
            // The turn toward the belt's direction, in -2048..2047.
            const int32_t ahead = int32_t(belt->direction) - int32_t(a.rotation.y) + 2048;
            // The second modulo is needed because a C++ remainder keeps the sign. With the belt at
            // 100 and the actor at 4000, ahead is -1852, which wraps to 2244 and gives a turn of
            // 196, the short way across zero.
            const int16_t turn = w::to_i16((ahead % 4096 + 4096) % 4096 - 2048);
            // Only the player, with its feet exactly on the floor, can resist the belt, by facing
            // within 248 units of straight against it. Other actors are turned from any angle.
            const bool facing_away = slot == world.player_id && a.position.y == *a.terrain.floor &&
                                     std::abs(int32_t(turn)) >= kConveyorIgnore;
            if (!facing_away) {
                // Crouched and jumping actors turn at a quarter of their rate: with a rate of 128,
                // a needed turn of 196 takes 128 now, or 32 when crouched. The velocity is rebuilt
                // from the new angle first and halved afterwards.
                const int32_t speed = halved_state(a) ? a.turn / 4 : a.turn;
                const int32_t step = std::clamp<int32_t>(turn, -std::abs(speed), std::abs(speed));
                a.rotation.y = w::to_i16((int32_t(a.rotation.y) + step) & 0xFFF);
                MORVEK_TRY(a.update_velocity(2, assets.resources));
                if (halved_state(a)) {
                    a.velocity.x = w::to_i16(a.velocity.x / 2);
                    a.velocity.z = w::to_i16(a.velocity.z / 2);
                }
            }
        }
    } else {
        // With no floor under the present position, the previous one supplies the slope. The push
        // is smaller and ignores velocity: a push of 2 moves the actor 128.
        const uint16_t sampled = MORVEK_TRY(slope_code(world, assets, a.previous, kFloorlessProbe));
        if (const std::array<int16_t, 2>* push = slope_push(assets, sampled)) {
            a.position.x = w::add32(a.position.x, kFloorlessPush * int32_t((*push)[0]));
            a.position.z = w::add32(a.position.z, kFloorlessPush * int32_t((*push)[1]));
        }
    }
    // Reached only with a nonzero slope code. States outside the walking ones lose their
    // horizontal speed here, and below no actor keeps rising off a slope.
    if (!(a.flags & kUnderCeiling) && !walking_state(a)) {
        a.velocity.x = 0;
        a.velocity.z = 0;
    }
    if (a.velocity.y < 0) a.velocity.y = 0;
    return {};
}

}  // namespace

Result<Physics> move_actor(World& world, size_t slot, const assets::Assets& assets, environment::Events& stage) {
    Physics out;
    actor::Actor& a = world.agents[slot].actor;

    // The probe flag.
    const size_t area = world.area;
    // Computed before the first probe, so the material tested is the one left by an earlier frame.
    // Both probes of this frame share the result, and it is returned for the caller's terrain
    // options.
    out.probe_flag = a.health > 0 && slot != world.player_id && area != 0 && area != 9 && area != 16 &&
                     area != 18 && a.motion.action != kNoProbeMotion && floor_kind(a.terrain.material) == 0;

    // The first probe.
    MORVEK_TRY(probe(world, a, assets, out.probe_flag));
    // Taken before the move so that the second probe can be skipped for an actor whose probe point
    // did not change.
    const Vector3<int32_t> probed = probe_point(a);

    // The move.
    a.previous = a.position;
    a.position = {w::add32(a.position.x, a.velocity.x), w::add32(a.position.y, a.velocity.y),
                  w::add32(a.position.z, a.velocity.z)};
    a.rotation.y = w::to_i16(a.rotation.y & 0xFFF);
    a.hit.reset();
    a.fall_speed = a.velocity.y;
    // Must come before the second half of the frame, whose steps set these bits afresh; clearing
    // them later would lose this frame's landing, water and contact results.
    a.flags &= ~kFrameFlags;

    // An attacking actor stands where its root joint is.
    if (a.state.value() == actor::State::Attack)
        a.position = MORVEK_TRY(world.instances[slot].rig.root_position(a, world.scene));

    // The second probe; nothing between the two writes the grid, so an
    // actor that stayed where it was keeps the first one's answers.
    if (probe_point(a) != probed || !a.terrain.repeats(world.stage_collision, world.cursor, assets.collision_rules))
        MORVEK_TRY(probe(world, a, assets, out.probe_flag));

    // Falling death.
    if (a.health > 0 && a.motion.action == kFallMotion && a.terrain.height >= kFallDeathLow &&
        a.terrain.height <= kFallDeathHigh && a.velocity.y >= kFallDeathSpeed) {
        // A fall death takes the place of the trigger step, so one frame reports at most one kind
        // of fall.
        die(a);
        out.fall = Fall::Drop;
    } else if (floor_kind(a.terrain.material) == kTriggerFloor) {
        // Trigger floors.
        MORVEK_TRY(run_trigger(world, slot, assets, stage, out.fall));
    }

    // Ceiling, water and ground.
    MORVEK_TRY(floor_kind_step(world, a));

    // Slides, slopes and conveyors.
    MORVEK_TRY(slope_step(world, slot, assets));
    return out;
}

Status touch_contacts(World& world, size_t slot, const assets::Assets& assets, std::vector<uint8_t>& voices) {
    const Instance& instance = world.instances[slot];
    if (instance.rig.joints.empty()) return {};
    const size_t body = instance.rig.joints[0];
    const std::optional<size_t> own = world.collision.index(body);
    if (!own) return {};
    // Nothing below writes the table, so the body keeps its slot and its
    // list through the loop and each contact is read from that slot.
    const std::vector<size_t>& listed = world.collision.slots[*own].contacts;
    const actor::Resources& resources = assets.resources;
    // Solid objects push only after an earlier contact in the list has allowed it, by being stood
    // on or by a stumble with a turn of 0. The result therefore depends on the order of the
    // contacts.
    bool may_push = false;
    for (const size_t other : listed) {
        if (other >= world.collision.slots.size()) return fail("Missing Morvek 2 contact");
        const Vector3<int16_t> d = world.collision.contact_of(*own, other).delta;
        const collision::Slot& s = world.collision.slots[other];
        actor::Actor& a = world.agents[slot].actor;
        if (s.flags & kAttackSlot) {
            // A body listed in hit_targets is not struck again by that attack. A single-hit slot
            // also gives way to a hit already taken this frame; other attacks replace it, so the
            // last one accepted is kept in a.hit.
            const bool excluded = std::ranges::find(s.hit_targets, body) != s.hit_targets.end();
            if (!excluded && !((s.flags & kSingleHit) && (a.flags & kHit))) {
                a.hit = other;
                a.flags |= kHit;
            }
            continue;
        }
        if (!(s.flags & (kActorSlot | kNotSolid))) {
            const bool over = d.y > 0 && std::abs(int32_t(d.x)) < s.size.x && std::abs(int32_t(d.z)) < s.size.z;
            if (over) {
                const bool plain =
                    a.state.value() != actor::State::Jumping && a.motion.action != kCrouchedLandingMotion;
                // A jumping or crouch-landing actor gets onto the object only from motion frame 6
                // and when the offset is at most half its height: for a height of 1400, up to 700.
                // Until then it passes through without a push.
                if (!plain && !(a.motion.frame >= 6 && d.y <= a.dimensions[1] / 2)) continue;
                a.flags |= kLanded;
                a.flags &= ~kAirborne;
                // The actor stands 200 below the top of the box: a slot at y 0 with a size of 1000
                // gives -800. Floor, position and height are set together so that later steps see
                // an actor standing on ground.
                const int32_t top = w::add32(w::sub32(s.position.y, s.size.y), kStandOffset);
                a.terrain.floor = top;
                a.position.y = top;
                a.terrain.height = a.dimensions[1];
                a.velocity.y = 0;
                may_push = true;
            } else if (may_push) {
                may_push = false;
                MORVEK_TRY(a.push_away(d, resources));
                may_push = true;
                if (a.velocity.x != 0 || a.velocity.z != 0) MORVEK_TRY(a.update_velocity(2, resources));
            }
            continue;
        }
        if (!(s.flags & kActorSlot)) continue;
        if (!s.owner) return fail("Missing Morvek 2 contact owner");
        if (*s.owner >= world.agents.size() || *s.owner == slot) return fail("Missing Morvek 2 collision actor");
        if (a.motion.action == kNoPushMotion) continue;
        MORVEK_TRY(a.push_away(d, resources));
        const actor::Actor& b = world.agents[*s.owner].actor;
        const bool stumbling = b.motion.action == kBackAwayMotion || b.motion.action == kTurnAwayMotion;
        const auto state = a.state.value();
        if (stumbling && (state == actor::State::Normal || state == actor::State::Ready)) {
            // Called for its effect on the shared generator; the voice is chosen from the seed it
            // leaves. Removing or moving the draw would change the random numbers that follow it.
            const uint32_t draw = world.random.next();
            (void)draw;
            voices.push_back((world.random.seed & kStumbleVoiceBit) ? kStumbleVoiceHigh : kStumbleVoiceLow);
            a.motion.action = kStumbledMotion;
            const int16_t t = MORVEK_TRY(ai::steering::direction(resources.math, w::sub32(b.position.x, a.position.x),
                                                                 w::sub32(b.position.z, a.position.z),
                                                                 uint16_t(a.rotation.y)));
            // Here the other actor is in front: with t at 300 this one turns to face it and moves
            // backward at 100.
            if (std::abs(int32_t(t)) < kStumbleFacing) {
                MORVEK_TRY(a.change_motion(kBackAwayMotion, 1, resources));
                a.rotation.y = w::add16(a.rotation.y, t);
                a.velocity = resources.math.velocity(a.rotation.y, -kStumbleSpeed, 0);
            } else {
                MORVEK_TRY(a.change_motion(kTurnAwayMotion, 1, resources));
                // The other actor is behind, so this one turns its back and moves forward, again
                // away from it. A t of 1500 adds 3548, the same as turning by -548. The angle is
                // not wrapped here; move_actor masks it on the next frame.
                a.rotation.y = w::add16(a.rotation.y, w::add16(t, kHalfTurn));
                a.velocity = resources.math.velocity(a.rotation.y, kStumbleSpeed, 0);
            }
            // The cost cannot take health below 0: an actor with 3 left ends at 0.
            if (!a.invulnerable) a.health = std::max<int16_t>(0, w::sub16(a.health, kStumbleCost));
            // Later solid contacts of the frame may push exactly when the
            // stumble's turn was 0, as recordings rely on.
            may_push = t == 0;
        }
        if (a.velocity.x != 0 || a.velocity.z != 0) MORVEK_TRY(a.update_velocity(2, resources));
        if (*s.owner == world.player_id) a.flags |= kTouchedPlayer;
    }
    return {};
}

// Only describes the change and alters nothing; control_precedence applies it, with the cues and
// pitch before the motion. An empty motion means the present one goes on.
WaterChoice water_choice(const actor::Actor& a, physics::Depth depth) {
    const int16_t m = a.motion.action;
    const bool dive_held = (a.pad.held & kHeldDive) != 0;
    const auto state = a.state.value();
    const auto among = [m](std::initializer_list<int16_t> list) { return std::ranges::find(list, m) != list.end(); };
    const auto within = [m](int16_t low, int16_t high) { return m >= low && m <= high; };
    WaterChoice c;
    switch (depth) {
        case physics::Depth::Shallow:
            // Shallow water matters only to an actor still in the swimming state, which has to be
            // stood up; others carry on as on land.
            if (state != actor::State::Swimming) return c;
            c.stand_up = true;
            c.at_level = true;
            if (dive_held && a.terrain.height <= a.dimensions[1]) {
                c.motion = 512;
            } else {
                c.motion = (a.flags & 0x40) ? 256 : 0;
            }
            return c;
        case physics::Depth::Wading:
            if (m == 3 || m == 259) c.motion = 1280;
            if (m == 4 || m == 260) c.motion = 1281;
            if (within(1296, 1298) || within(1328, 1335)) {
                c.wade_cue = true;
                c.reset_pitch = m >= 1328;
                c.at_level = true;
            }
            return c;
        case physics::Depth::Swimming:
            // Set before the motion tests, so a swimmer is put at the water level even when its
            // motion is already suitable and none is chosen, as with 1296 or 1312.
            c.at_level = true;
            if (m == 1331 || m == 1332) {
                c.reset_pitch = dive_held;
                c.motion = dive_held ? 1334 : (m == 1331 ? 1296 : 1299);
            } else if (within(1328, 1330) || m == 1333 || m == 1335) {
                c.motion = 1296;
            } else if (within(1296, 1301) || within(1312, 1314) || among({1334, 1542, 2052, 2582})) {
            } else if (state == actor::State::Crouched) {
                c.dive = true;
                c.motion = 1334;
            } else if (state == actor::State::Swimming) {
                c.motion = 1298;
            } else {
                c.paddle = true;
                c.motion = 1314;
            }
            return c;
        case physics::Depth::Submerged:
            // The motions listed already suit being under water. at_level stays false, so a
            // submerged actor keeps its own height.
            if (!(m == 1313 || within(1328, 1333) || m == 1335 || m == 2564)) c.motion = 1328;
            return c;
    }
    return c;
}

controls::Event death_event(World& world, size_t slot, Fall fall) {
    const actor::Actor& a = world.agents[slot].actor;
    const bool player = slot == world.player_id;
    if (player && fall == Fall::Drop) world.camera.mode = kCameraDead;
    // A replaced actor is judged by the kind recorded in replaced_kind, so the swap does not
    // change whether its death is counted.
    const int16_t kind = a.replaced_kind.value_or(a.kind);
    if (!player && !uncounted_group(kind)) {
        // The count is one byte and goes from 255 back to 0.
        world.statistics.killed = uint8_t(world.statistics.killed + 1);
        return controls::event::Voice{controls::event::kDeathVoice};
    }
    if (player && world.controls.death_music) return controls::event::DeathMusic{};
    return controls::event::Voice{controls::event::kDeathVoice};
}

}  // namespace morvek_core::morvek2::world::update
