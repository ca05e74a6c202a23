// The environment phase of the second game's world step, run once a frame
// after every actor has moved: flicker, the fire's contacts, the light and
// sound emitters, the burning floor, the stage objects' contacts and running
// triggers, object activation and placement, and the frame's scenery.
//
// Where the stage objects' and triggers' retail values live here:
//
// | retail value                           | field                                   |
// |----------------------------------------|-----------------------------------------|
// | object type (-1 once spent)            | `Object::kind`                          |
// | first type-dependent value             | `Object::param` (trigger index, x move, |
// |                                        |   fall flag)                            |
// | second type-dependent value            | `Object::phase` (z move, angular speed, |
// |                                        |   fall counter, flame phase word)       |
// | 32-bit animation value                 | `Object::data`                          |
// | owner                                  | `Object::actor`                         |
// | model index of its shape               | `Object::bounds`, into the level's      |
// |                                        |   `objects.bounds` (offset, height,     |
// |                                        |   width, depth: the six bounds values)  |
// | model present (the object is active)   | `Object::bounds` present; an object     |
// |                                        |   made inactive loses it for good       |
// | its one collision shape                | the live slot keyed by `Object::model`  |
// | its node's position                    | the translation of scene node `model`   |
// | trigger word                           | `Trigger::clock`                        |
// | trigger object index (two: low, high)  | `Trigger::target`                       |
// | trigger step of a rolling rock         | `Trigger::position` x and z             |
// | last emitter time                      | `Environment::effect_clock`             |
// | texture phase                          | `Environment::flame_palette`            |
// | camera-reference flag                  | `Environment::latch`                    |
// | scenery phases                         | `Environment::phases`, one per emitter  |
// | per-actor flame phases                 | `Environment::actor_phases`             |
// | a slot's sub-kind                      | its flags' low six bits                 |
// | an actor slot                          | a slot with an owner and the body bit   |
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/environment_events.h"
#include "core/morvek2/world/item_step.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

namespace {

namespace w = morvek_assets::wrap;
namespace env = environment;
namespace ev = environment::event;
using env::scenery::Light;
using morvek_assets::fail;
using morvek_core::effects::RumbleAction;

// Stages whose frames have no flicker.
constexpr std::array<size_t, 6> kSteadyStages = {0, 2, 9, 14, 16, 18};

// The top bit of a trigger's clock says that it runs, and the low fifteen bits count its steps.
// With the top bit clear the trigger is stopped, whatever count is left below.
constexpr uint16_t kRunning = 0x8000;
constexpr uint16_t kCount = 0x7FFF;
// A breaking contact's word: running, count 50.
constexpr uint16_t kBreaking = 0x8032;

// Slot flag bits.
constexpr uint16_t kStruck = 0x0100;
constexpr uint16_t kSubKind = 0x003F;
// The mask covers the six sub-kind bits together with 0x4000, so one comparison in plain_attack
// settles both at once.
constexpr uint16_t kPlainAttackMask = 0x403F;
constexpr uint16_t kExplodedFlags = 0x5007;
constexpr uint16_t kRollingFlags = 0x501D;
// Next to the rolling word this drops 0x4000 and takes the sub-kind from 29 to 0, so a stopped
// rock no longer carries its rolling state.
constexpr uint16_t kRestingFlags = 0x1000;
// Slot patterns that keep the player from setting off a hazard.
constexpr std::array<uint16_t, 4> kHazardProof = {0x0A, 0x12, 0x19, 0x1C};

// Object types.
constexpr int16_t kSpent = -1;
constexpr int16_t kDoor = 0;
constexpr int16_t kExplosive = 4;
constexpr int16_t kHazard = 5;
constexpr int16_t kHanging = 14;
constexpr int16_t kTorch = 18;
// This number is both an object type, matched in contact, and a trigger kind, matched in trigger.
// An opened leaf becomes 257, which contact does not handle, so touching it again starts nothing.
constexpr int16_t kPitfallLeaf = 256;
constexpr int16_t kOpenLeaf = 257;

// Trigger kinds.
constexpr int16_t kBurningFloor = 258;
// Compared with the low twelve bits of the material; the top four are ignored, so 0x5401 would
// match too.
constexpr uint16_t kBurningFloorCode = 0x401;

// Fire and torch lights read the stage light table from here.
constexpr size_t kStageLights = 16;
constexpr size_t kFireLight = 15;
// First of four entries picked by the low two bits of the texture phase. Phase 3 lands on entry
// 15, the one that also gives the main fire colour.
constexpr size_t kPhaseLights = 12;

constexpr int32_t kFlame = 4096;
constexpr int32_t kLargeFlame = 8192;
constexpr int32_t kSmallFlame = 1536;
constexpr int16_t kFallEnd = 81;

// Sound ids.
constexpr uint8_t kDoorSound = 40;
constexpr uint8_t kFallSound = 45;
constexpr uint8_t kChimeSound = 46;
constexpr uint8_t kRockStopSound = 51;
constexpr uint8_t kRollSound = 55;
constexpr uint8_t kBreakSound = 56;
constexpr uint8_t kCollapseSound = 60;
constexpr uint8_t kHazardSound = 62;

constexpr uint8_t kWholeAlert = 2;

Vector3<int32_t> vec(const std::array<int32_t, 3>& a) { return {a[0], a[1], a[2]}; }

// y grows downward here: a negative y offset is a point higher up, and a falling object has its y
// increased.
Vector3<int32_t> offset(Vector3<int32_t> p, int32_t x, int32_t y, int32_t z) {
    return {w::add32(p.x, x), w::add32(p.y, y), w::add32(p.z, z)};
}

bool running(const env::Trigger& t) { return (t.clock & kRunning) != 0; }
// Leaves a running trigger alone, so a contact that lasts several frames does not reset the count.
// On a stopped one it also drops any old count: 0x0019 becomes 0x8000, and the next step is number
// 1.
void start(env::Trigger& t) {
    if (!running(t)) t.clock = kRunning;
}
// The mask keeps a large count out of the running bit; a count of 0x8000 wraps to 0 and the
// trigger still runs.
uint16_t run(uint16_t count) { return uint16_t(kRunning | (count & kCount)); }

// An owner alone is not enough, since attack slots can carry one too: the contact code reads the
// attacker from there for its rumble.
bool actor_slot(const collision::Slot& s) { return s.owner.has_value() && (s.flags & collision::kBody) != 0; }
bool attack_slot(const collision::Slot& s) { return (s.flags & collision::kStriking) != 0; }
uint16_t sub_kind(const collision::Slot& s) { return s.flags & kSubKind; }
bool plain_attack(const collision::Slot& s) { return (s.flags & kPlainAttackMask) == collision::kStriking; }

// The flame size of a torch whose model sits `o` above its node.
int32_t torch_size(int32_t o) {
    // The ranges do not follow a simple slope: -600 gives 1536, -500 gives 1024, -50 gives 768,
    // and both -300 and 0 give 1280. Phase::torch compares the result with 768 and 1280 to place
    // the light, so a size changed here must be changed there as well.
    if (o == -500) return 1024;
    if (o < -500) return 1536;
    if (o >= -99 && o <= -1) return 768;
    return 1280;
}

using Adapter = effects::EnvironmentEvents<env::Events>;

// The alert-aware wrapper over the adapter, as the fire operations take a
// sink.
struct AlertSink final : env::Events {
    AlertSink(Adapter& adapter, AlertEvents<Adapter> wrapped) : adapter(adapter), alert(wrapped) {}
    // Kept beside the wrapper because publishing the items goes straight to the adapter, while
    // events go through the alert wrapper.
    Adapter& adapter;
    AlertEvents<Adapter> alert;
    Status emit(const env::Event& event) override { return alert.emit(event); }
};

// One run of the phase over the world, its assets and its sink.
struct Phase {
    World& world;
    const assets::Assets& assets;
    AlertSink& events;
    env::scenery::Frame& frame;
    // Taken once for the run and held by value, so emitters, burning actors and objects are all
    // culled against the same view.
    const visibility::View view;

    const morvek_assets::morvek2::level::Level& level() const { return assets.level; }
    const math::Math& math() const { return assets.resources.math; }
    env::Environment& environment() { return world.environment; }
    std::vector<env::Object>& objects() { return world.environment.objects; }
    std::vector<env::Trigger>& triggers() { return world.environment.triggers; }

    Status emit(const env::Event& event) { return events.emit(event); }
    Status sound(const Vector3<int32_t>& at, uint8_t id) { return emit(ev::Sound{at, id}); }
    Status rumble(size_t actor, RumbleAction action) { return emit(ev::Rumble{actor, action, 0, 0}); }

    // An object whose model has no scene node falls back to its own stored position.
    Vector3<int32_t> node_position(const env::Object& o) const {
        return o.model < world.scene.models.size() ? world.scene.models[o.model].local.translation : o.position;
    }

    // The global alarm at its whole strength, active at `at`.
    Status alarm(const Vector3<int32_t>& at) {
        auto& alert = world.ai.global.perception.alert;
        // The position is written after the raise succeeds, so a failed raise leaves the earlier
        // alarm position in place.
        MORVEK_TRY(alert.raise(kWholeAlert, world.difficulty, assets.combat_rules.alert_raise));
        alert.position = at;
        return {};
    }

    // An object leaves play: no model, type spent.
    static void retire(env::Object& o) {
        // Losing the bounds makes contacts skip the object, and the spent type makes contact
        // ignore it. Anything that needs the model index, such as debris, must read it before this
        // call; the position stays readable afterwards.
        o.bounds.reset();
        o.kind = kSpent;
    }

    // The floor under `at` through the world's cursor, always searched,
    // with the cell surface the query landed on: the floor found, or a
    // ceiling, which the query answers as no floor.
    Result<std::optional<terrain::Surface>> sample(const Vector3<int32_t>& at,
                                                   std::optional<int32_t>* floor = nullptr) {
        // The search moves the world's shared cursor, which the lines below read, so no other
        // terrain query may come between them. The height can be empty even when a surface is
        // returned, in the ceiling case.
        const auto found = MORVEK_TRY(terrain::level(world.stage_collision, world.cursor, at, terrain::Lookup::Fresh));
        if (floor) *floor = found;
        const terrain::Cursor& cursor = world.cursor;
        if (cursor.current && terrain::surface(world.stage_collision, *cursor.current)) return cursor.current;
        if (!cursor.previous) return std::optional<terrain::Surface>{};
        // The previous cell counts only when its class is the not-floor one; any other surface
        // left there gives no result.
        const auto* landed = terrain::surface(world.stage_collision, *cursor.previous);
        if (!landed || terrain::surface_class(landed->attributes) != terrain::kNotFloorClass)
            return std::optional<terrain::Surface>{};
        return cursor.previous;
    }
    // A surface `sample` found, for writing.
    morvek_assets::terrain::Node& surface(const terrain::Surface& at) {
        // Samples taken before the edit are dropped, so none of them can answer for the surface as
        // it was. The indices are used unchecked: pass only a surface that sample has just
        // returned.
        world.samples.clear();
        return world.stage_collision.cells.edit()[at.cell].surfaces[at.index];
    }

    // The fire and torch colour: entry 15, and entry 12 + the texture phase
    // for the phase colour; none on a short table.
    std::optional<Light> fire_light(int32_t size, const Vector3<int32_t>& at) const {
        const auto& lights = level().stage_lights;
        // One size check covers entry 15 and the phase entries 12 to 15. Callers treat an empty
        // result as no light and still keep their flame.
        if (lights.size() < kStageLights) return std::nullopt;
        const auto& entry = lights[kFireLight];
        Light light;
        light.radii = {size, size};
        light.position = at;
        light.colour = {entry[0], entry[1], entry[2], entry[3]};
        // A texture phase of 6 masks to 2 and takes the fifth value of entry 14.
        light.phase_colour = lights[kPhaseLights + (world.environment.flame_palette & 3)][4];
        light.intensity = 128;
        light.mode = 1;
        return light;
    }

    // The phase word belongs to the source of the flame: an emitter, an actor or a torch object.
    // Give each source its own lasting word, or their flames would share one state.
    Status flame(const Vector3<int32_t>& at, int32_t size, int16_t& phase) {
        return world.environment.fire.flame(at, false, size, phase, world.collision, world.scene);
    }

    void flicker() {
        // Leaving before the draw matters: a steady stage takes no number from the shared random
        // sequence here, and the frame keeps its initial flicker value.
        if (std::find(kSteadyStages.begin(), kSteadyStages.end(), world.area) != kSteadyStages.end()) return;
        world.random.next();
        // Five bits of the new seed on top of 32 give 32 to 63.
        frame.flicker = uint8_t(32 + ((world.random.seed >> 16) & 0x1F));
    }

    Status emitters();
    Status emitter(size_t i, const morvek_assets::morvek2::level::scenery::Emitter& e, int16_t& p);
    Status burning_floor();
    Status contacts();
    Status contact(size_t i, size_t other, const collision::Contact& seen);
    Status door(size_t i);
    Status paired_doors(size_t i, const collision::Contact& seen);
    Status breakable(size_t i, size_t other);
    Status pitfall_leaf(size_t i);
    Status triggers_running();
    Status trigger(size_t t);
    Status collapse(size_t t, uint16_t c);
    Status roll(size_t t, uint16_t c);
    Status objects_placed();
    Status torch(size_t i);
};

Status Phase::emitters() {
    const auto& list = level().emitters;
    // Phases run parallel to the emitter list. Spare ones are harmless, but too few fails before
    // any emitter has run.
    if (environment().phases.size() < list.size()) return fail("Missing Morvek 2 scenery phase");
    for (size_t i = 0; i < list.size(); ++i) MORVEK_TRY(emitter(i, list[i], environment().phases[i]));
    return {};
}

// p is the emitter's lasting phase and is advanced in place. The view test comes before the
// advance, so an emitter out of view holds its phase and resumes from there.
Status Phase::emitter(size_t i, const morvek_assets::morvek2::level::scenery::Emitter& e, int16_t& p) {
    const Vector3<int32_t> at = vec(e.position);
    if (!e.enabled) {
        // A static object the emitter stands for, placed while seen.
        const auto& sizes = level().object_sizes;
        // An index past the size table is culled with height 0 instead of failing.
        const int32_t height = e.index < sizes.size() ? sizes[e.index] : 0;
        if (view.object(at, height))
            frame.models.push_back({env::scenery::source::Static{i}, e.index, false, at, {p, 0, 0}});
        return {};
    }
    if (!view.effect(at, e.kind, math())) return {};
    const auto& colours = level().light_colours;
    switch (e.kind) {
        case 0:
        case 1:
        case 2:
        case 6: {
            // Kinds 0 and 1 share the 4096 flame. The two larger sizes pass the 2048 test below
            // and have their light raised; the 1536 flame keeps its light at the emitter.
            const int32_t size = e.kind == 2 ? kLargeFlame : e.kind == 6 ? kSmallFlame : kFlame;
            MORVEK_TRY(flame(at, size, p));
            Vector3<int32_t> lit = at;
            const auto& lights = level().stage_lights;
            // The lift grows with the flame: size 4096 and a second colour value of 128 raise the
            // light by 4096 * 128 / 256 = 2048.
            if (size >= 2048 && lights.size() >= kStageLights)
                lit.y = w::sub32(lit.y, size * lights[kFireLight][1] / 256);
            if (auto light = fire_light(size, lit)) frame.lights.push_back(*light);
            return {};
        }
        case 3:
        case 5: {
            p = int16_t((p + 1) & 63);
            const int32_t q = p;
            static constexpr std::array<size_t, 3> kCycle3 = {3, 1, 4};
            static constexpr std::array<size_t, 3> kCycle5 = {7, 6, 5};
            // Kind 3 holds a colour for eight frames and kind 5 for four. At q = 20, kind 3 has 20
            // >> 3 = 2 and takes entry 4; kind 5 has 20 >> 2 = 5, 5 % 3 = 2, and takes entry 5.
            // The phase has already advanced, so a missing entry skips the light but not the time.
            const size_t entry = e.kind == 3 ? kCycle3[((q >> 3) % 8) % 3] : kCycle5[((q >> 2) % 16) % 3];
            if (entry >= colours.size()) return {};
            const auto& c = colours[entry];
            // Over the 64 frames the radius grows from 1024 to 9088 for kind 3, and from 3082 to
            // 4090 for kind 5.
            const int32_t radius = e.kind == 3 ? 1024 + 128 * q : 3082 + 16 * q;
            Light light;
            light.radii = {radius, radius};
            light.position = at;
            // The light climbs as it widens, and kind 3 climbs 16 more each frame. With kind 3, q
            // = 20 and c[1] = 128 the radius is 3584, so the lift is 1792 + 320 = 2112.
            light.position.y = w::sub32(at.y, c[1] * radius / 256 + (e.kind == 3 ? 16 * q : 0));
            light.phase = q * 256;
            light.colour = {c[0], c[1], c[2], c[3]};
            light.phase_colour = c[4];
            // At q = 63 these reach 114 and 2, so the narrowing to a byte never sees a negative
            // value.
            light.intensity = uint8_t(e.kind == 3 ? 240 - 2 * q : 128 - 2 * q);
            light.mode = e.kind == 3 ? 3 : 1;
            frame.lights.push_back(light);
            return {};
        }
        case 4: {
            p = int16_t((p + 1) & 7);
            const int32_t q = p;
            if (colours.empty()) return {};
            const auto& c = colours[0];
            Light light;
            // An eight-frame pulse: the radii grow to 4096 and 2048 while the intensity falls from
            // 176 to 64.
            light.radii = {2304 + 256 * q, 1152 + 128 * q};
            light.position = at;
            light.colour = {c[0], c[1], c[2], c[3]};
            light.phase_colour = c[4];
            light.intensity = uint8_t(176 - 16 * q);
            light.mode = 1;
            frame.lights.push_back(light);
            return {};
        }
        case 16: {
            // The test stands before the advance, so the phase is frozen while the sequence has
            // any other value.
            if (world.sequence != 128) return {};
            p = int16_t((p + 1) & 127);
            if (p != 0) return {};
            world.random.next();
            // When the phase wraps, one random bit decides. Set, it stays silent and restarts at
            // 63, so the next chance comes after 65 advances; clear, it chimes and restarts at 1,
            // for 127 advances.
            const bool skip = (world.random.seed >> 16) & 1;
            if (skip) {
                p = 63;
            } else if (p == 0) {
                MORVEK_TRY(sound(at, kChimeSound));
                p = 1;
            }
            return {};
        }
        case 17: {
            const uint16_t now = uint16_t(world.tick * 2);
            // The elapsed time is a 16-bit difference, so it survives the clock's wrap: from
            // 0xFFFE to 0x0002 is 4. Time runs at two units a tick, so 24 units are twelve ticks.
            p = int16_t((uint16_t(p) + uint16_t(now - environment().effect_clock)) & 127);
            environment().effect_clock = now;
            if (p >= 24) {
                MORVEK_TRY(sound(at, kChimeSound));
                p = 0;
            }
            return {};
        }
        default:
            return {};
    }
}

Status Phase::burning_floor() {
    // Only trigger 1 is looked at: a stage has a burning floor when that trigger has kind 258.
    if (triggers().size() <= 1 || triggers()[1].kind != kBurningFloor) return {};
    // Actors that are new since the last frame start at phase 0 and the others keep theirs. It
    // must come before the loop, which indexes by agent.
    environment().actor_phases.resize(world.agents.size(), 0);
    for (size_t a = 0; a < world.agents.size(); ++a) {
        const actor::Actor& actor = world.agents[a].actor;
        const auto& t = actor.terrain;
        // The actor has to stand on the floor itself, at height 0; one in the air above burning
        // material gets no flame.
        if (!t.floor || t.height != 0 || (t.material & 0x0FFF) != kBurningFloorCode) continue;
        // Culled by the rule for emitter kind 0, which has the same flame size. Unlike an emitter,
        // this flame adds no light to the frame.
        if (!view.effect(actor.position, 0, math())) continue;
        MORVEK_TRY(flame(actor.position, kFlame, environment().actor_phases[a]));
    }
    return {};
}

Status Phase::contacts() {
    for (size_t i = 0; i < objects().size(); ++i) {
        if (!objects()[i].bounds) continue;
        const collision::Slot* own = world.collision.get(objects()[i].model);
        if (!own || !own->live()) continue;
        // The list is copied because a handler may remove this object's slot while the loop is
        // still going through it. Later contacts then meet the object's new type, which is usually
        // spent and ignored.
        const std::vector<size_t> touching = own->contacts;
        for (const size_t other : touching) {
            if (other >= world.collision.count || other >= world.collision.slots.size())
                return fail("Missing Morvek 2 object contact");
            const auto seen = world.collision.contact(objects()[i].model, other);
            // With no recorded contact, for instance once the slot is gone, a zero delta is passed
            // on. Of the handlers, only the paired doors read it.
            MORVEK_TRY(contact(i, other, seen.value_or(collision::Contact{other, {}})));
        }
    }
    return {};
}

Status Phase::contact(size_t i, size_t other, const collision::Contact& seen) {
    env::Object& o = objects()[i];
    // A copy, so that the striking slot can still be read after handlers remove or rewrite slots.
    const collision::Slot by = world.collision.slots[other];
    switch (o.kind) {
        case kDoor:
            return actor_slot(by) ? door(i) : Status{};
        case 1:
        case 2:
            return actor_slot(by) ? paired_doors(i, seen) : Status{};
        case kExplosive: {
            // Set off by an actor's body or by an attack whose sub-kind is not 10.
            if (!actor_slot(by) && !(attack_slot(by) && sub_kind(by) != 10)) return {};
            // The retail game also looks at the slot numbered like the object.
            if (attack_slot(by) && i < world.collision.count && i < world.collision.slots.size() &&
                sub_kind(world.collision.slots[i]) == 18)
                return {};
            MORVEK_TRY(emit(ev::Explosion{o.position, false}));
            retire(o);
            // The slot is rewritten with sub-kind 7 and stays in the collision world, whereas a
            // broken object has its slot removed.
            if (collision::Slot* slot = world.collision.get_mut(o.model)) slot->flags = kExplodedFlags;
            return alarm(o.position);
        }
        case kHazard: {
            if (by.owner != world.player_id) return {};
            // A pattern matches when all its bits are set among the slot's flags, not when the
            // sub-kind equals it: 0x1A holds both 0x0A and 0x12.
            for (const uint16_t pattern : kHazardProof)
                if ((by.flags & pattern) == pattern) return {};
            if (size_t(uint16_t(o.param)) >= triggers().size()) return fail("Missing Morvek 2 hazard trigger");
            env::Trigger& t = triggers()[size_t(uint16_t(o.param))];
            // The trigger's clock serves as the cooldown. It clears at step 61, and until then the
            // player's contact gives no further rumble, sound or alarm.
            if (running(t)) return {};
            t.clock = kRunning;
            const actor::Actor* player = world.player();
            const Vector3<int32_t> at = player ? player->position : o.position;
            MORVEK_TRY(rumble(world.player_id, RumbleAction::Scenery));
            MORVEK_TRY(sound(at, kHazardSound));
            return alarm(at);
        }
        case 6:
        case 7: {
            if ((by.flags & kStruck) == 0) return {};
            world.collision.remove(o.model);
            if (!o.bounds) return fail("Missing Morvek 2 object model");
            ev::Debris debris;
            debris.model = *o.bounds;
            debris.position = node_position(o);
            debris.velocity = {0, -512, 0};
            debris.speed = 180;
            debris.gravity = 10;
            MORVEK_TRY(emit(debris));
            for (env::Trigger& t : triggers())
                if (t.kind == o.kind && t.target == i) {
                    // Count 50 makes the next step 51, beyond both collapse limits, so the
                    // platform gives way this same frame. It also misses the steps 31 and 41 at
                    // which collapse emits debris, which has already been sent here.
                    t.clock = kBreaking;
                    return {};
                }
            // Reached when no trigger of the same kind targets this object, so nothing else would
            // take it out of play.
            retire(o);
            return {};
        }
        case kHanging: {
            if (o.param != 0 || !plain_attack(by)) return {};
            if (by.owner) MORVEK_TRY(rumble(*by.owner, RumbleAction::TargetHit));
            MORVEK_TRY(sound(o.position, kBreakSound));
            world.collision.remove(o.model);
            // The attacker is remembered because objects_placed takes the direction of the fall
            // from that actor's facing. The object keeps its bounds, so it is still drawn while it
            // falls.
            o.actor = by.owner;
            o.param = 1;
            return {};
        }
        case 10:
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
        case 20: {
            if (o.kind == 20 && o.param != 0) return {};
            const bool attacked = o.kind != 10;
            // Kind 10 breaks when the other slot has the struck bit; the other kinds here need a
            // plain attack.
            if (attacked ? !plain_attack(by) : (by.flags & kStruck) == 0) return {};
            return breakable(i, other);
        }
        case kPitfallLeaf:
            return actor_slot(by) ? pitfall_leaf(i) : Status{};
        default:
            return {};
    }
}

// Turns a touched door into a sliding one. The spent type stops further contacts, but the bounds
// stay, so the door is still placed and drawn while its trigger moves it.
Status Phase::door(size_t i) {
    env::Object& o = objects()[i];
    world.collision.remove(o.model);
    o.kind = kSpent;
    // The trigger index must be read now, because param is overwritten below with the x step. A
    // negative value becomes a large index and fails the check.
    const size_t t = size_t(uint16_t(o.param));
    if (t >= triggers().size()) return fail("Missing Morvek 2 door trigger");
    start(triggers()[t]);
    if (!o.bounds) return fail("Missing Morvek 2 door model");
    const auto& bounds = level().objects.bounds;
    if (*o.bounds >= bounds.size()) return fail("Missing Morvek 2 door bounds");
    const auto& b = bounds[*o.bounds];
    // The bounds are half extents, so this is the door's longer full side divided by 25. A half
    // width of 625 gives 50, and the trigger's 26 steps then move it up to 1300, a little more
    // than its length of 1250.
    const int32_t s = 2 * std::max(b.width, b.depth) / 25;
    const auto [u, v] = math().pair(w::add16(o.angle, 1024));
    // The shifts by 7 and 5 together divide by 4096: a component of -4096 gives 32 * 50 >> 5 = 50,
    // the whole step.
    o.param = w::to_i16(w::mul32(-u >> 7, s) >> 5);
    o.phase = w::to_i16(w::mul32(-v >> 7, s) >> 5);
    return {};
}

Status Phase::paired_doors(size_t i, const collision::Contact& seen) {
    const env::Object& hit = objects()[i];
    const size_t t = size_t(uint16_t(hit.param));
    if (t >= triggers().size()) return fail("Missing Morvek 2 paired door trigger");
    // The side the contact came from decides which way the pair swings: along z for a door at
    // angle 0, along x for any other. A zero delta takes the same way as a negative one.
    const int32_t v = hit.angle == 0 ? seen.delta.z : seen.delta.x;
    const uint16_t target = triggers()[t].target;
    // One word names both doors: 0x0503 means objects 3 and 5. The two get opposite speeds so that
    // they part.
    const std::array<size_t, 2> doors = {size_t(target & 0xFF), size_t(target >> 8)};
    const std::array<int16_t, 2> speeds = {int16_t(v > 0 ? 32 : -32), int16_t(v > 0 ? -32 : 32)};
    for (size_t k = 0; k < 2; ++k) {
        if (doors[k] >= objects().size()) return fail("Missing Morvek 2 paired door");
        env::Object& d = objects()[doors[k]];
        // A door that has already been released keeps the speed it was given.
        if (d.kind != 1 && d.kind != 2) continue;
        world.collision.remove(d.model);
        d.kind = kSpent;
        d.phase = speeds[k];
    }
    start(triggers()[t]);
    return {};
}

Status Phase::breakable(size_t i, size_t other) {
    env::Object& o = objects()[i];
    const collision::Slot by = world.collision.slots[other];
    const bool attacked = o.kind != 10;
    if (attacked && by.owner) MORVEK_TRY(rumble(*by.owner, RumbleAction::TargetHit));
    // The slot goes first, so the broken object no longer blocks or touches anything from here on.
    world.collision.remove(o.model);
    if (!o.bounds) return fail("Missing Morvek 2 breakable model");
    const auto& bounds = level().objects.bounds;
    if (*o.bounds >= bounds.size()) return fail("Missing Morvek 2 breakable bounds");
    const auto& b = bounds[*o.bounds];
    if (attacked || o.kind == 20) MORVEK_TRY(sound(o.position, kBreakSound));
    const Vector3<int32_t> node = node_position(o);
    ev::Debris debris;
    debris.model = *o.bounds;
    debris.velocity = {0, -512, 0};
    if (attacked) {
        // Fragments fill the whole box: a half width of 200 starts 200 to one side of the node and
        // spans 400. Kind 10 bursts from the node itself instead.
        debris.position = offset(node, -b.width, -b.height, -b.depth);
        debris.extent = {2 * b.width, 2 * b.height, 2 * b.depth};
        debris.age = 45;
        debris.speed = 10;
        debris.gravity = 7;
    } else {
        debris.position = node;
        debris.speed = 180;
        debris.gravity = 10;
    }
    MORVEK_TRY(emit(debris));
    o.bounds.reset();
    if (o.kind == 11) MORVEK_TRY(emit(ev::Pickup{node, 1}));
    if (o.kind == 15) {
        // Drawn for kind 15 alone, so the other kinds leave the random sequence untouched. Kind 11
        // yields its pickup without a draw.
        const int32_t draw = world.random.next();
        if (draw % 3 == 0) MORVEK_TRY(emit(ev::Pickup{node, 1}));
    }
    // The type is saved because the next line overwrites it and the last part is for kind 20 only.
    const int16_t type = o.kind;
    o.kind = kSpent;
    if (type != 20) return {};
    // The probe starts 10 above the object so that the search downward meets the surface it stands
    // on.
    const auto found = MORVEK_TRY(sample(offset(o.position, 0, -10, 0)));
    if (found) {
        uint16_t& code = surface(*found).attributes;
        // Clears the surface's class when it is 1: 0x4123 becomes 0x4023. Any other class is left
        // as it is.
        if (((code >> 8) & 0xF) == 1) code &= uint16_t(~0x0F00u);
    }
    return {};
}

Status Phase::pitfall_leaf(size_t i) {
    const size_t t = size_t(uint16_t(objects()[i].param));
    if (t >= triggers().size()) return fail("Missing Dravel pitfall trigger");
    env::Trigger& trigger = triggers()[t];
    // Both leaves open whichever one was touched. Changing their type here keeps the second leaf's
    // contact from restarting the clock.
    for (const size_t leaf : {size_t(trigger.target & 0xFF), size_t(trigger.target >> 8)}) {
        if (leaf >= objects().size()) return fail("Missing Dravel pitfall leaf");
        env::Object& o = objects()[leaf];
        if (o.kind != kPitfallLeaf) continue;
        world.collision.remove(o.model);
        o.kind = kOpenLeaf;
    }
    trigger.clock = kRunning;
    return sound(trigger.position, kDoorSound);
}

// Runs after the contacts, so a trigger started this frame takes its first step in the same frame.
Status Phase::triggers_running() {
    for (size_t t = 0; t < triggers().size(); ++t)
        if (running(triggers()[t])) MORVEK_TRY(trigger(t));
    return {};
}

Status Phase::trigger(size_t index) {
    env::Trigger& t = triggers()[index];
    const uint16_t c = uint16_t((t.clock & kCount) + 1);
    // At the limit the whole word clears, but the rest of the case still applies this step. With
    // limit 26, clock 0x8019 gives c = 26: the trigger stops and the door makes its 26th move.
    const auto stop_at = [&](uint16_t limit) { t.clock = c >= limit ? 0 : run(c); };
    switch (t.kind) {
        case 0: {
            stop_at(26);
            if (t.target >= objects().size()) return fail("Missing Morvek 2 sliding door");
            env::Object& door = objects()[t.target];
            door.position.x = w::add32(door.position.x, door.param);
            door.position.z = w::add32(door.position.z, door.phase);
            return {};
        }
        case 1:
        case 2: {
            stop_at(33);
            const std::array<size_t, 2> doors = {size_t(t.target & 0xFF), size_t(t.target >> 8)};
            for (const size_t d : doors) {
                if (d >= objects().size()) return fail("Missing Morvek 2 hinged door");
                env::Object& door = objects()[d];
                // A door whose param names another trigger is not turned by this one.
                if (size_t(uint16_t(door.param)) != index) continue;
                // The mask keeps the angle within 0 to 4095, so -32 from 0 gives 4064. After 33
                // steps of 32 the door has turned 1056, slightly over a quarter turn.
                door.angle = int16_t((door.angle + door.phase) & 4095);
            }
            if (c == 1) MORVEK_TRY(sound(objects()[doors[0]].position, kDoorSound));
            return {};
        }
        case 5:
            stop_at(61);
            return {};
        case 6:
        case 7:
            return collapse(index, c);
        case 9:
            return roll(index, c);
        case 10:
        case 11:
        case 12:
        case 13:
            // These kinds only let time pass: the count runs out with no other effect here.
            stop_at(151);
            return {};
        case 14:
        case 15:
            stop_at(301);
            return {};
        case kPitfallLeaf: {
            t.clock = run(c);
            // The leaves open by 170 a step: 1020 at step 6, then step 7 is capped at 1024, a
            // quarter turn, and stops the clock.
            const int32_t a = std::min<int32_t>(170 * c, 1024);
            const std::array<size_t, 2> leaves = {size_t(t.target & 0xFF), size_t(t.target >> 8)};
            const std::array<int32_t, 2> openings = {-a, a};
            for (size_t k = 0; k < 2; ++k) {
                if (leaves[k] >= objects().size()) return fail("Missing Dravel pitfall leaf");
                env::Object& leaf = objects()[leaves[k]];
                if (leaf.bounds) leaf.data = openings[k];
            }
            if (a == 1024) t.clock = 0;
            return {};
        }
        default:
            return {};
    }
}

Status Phase::collapse(size_t index, uint16_t c) {
    env::Trigger& t = triggers()[index];
    const bool falling = t.kind == 7;
    // The count is stored without the running bit, so the trigger pauses after each step. It goes
    // on from this count only if the bit is set again before the next run.
    t.clock = c & kCount;
    if (t.target >= objects().size()) return fail("Missing Morvek 2 collapsing platform");
    env::Object& o = objects()[t.target];
    if (o.actor) MORVEK_TRY(rumble(*o.actor, RumbleAction::Scenery));
    std::optional<terrain::Surface> found;
    if (falling) {
        // The probe starts 500 above the platform and is taken before the platform moves. The
        // surface it finds is reused when the fall ends.
        found = MORVEK_TRY(sample(offset(o.position, 0, -500, 0)));
        if (found) {
            int16_t& fifth = surface(*found).bounds[2];
            fifth = w::add16(fifth, 2);
        }
        o.position.y = w::add32(o.position.y, 20);
    }
    MORVEK_TRY(sound(o.position, kCollapseSound));
    // Kind 6 shakes for 30 steps and kind 7 sinks for 40; beyond that the rest of the method ends
    // the platform for good.
    if (c <= (falling ? 40 : 30)) return {};
    if (falling && c == 41) MORVEK_TRY(sound(o.position, kBreakSound));
    // An exact step, not a limit: a platform broken by a blow arrives with step 51 and gets no
    // second burst.
    if (c == (falling ? 41 : 31)) {
        if (!o.bounds) return fail("Missing Morvek 2 falling model");
        ev::Debris debris;
        debris.model = *o.bounds;
        debris.position = offset(node_position(o), -1000, 1000, -1000);
        debris.extent = {2000, 100, 2000};
        debris.velocity = {0, -128, 0};
        debris.speed = 10;
        debris.gravity = 15;
        MORVEK_TRY(emit(debris));
    }
    if (!falling) {
        MORVEK_TRY(sound(o.position, kBreakSound));
        // Kind 6 has not searched for its surface yet, so it does so now; kind 7 uses the one from
        // this step.
        found = MORVEK_TRY(sample(offset(o.position, 0, -500, 0)));
    }
    if (found) {
        auto& s = surface(*found);
        // The low byte takes the number of triggers: with 12 triggers the attributes become
        // 0x440C.
        s.attributes = uint16_t(0x4400 | (triggers().size() & 0xFF));
        s.division = 0;
        if (falling) s.bounds[2] = 0;
    }
    triggers()[index].clock = 0;
    retire(o);
    return {};
}

// Moves a rock one step while there is ground ahead, and otherwise stops and breaks it. The step
// has no count limit; the terrain ends it.
Status Phase::roll(size_t index, uint16_t c) {
    env::Trigger& t = triggers()[index];
    if (t.target >= objects().size()) return fail("Missing Morvek 2 rolling rock");
    env::Object& rock = objects()[t.target];
    int32_t sx = t.position.x;
    int32_t sz = t.position.z;
    std::optional<int32_t> floor;
    MORVEK_TRY(sample(offset(rock.position, sx, 0, sz), &floor));
    // The floor ahead must lie at least 250 below the rock's position. For a rock at y 1000, a
    // floor at 1200 gives 950 and stops it, as does no floor at all.
    if (floor && w::sub32(*floor, 250) >= rock.position.y) {
        if (collision::Slot* slot = world.collision.get_mut(rock.model)) slot->flags = kRollingFlags;
        const int32_t h = w::sub32(*floor, 500);
        // The rock rides 500 above the floor. From y 1000, a floor at 1600 is close enough to snap
        // to 1100, while one at 2000 is a drop: it falls 250 and goes sideways at half speed.
        if (std::abs(int64_t(h) - rock.position.y) >= 151) {
            sx >>= 1;
            sz >>= 1;
            rock.position.y = w::add32(rock.position.y, 250);
        } else {
            rock.position.y = h;
        }
        rock.position.x = w::add32(rock.position.x, sx);
        rock.position.z = w::add32(rock.position.z, sz);
        rock.data = w::add32(rock.data, 113);
        if (rock.model < world.scene.models.size()) {
            scene::Model& node = world.scene.models[rock.model];
            // Edited as a copy and handed back through set_local. The node's y is set outright,
            // 500 below the rock's position, while x and z move by the step.
            math::Matrix local = node.local;
            local.translation = {w::add32(local.translation.x, sx), w::add32(rock.position.y, 500),
                                 w::add32(local.translation.z, sz)};
            node.set_local(local);
        }
        // Sounds on steps 1, 17, 33 and so on, once in sixteen.
        if (((c - 1) & 15) == 0) MORVEK_TRY(sound(rock.position, kRollSound));
        t.clock = run(c);
        return {};
    }
    t.clock = 0;
    if (collision::Slot* slot = world.collision.get_mut(rock.model)) slot->flags = kRestingFlags;
    MORVEK_TRY(sound(rock.position, kRockStopSound));
    if (!rock.bounds) return fail("Missing Morvek 2 rock model");
    ev::Debris debris;
    // The debris needs the model index, so it is built before the rock is retired.
    debris.model = *rock.bounds;
    debris.position = node_position(rock);
    debris.extent = {0, -1500, 0};
    debris.velocity = {0, -512, 0};
    debris.speed = 180;
    debris.gravity = 10;
    MORVEK_TRY(emit(debris));
    retire(rock);
    return alarm(rock.position);
}

Status Phase::objects_placed() {
    std::vector<uint64_t> evicted;
    // Items are published before the objects, and any model evicted on the way has its bait
    // released at once.
    MORVEK_TRY(events.adapter.publish_items(world.items, world.scene, world.collision, evicted));
    for (const uint64_t model : evicted) world::items::release_baited(world, model);
    for (size_t i = 0; i < objects().size(); ++i) {
        // Activation runs for every object, since it also settles collision and can deactivate;
        // only a result of 1 goes on to be drawn.
        const uint8_t active = MORVEK_TRY(
            environment().activate_object(i, level(), view, world.collision, math()));
        if (active != 1) continue;
        env::Object& o = objects()[i];
        if (!o.bounds) return fail("Missing Morvek 2 visible object model");
        if (o.kind == kHanging && o.param != 0) {
            if (o.phase >= kFallEnd) {
                o.phase = 0;
                o.param = 0;
                retire(o);
                continue;
            }
            if (o.phase == 30) MORVEK_TRY(sound(o.position, kFallSound));
            if (!o.captured_angle) {
                // The stored attacker is checked against the agent list, and the object's own
                // angle is used when there is none.
                const bool hit_by_actor = o.actor && *o.actor < world.agents.size();
                // Captured once, so the attacker turning later does not swing an object already
                // falling.
                o.captured_angle = hit_by_actor ? world.agents[*o.actor].actor.rotation.y : o.angle;
            }
            for (const auto& posed : env::scenery::Model::poses(i, o, *o.captured_angle, math()))
                if (posed) frame.models.push_back(*posed);
            continue;
        }
        // The data value is an angle for two sorts of object: the roll of a rock goes in the first
        // place, the opening of a pitfall leaf in the third.
        const int16_t first = o.kind == 9 ? int16_t(o.data) : 0;
        const int16_t third = o.kind == kPitfallLeaf || o.kind == kOpenLeaf ? int16_t(o.data) : 0;
        frame.models.push_back({env::scenery::source::Dynamic{i}, *o.bounds, false, o.position, {first, o.angle, third}});
        if (o.kind == kTorch) MORVEK_TRY(torch(i));
    }
    return {};
}

// Called only for an object just placed, whose bounds have been checked, so the model index is
// read without another test.
Status Phase::torch(size_t i) {
    env::Object& o = objects()[i];
    // The model's height offset; a model without one counts as 0.
    const auto& heights = level().scenery_models;
    const int32_t rise = *o.bounds < heights.size() ? heights[*o.bounds][1] : 0;
    const int32_t size = torch_size(rise);
    const Vector3<int32_t> node = node_position(o);
    // With rise -50 the flame sits 250 above the node and its light 220 above; with rise 0 they
    // sit 150 and 50 above. Other sizes keep the light at the flame.
    const Vector3<int32_t> at = offset(node, 0, 2 * rise - 150, 0);
    MORVEK_TRY(flame(at, size, o.phase));
    Vector3<int32_t> lit = at;
    if (size == 768) lit.y = w::add32(node.y, 2 * rise - 120);
    if (size == 1280) {
        lit.y = w::add32(node.y, 2 * rise - 50);
        if (o.data != 0) lit.x = w::add32(lit.x, 50);
    }
    if (auto light = fire_light(size, lit)) frame.lights.push_back(*light);
    return {};
}

}  // namespace

// Runs the phase in a fixed order. Existing fire is tested for contacts before new flames are
// made, and objects are placed last so that this frame's moves show. A failure returns no frame,
// but the changes made to the world until then remain.
Result<environment::scenery::Frame> World::update_environment(const assets::Assets& assets, environment::Events& sink) {
    Adapter adapter(effects, assets.resources.math, assets.effect_rules, instances, random, sink);
    // Set before any event can be emitted through the adapter.
    adapter.bounds = assets.level.objects.bounds;
    AlertSink events(adapter, {ai, assets.combat_rules.alert_raise, difficulty, adapter});
    environment::scenery::Frame frame;
    Phase phase{*this, assets, events, frame, view()};
    phase.flicker();
    MORVEK_TRY(environment.fire.contacts(agents, collision, events));
    MORVEK_TRY(phase.emitters());
    MORVEK_TRY(phase.burning_floor());
    // A nonzero latch holds back contacts and triggers, while flames, lights and object placement
    // go on.
    if (environment.latch == 0) {
        MORVEK_TRY(phase.contacts());
        MORVEK_TRY(phase.triggers_running());
    }
    MORVEK_TRY(phase.objects_placed());
    return frame;
}

}  // namespace morvek_core::morvek2::world
