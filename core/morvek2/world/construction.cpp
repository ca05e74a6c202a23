/*
 * Builds a `World` from a layout, a start choice and loaded assets. `create` sets the seed, area,
 * sequence and difficulty first, because the actor builders read them, then adds the player, the
 * layout's cast, the environment, the pickups and the camera. An actor goes through
 * `create_defined_actor`, which stores what `build_actor` returns; placed actors then pass through
 * `configure_actor`. `agents` and `instances` grow in step, so one index names an actor in both
 * and marks its colliders' owner. A failed step returns an error and the unfinished world is
 * dropped.
 */
#include <algorithm>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
namespace wrap = morvek_assets::wrap;
namespace campaign = morvek_assets::morvek2::campaign;
namespace registry = morvek_assets::morvek2::registry;

namespace {

constexpr int16_t kStillStand = 0x0700;
constexpr int16_t kIdle = 0x0000;
// Flag bits the construction sets: weapon held out, four-field program.
constexpr uint32_t kWeaponOut = 0x2;
constexpr uint32_t kFourFieldProgram = 0x10;
constexpr uint16_t kBodyFlags = 0x2000;
// Taken off y when an actor is built. `configure_actor` writes the layout's position unchanged, so
// in `create` only the player keeps this offset.
constexpr int16_t kLift = 10;
constexpr size_t kLastWeaponSlot = rig::kAttachments - 1;
constexpr uint16_t kHeroDefinition = 0;
constexpr uint16_t kDrawnHero = 2;
constexpr uint16_t kLastSheathedSequence = 93;
// The single-program code whose actor player one's pad drives.
constexpr uint16_t kPlayerOneProgram = 0x0001;
constexpr std::array<size_t, 5> kUnlockedItems{1, 4, 5, 12, 15};

bool second_body(int16_t kind) { return kind == 113 || kind == 117 || kind == 229; }

// The weapon held out: the drawn stance of `kind` when it has one, the
// drawn-weapon state, then the weapon attached.
Status draw_weapon(actor::Actor& a, int16_t kind, rig::Rig& rig, size_t slot, collision::Collision& collision,
                   const actor::Resources& resources) {
    // A kind without the drawn clip keeps its current motion but still becomes Ready and gets its
    // weapon.
    if (const auto clip = resources.registry.clip(kind, actor::kDrawnIdle))
        MORVEK_TRY(a.motion.select_clip(actor::kDrawnIdle, *clip, *resources.clips));
    a.state = actor::State::Ready;
    a.flags |= kWeaponOut;
    return a.set_weapon(rig, slot, collision, resources, 0);
}

// The standing and crouched sight ranges of a view distance: the crouched
// ones seven tenths of the standing ones.
ai::sight::Ranges sight_ranges(int32_t w) {
    ai::sight::Ranges r;
    r.standing = {wrap::sub32(w, 4000), wrap::sar32(w, 1), wrap::add32(w, 2000)};
    // Multiplying before dividing keeps the precision. For w = 20000 the standing ranges are
    // 16000, 10000 and 22000, the crouched ones 11200, 7000 and 15400.
    r.crouched = {wrap::div32(wrap::sub32(wrap::mul32(7, w), 28000), 10),
                  wrap::div32(wrap::sub32(wrap::mul32(4, w), wrap::div32(w, 2)), 10),
                  wrap::div32(wrap::add32(wrap::mul32(7, w), 14000), 10)};
    return r;
}

// One entry per agent in index order, so the player comes first.
std::vector<mission::Member> members(const std::vector<ai::runtime::Agent>& agents) {
    std::vector<mission::Member> out;
    out.reserve(agents.size());
    for (const ai::runtime::Agent& agent : agents)
        out.push_back({agent.actor.health, std::nullopt, wrap::to_u16(agent.actor.definition_kind())});
    return out;
}

}  // namespace

Result<World> World::create(const morvek_assets::morvek2::layout::Layout& layout, const Start& start,
                            const assets::Assets& assets) {
    if (start.hero > 2 || start.difficulty < 1 || start.difficulty > 3)
        return fail("Invalid Morvek 2 hero or difficulty");
    // The assets are loaded for one map, sequence and hero; a layout made for another would be
    // built from the wrong tables.
    if (layout.map != assets.level.index || layout.sequence != assets.sequence || start.hero != assets.hero)
        return fail("Morvek 2 layout or hero does not match its resources");
    const std::vector<campaign::Sequence>& sequences = assets.campaign.sequences;
    if (layout.sequence >= sequences.size()) return fail("Missing Morvek 2 mission descriptor");
    const campaign::Sequence& sequence = sequences[layout.sequence];
    // Null when the sequence names no successor or one past the end of the campaign.
    const campaign::SequenceKind* following =
        sequence.next && *sequence.next < sequences.size() ? &sequences[*sequence.next].kind : nullptr;

    World w;
    w.stage_collision = *assets.level.collision;
    // The programs, environment and loot all draw on this one generator, so reordering the calls
    // that take it can change what a seed produces.
    w.random = random::Random(start.seed);
    w.area = layout.map;
    w.sequence = wrap::to_u16(int64_t(layout.sequence));
    w.difficulty = start.difficulty;
    // Holds because the player is the first actor created below and so gets index 0; nothing may
    // be added to `agents` before it.
    w.player_id = 0;
    w.mission = MORVEK_TRY(mission::Mission::create(sequence, following, 0));
    w.camera = camera::Camera::make(assets.camera_tables);
    w.controls.wall_allowed = true;
    w.controls.death_music = true;
    w.controls.transition_ready = true;
    w.fallback_point = {layout.start[0], layout.start[1], layout.start[2]};

    // Rounded down to a multiple of 16: 17000 becomes 16992.
    w.view_distance = assets.draw_distance & ~int32_t(0xF);
    w.ai = ai::runtime::System::create(sight_ranges(w.view_distance));

    const auto hero = int16_t(start.hero);
    const Vector3<int32_t> origin{layout.start[0], layout.start[1], layout.start[2]};
    const size_t player =
        MORVEK_TRY(w.create_defined_actor(hero, hero, origin, wrap::to_i16(layout.facing & 0xFFFF), assets));
    w.agents[player].actor.inventory = start.inventory;
    // A new agent's programs are Disabled, which no pad reaches: the player
    // is driven by player one's.
    MORVEK_TRY(w.agents[player].behavior.assign(kPlayerOneProgram, w.area, w.difficulty, w.random));
    w.controls.unlocked_items = {};
    for (const size_t item : kUnlockedItems) w.controls.unlocked_items[item] = true;

    for (const morvek_assets::morvek2::layout::Actor& placed : layout.actors) {
        // A kind outside the loaded cast is skipped without an error and takes no index, so an
        // actor's index can differ from its place in the layout.
        if (std::find(assets.cast.begin(), assets.cast.end(), placed.kind) == assets.cast.end()) continue;
        // Built at the origin with no facing; `configure_actor` supplies the real place, yaw and
        // program.
        const size_t slot = MORVEK_TRY(w.create_defined_actor(placed.kind, placed.kind, {}, 0, assets));
        MORVEK_TRY(w.configure_actor(slot, placed, assets));
    }

    w.environment =
        MORVEK_TRY(environment::Environment::create(assets.level, w.scene, assets.resources.math, w.random));
    // Set after `create`, whose result replaces the whole environment.
    w.environment.scrolls = assets.texture_scrolls;

    for (const assets::Pickup& pickup : assets.pickups)
        MORVEK_TRY(w.items.insert(morvek2::items::pickup::Pickup::resting(pickup.first, pickup.second), w.scene.models,
                                  w.collision));

    // Needs the camera's actor to exist in both `agents` and `instances`, or it fails.
    MORVEK_TRY(w.update_camera(assets, true));
    w.initialize_activation(assets.resources.math);
    // Taken once the whole cast is in place, so that the mission's list has an entry for each
    // agent.
    w.mission.initialize(members(w.agents), wrap::to_u16(int64_t(start.hero)));
    return w;
}

// Half extents, with the width serving for both x and z. A dead actor's box is a quarter as tall:
// a height of 1600 gives 800 alive and 200 dead.
Vector3<int16_t> World::body_half_box(const actor::Actor& a, bool dead) {
    const int16_t width = a.dimensions[0];
    const int16_t height = a.dimensions[1];
    return {int16_t(width / 2), int16_t(dead ? height / 8 : height / 2), int16_t(width / 2)};
}

Result<size_t> World::create_defined_actor(int16_t definition, int16_t kind, const Vector3<int32_t>& position,
                                           int16_t facing, const assets::Assets& assets) {
    // Read before building, because the colliders record it as their owner. If the build fails,
    // neither list grows.
    const size_t slot = agents.size();
    BuiltActor built = MORVEK_TRY(build_actor(slot, definition, kind, position, facing, assets));
    agents.push_back(std::move(built.agent));
    instances.push_back(std::move(built.instance));
    return slot;
}

// Adds nodes and colliders to the world but leaves the agent for the caller to store at `slot`.
// `kind` picks the record, model and weapon; `definition` decides the drawn stance and the cast
// slot.
Result<BuiltActor> World::build_actor(size_t slot, int16_t definition, int16_t kind, const Vector3<int32_t>& position,
                                      int16_t facing, const assets::Assets& assets) {
    const actor::Resources& resources = assets.resources;
    const registry::Actor* record = resources.registry.actor(kind);
    if (record == nullptr) return fail("Missing Morvek 2 actor");
    const auto model = assets.rigs.find(record->model);
    if (model == assets.rigs.end()) return fail("Missing Morvek 2 actor model");
    const std::vector<morvek_assets::model::Part>& parts = model->second->parts;

    actor::Actor a = MORVEK_TRY(actor::Actor::with_definition(kind, definition, parts, resources));
    a.position = {position.x, wrap::sub32(position.y, kLift), position.z};
    a.previous = a.position;
    rig::Rig rig = rig::Rig::bind(a, scene, resources.math);
    a.rotation.y = facing;

    if (second_body(kind)) {
        if (rig.joints.size() < 2) return fail("Missing Morvek 2 body joint");
        collision::Slot* second = MORVEK_TRY(collision.insert(rig.joints[1]));
        second->owner = slot;
        second->flags = kBodyFlags;
        // Keeps the upright size even for an actor without health, unlike the main body box below.
        second->size = body_half_box(a, false);
        second->offset = kind == 113 ? Vector3<int16_t>{0, -500, 0} : Vector3<int16_t>{0, 0, -1000};
    }

    for (const morvek_assets::morvek2::weapons::Part& part : resources.weapons.parts) {
        // An actor whose weapon has no part with a model simply gets no attachment; a part naming
        // a model that is not loaded is an error.
        if (part.id != record->weapon() || !part.model) continue;
        const auto weapon = assets.weapon_models.find(*part.model);
        if (weapon == assets.weapon_models.end()) return fail("Missing Morvek 2 weapon model");
        if (part.joint >= rig.joints.size()) return fail("Missing Morvek 2 weapon bone");
        if (part.kind > kLastWeaponSlot) return fail("Invalid Morvek 2 weapon slot");
        // A child of the joint's node, so the weapon follows the joint as it moves.
        const size_t node = scene.add(rig.joints[part.joint], math::Matrix{});
        const motion::Pose pose = MORVEK_TRY(motion::Pose::create(weapon->second));
        pose.bind(scene, node, resources.math);
        rig.attachments[part.kind] = node;
    }

    if (rig.joints.empty()) return fail("Missing Morvek 2 body joint");
    collision::Slot* body = MORVEK_TRY(collision.insert(rig.joints[0]));
    body->owner = slot;
    body->flags = kBodyFlags;
    body->size = body_half_box(a, a.health == 0);

    // Comes after the loop above, since the weapon is set through the rig's attachments.
    // Definition 2 always starts drawn, definition 0 only from sequence 94 on.
    if (definition == kDrawnHero || (definition == kHeroDefinition && sequence > kLastSheathedSequence))
        MORVEK_TRY(draw_weapon(a, kind, rig, slot, collision, resources));

    // Computed in 16 bits and rounded down to a multiple of 16: a draw distance of 17000 with a
    // sight step of 2 gives 13000, then 12992.
    const int16_t sight = wrap::to_i16(
        int32_t(wrap::sub16(wrap::to_i16(assets.draw_distance), wrap::mul16(2000, record->sight_step()))) & ~0xF);
    // The actor is moved from here, so everything that needs `a` must come before.
    BuiltActor built{ai::runtime::Agent::create(std::move(a), 0, sight, {}), {}};
    MORVEK_TRY(built.agent.behavior.assign(0, area, difficulty, random));

    const auto cast = std::find(assets.cast.begin(), assets.cast.end(), definition);
    built.instance.rig = std::move(rig);
    // The third kind of the cast gets `kCastSlotBase` + 2; a definition outside the cast gets the
    // hero's slot.
    built.instance.cast_slot = cast == assets.cast.end() ? kHeroCastSlot
                                                         : wrap::to_u8(kCastSlotBase + (cast - assets.cast.begin()));
    built.instance.bounds_height = MORVEK_TRY(actor::model_bounds(parts)).height;
    return built;
}

Status World::configure_actor(size_t slot, const morvek_assets::morvek2::layout::Actor& placed,
                              const assets::Assets& assets) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    const actor::Resources& resources = assets.resources;
    ai::runtime::Agent& agent = agents[slot];
    actor::Actor& a = agent.actor;
    Instance& instance = instances[slot];

    const int16_t kind = a.definition_kind();
    // The idle clip, where there is one, is selected last and replaces the still stand. A kind
    // without a still stand starts with its weapon drawn instead.
    if (const auto still = resources.registry.clip(kind, kStillStand)) {
        MORVEK_TRY(a.motion.select_clip(kStillStand, *still, *resources.clips));
        if (const auto idle = resources.registry.clip(kind, kIdle))
            MORVEK_TRY(a.motion.select_clip(kIdle, *idle, *resources.clips));
    } else {
        MORVEK_TRY(draw_weapon(a, kind, instance.rig, slot, collision, resources));
    }

    a.position = {placed.position[0], placed.position[1], placed.position[2]};
    // Must be set before the patrol is created, which takes it as an argument.
    agent.behavior.home = a.position;
    const uint16_t placed_kind = uint16_t(a.kind);
    // Only the low byte's high digit counts in the first test: kind 26 is 0x1A, so it starts with
    // no target. Other kinds start with the player as theirs.
    const bool untargeted = (placed_kind & 0xF0) == 0x10 || (a.kind >= 106 && a.kind <= 110);
    a.target = untargeted ? std::nullopt : std::optional<size_t>(player_id);

    const bool four_field = MORVEK_TRY(agent.behavior.programs.assign(placed.program, area, difficulty, random));
    // The code's low digit alone: 0x2128 gives 8.
    agent.behavior.layout_idle = MORVEK_TRY(ai::Program::from_code(placed.program & 0xF));
    // Or-ed in, so a flag that is already set survives a code of the other form.
    agent.behavior.has_suspicious_program = agent.behavior.has_suspicious_program || four_field;
    if (four_field) a.flags |= kFourFieldProgram;

    a.rotation.y = placed.facing();
    agent.behavior.patrol = ai::patrol::Patrol::create(placed.waypoints, agent.behavior.home);
    // The layout's own slot number, not the index into `agents`.
    agent.slot = wrap::to_i16(int64_t(placed.slot));
    a.inventory = inventory::Inventory::for_actor(wrap::to_u16(kind), assets.loot, random);

    if (instance.rig.root >= scene.models.size()) return fail("Invalid Morvek 2 rig");
    // The node was bound at the build position. Only its translation changes here; the yaw set
    // above stays on the actor until its root is next written.
    math::Matrix root = scene.models[instance.rig.root].local;
    root.translation = a.position;
    scene.models[instance.rig.root].set_local(root);
    return {};
}

}  // namespace morvek_core::morvek2::world
