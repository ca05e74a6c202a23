/*
 * Builds the synthetic data the second game's tests run on, from single records up to whole discs
 * and native sessions. Small builders make registries, clips, weapons and collision grids in code,
 * while area builders write a disc image and read it back through the loaders. Many later worlds
 * start from an earlier one and change a few fields: the control world leads to the attack, death
 * and duel worlds, and the session disc to the story and campaign discs. Clip tables are shared as
 * const, so a builder copies the table, edits the copy and installs a new pointer. Costly discs
 * and sessions are function-local statics, and whoever wants to change one works on a copy.
 */
#include "tests/support/morvek2_world.h"

#include <initializer_list>
#include <array>
#include <memory>
#include <tuple>
#include <utility>

#include <algorithm>

#include "tests/support/acm_writer.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "assets/wrap.h"
#include "core/morvek2/input.h"

namespace morvek_test {

namespace registry = morvek_assets::morvek2::registry;
namespace motions = morvek_assets::morvek2::motions;

namespace {

// Kinds made here share the model, weapon, health and skill, so they differ only in their number
// and their clips until the caller changes the returned record, as the armed kinds do with
// set_weapon.
registry::Actor world_definition(int16_t kind, std::vector<registry::Registration> clips) {
    registry::Actor a;
    a.kind = kind;
    a.model = "body";
    a.value_2 = kHumanoidHealth;
    a.set_weapon(0x0102);
    a.value_14 = kHumanoidTurn;
    a.value_16 = 3;
    a.set_skill(kHumanoidSkill);
    a.motions = std::move(clips);
    return a;
}

// The one joint track is copied to every humanoid joint, so a pose sampled from such a clip is the
// same at each joint and a test can check any of them. The root track is taken by value and moved
// in.
motions::Clip humanoid_clip(int16_t id, int16_t frames, int16_t blend, Track root, const Track& joint) {
    motions::Clip c;
    c.id = id;
    c.frames = frames;
    c.blend = blend;
    c.root = std::move(root);
    c.joints.assign(kHumanoidJoints, joint);
    return c;
}

}  // namespace

// The dog is given no clips of its own while the humanoid kinds are. The idle motion names
// kIdleClip in the kinds' own lists and kSharedIdleClip in the shared list, so the clip a lookup
// returns tells which of the two lists answered.
registry::Registry morvek2_registry() {
    const std::vector<registry::Registration> own = {
        {kIdle, kIdleClip}, {kWalk, kWalkClip}, {kStill, kStillClip}, {kBlend, kBlendClip}};
    registry::Registry r;
    r.edition = morvek_assets::morvek2::edition::Edition::Japan;
    r.actors = {world_definition(kHumanoid, own), world_definition(kDog, {}), world_definition(kImmortal, own),
                world_definition(kSquare, own), world_definition(kLarge, own)};
    r.motions = {{kIdle, kSharedIdleClip}, {kWalk, kWalkClip}};
    // Sized for every map up front, so indexing the casts by a map number stays in range although
    // each cast is empty.
    r.casts.resize(registry::kMaps);
    return r;
}

// The clips cover the shapes playback has to handle: a moving root with a joint that peaks halfway
// (walk), constant tracks (idle), a clip of no frames with a single key (still) and one with a
// long blend of 12 frames out of 20.
motions::Clips morvek2_clips() {
    motions::Clips clips;
    // Reading c.id beside std::move(c) is sound, since the move is only a cast here and an integer
    // survives it anyway. emplace keeps an entry that is already there, so of two clips with one
    // id the first added stays.
    const auto add = [&](motions::Clip c) { clips.emplace(c.id, std::move(c)); };
    add(humanoid_clip(kIdleClip, 30, 0, still(30, 0, 4096, 0), still(30, 0, 0, 0)));
    motions::Clip walk = humanoid_clip(kWalkClip, 30, 4, {key(0, 0, 4096, 0), key(30, 300, 4096, 600)},
                              {key(0, 0, 0, 0), key(15, 0, 256, 64), key(30, 0, 512, 0)});
    // value_8 and value_10 are the clip's speeds along x and z, the fields moving_clip fills from
    // speed_x and speed_z. A negative z speed is forward, as a body at facing 0 looks along -z.
    walk.value_8 = 0;
    walk.value_10 = -40;
    add(std::move(walk));
    add(humanoid_clip(kStillClip, 0, 0, {key(0, 10, 4096, 20)}, {key(0, 100, 200, 300)}));
    add(humanoid_clip(kBlendClip, 20, 12, still(20, 120, 4096, 240), still(20, 1200, -600, 36)));
    add(humanoid_clip(kSharedIdleClip, 30, 0, still(30, 0, 4096, 0), still(30, 0, 0, 0)));
    return clips;
}

// The blade sits on joint 11 and both attack rows carry bit 11 in their joint mask, which is what
// ties the rows to this part. Move the blade to another joint and the masks have to move with it.
morvek_assets::morvek2::weapons::Weapons morvek2_weapons() {
    namespace weapons = morvek_assets::morvek2::weapons;
    weapons::Weapons w;
    weapons::Part blade;
    blade.id = 0x0102;
    blade.model = "katana";
    blade.joint = 11;
    blade.kind = 1;
    blade.centre = {0, 120, 0};
    blade.radius = 40;
    w.parts = {blade};
    // id, power, steering, combo, contact start and end, trail start and end, joints
    w.attacks = {{kWalkClip, 10, 2, 12, 5, 9, 0, 0, 1u << 11}, {kBlendClip, 20, 0, 0, 3, 6, 3, 8, 1u << 11}};
    return w;
}

// Puts the registry, clips, weapons and math together. The clips sit behind a shared pointer to
// const, so copying the resources shares one table; a fixture that needs more clips copies the
// table first and swaps the pointer.
morvek_core::morvek2::actor::Resources morvek2_resources() {
    morvek_core::morvek2::actor::Resources resources;
    resources.registry = morvek2_registry();
    resources.clips = std::make_shared<const motions::Clips>(morvek2_clips());
    resources.weapons = morvek2_weapons();
    resources.math = synthetic_math();
    return resources;
}

std::vector<morvek_assets::model::Part> humanoid_parts() { return part_chain(kHumanoidJoints, {8, -60, 4}); }

std::vector<morvek_assets::model::Part> dog_parts() { return part_chain(4, {20, -30, 10}); }

// --- Actor bodies ---------------------------------------------------------

namespace {

// A clip that keeps the body in its rest pose and carries its motion only in the two speed fields,
// so whatever displacement a test sees comes from the speeds and not from the root track.
motions::Clip moving_clip(int16_t id, int16_t frames, int16_t speed_x, int16_t speed_z) {
    motions::Clip c = humanoid_clip(id, frames, 0, still(frames, 0, 4096, 0), still(frames, 0, 0, 0));
    c.value_8 = speed_x;
    c.value_10 = speed_z;
    return c;
}

// The collider's centre lies three radii out along y from the joint: a radius of 30 gives a centre
// of (0, 90, 0), while a radius of 0 leaves a point at the joint itself.
morvek_assets::morvek2::weapons::Part blade(int16_t id, uint16_t joint, int16_t radius) {
    morvek_assets::morvek2::weapons::Part p;
    p.id = id;
    p.model = "blade";
    p.joint = joint;
    p.kind = 1;
    p.centre = {0, int16_t(3 * radius), 0};
    p.radius = radius;
    return p;
}

}  // namespace

// Starts from the plain resources and adds three armed kinds, their clips and their weapon parts.
// Each kind gets its own weapon word, so the parts found for a body depend on its definition
// alone.
morvek_core::morvek2::actor::Resources morvek2_body_resources() {
    morvek_core::morvek2::actor::Resources resources = morvek2_resources();
    const std::vector<registry::Registration> armed = {{kIdle, kIdleClip}, {kWalk, kWalkClip},
                                                       {kRun, kRunClip},   {kSlash, kSlashClip},
                                                       {kBeyondStates, kWalkClip}, {kStunHurt, kBlendClip},
                                                       {kPoisonHurt, kSlashClip},  {kDazeHurt, kSlashClip},
                                                       {kPoisonDeath, kIdleClip}};
    // Only the swordsman also plays the blend motion; the other two armed kinds have no
    // registration for it.
    std::vector<registry::Registration> swordsman = armed;
    swordsman.push_back({kBlend, kBlendClip});
    const std::array<std::pair<int16_t, int16_t>, 3> weapons = {
        {{kSwordsman, kOneHandedWeapon}, {kDualWielder, kTwoHandedWeapon}, {kBadJoint, kBadJointWeapon}}};
    for (const auto& [kind, weapon] : weapons) {
        registry::Actor a = world_definition(kind, kind == kSwordsman ? swordsman : armed);
        a.set_weapon(weapon);
        resources.registry.actors.push_back(std::move(a));
    }

    // The table behind the resources is const and may be shared with copies, so the additions go
    // into a copy that then replaces the pointer.
    motions::Clips clips = *resources.clips;
    // The loop takes each clip by value because the elements of a braced list are const; the copy
    // is what can be moved into the table.
    for (motions::Clip c : {moving_clip(kRunClip, 30, 0, 40), moving_clip(kSlashClip, 10, 0, 12),
                            moving_clip(kJabClip, 8, 8, 0)})
        clips.emplace(c.id, std::move(c));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));

    auto& parts = resources.weapons.parts;
    // Parts of one weapon set keep the order they are pushed in: joints 11, 5, 10 and 4 with a
    // radius of 30, then one on joint 6 with no radius. Code that walks the set by position
    // depends on this order.
    for (const uint16_t joint : {11, 5, 10, 4}) parts.push_back(blade(kTwoHandedWeapon, joint, 30));
    parts.push_back(blade(kTwoHandedWeapon, 6, 0));
    parts.push_back(blade(kBadJointWeapon, 20, 25));
    return resources;
}

// Adds a scene root first, then binds two actors 3,000 apart along x. The rigs hold node numbers
// into this stage's scene, so the scene and the rigs have to be moved together, as RunArea::create
// does.
BodyStage BodyStage::create(const morvek_core::morvek2::actor::Resources& resources) {
    BodyStage stage;
    stage.scene.add(std::nullopt, morvek_core::math::Matrix{});
    const std::array<int16_t, 2> kinds = {kSwordsman, kDualWielder};
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto a = morvek_core::morvek2::actor::Actor::with_definition(kinds[i], kinds[i], humanoid_parts(), resources)
                     .value();
        a.position = {int32_t(i) * 3000, 0, 1000};
        morvek_core::morvek2::rig::Rig rig = morvek_core::morvek2::rig::Rig::bind(a, stage.scene, resources.math);
        // Attachment slots 3 and 4 each get a node of their own under the rig's root, with an
        // identity-like default matrix, so code that places stowed weapons there has nodes to
        // write to.
        for (const size_t slot : {size_t(3), size_t(4)})
            rig.attachments[slot] = stage.scene.add(rig.root, morvek_core::math::Matrix{});
        stage.rigs.push_back(std::move(rig));
        stage.actors.push_back(std::move(a));
    }
    return stage;
}

namespace stage_collision = morvek_assets::morvek2::collision;
using morvek_assets::terrain::Node;

// Fills in what a collision file stores beside its surfaces: each cell's vertical extent and the
// surface at which each quarter band starts. The caller supplies the surfaces in the order they
// are to be searched; by custom here the higher ones come first.
stage_collision::Collision stage_grid(const StageGrid& grid) {
    stage_collision::Collision out;
    out.x = grid.x;
    out.z = grid.z;
    out.columns = grid.columns;
    out.rows = grid.rows;
    out.cell_size = grid.cell_size;
    std::vector<stage_collision::Cell>& cells = out.cells.edit();
    for (const std::vector<Node>& surfaces : grid.cells) {
        stage_collision::Cell& cell = cells.emplace_back();
        cell.surfaces = surfaces;
        // A cell without surfaces keeps its default extent and bands; the code below reads
        // surfaces[0] and must not run for it.
        if (surfaces.empty()) continue;
        // A surface reaches down to y + max(dy, 0) and up to y + min(dy, 0).
        auto bottom = [](const Node& n) { return int32_t(n.y) + std::max<int32_t>(n.dy, 0); };
        auto top = [](const Node& n) { return int32_t(n.y) + std::min<int32_t>(n.dy, 0); };
        // Up is -y, so low ends as the smallest y of the cell, its highest point, and high as the
        // largest. Starting from the first surface instead of zero keeps zero out of the extent
        // when the cell doesn't reach it.
        int32_t low = top(surfaces[0]), high = bottom(surfaces[0]);
        for (const Node& n : surfaces) {
            low = std::min(low, top(n));
            high = std::max(high, bottom(n));
        }
        cell.low = int16_t(low);
        cell.high = int16_t(high);
        // Band q starts at the first surface reaching the band's top.
        const int32_t range = high - low;
        // With flat surfaces at -50 and 0 the extent is -50 to 0, the range 50 and the tops 0, 12,
        // 25 and 37. Band 0 starts at surface 0; the other three lie below the upper surface and
        // start at surface 1, giving bands 0, 1, 1, 1.
        const int32_t tops[4] = {0, range / 4, range / 2, range * 3 / 4};
        for (size_t q = 0; q < 4; ++q) {
            size_t start = 0;
            while (start < surfaces.size() && bottom(surfaces[start]) < low + tops[q]) ++start;
            // The start always names a real surface: high is the largest bottom in the cell and no
            // band's top lies below it, so the search stops at that surface at the latest.
            cell.bands[q] = start;
        }
    }
    return out;
}

// One small grid for each terrain case. Heights are in tenths of a world unit, so the upper
// surface at -50 stands 500 above the floor. Cases with two surfaces list the upper one first.
stage_collision::Collision terrain_stage(TerrainStage stage) {
    const Node floor = flat_node(0, 0, 100, 100, 0, kPlainFloor);
    auto upper = [](uint16_t attributes, uint16_t division) {
        return flat_node(0, 0, 100, 100, -50, attributes, division);
    };
    switch (stage) {
    case TerrainStage::Flat:
        return stage_grid({.columns = 2,
                           .rows = 2,
                           .cells = {{floor},
                                     {flat_node(100, 0, 200, 100, 0, kPlainFloor)},
                                     {flat_node(0, 100, 100, 200, 0, kPlainFloor)},
                                     {flat_node(100, 100, 200, 200, 0, kPlainFloor)}}});
    case TerrainStage::SlopeX:
        return stage_grid({.cells = {{flat_node(0, 0, 100, 100, 0, kSlopeAlongX, 0xFFFF, 50)}}});
    case TerrainStage::SlopeZ:
        return stage_grid({.cells = {{flat_node(0, 0, 100, 100, 0, kSlopeAlongZ, 0xFFFF, 50)}}});
    case TerrainStage::Hole:
        // A division of 0xFFFE clears the lowest bit of the sub-cell mask, so one sub-cell of the
        // upper surface is missing. Hole and Mask differ only in the upper surface's attributes.
        return stage_grid({.cells = {{upper(kHoleFloor, 0xFFFE), floor}}});
    case TerrainStage::Mask:
        return stage_grid({.cells = {{upper(kPlainFloor, 0xFFFE), floor}}});
    case TerrainStage::Ceiling:
        return stage_grid({.cells = {{upper(kCeiling, 0xFFFF), floor}}});
    case TerrainStage::Water:
        return stage_grid({.cells = {{flat_node(0, 0, 100, 100, -20, kWater), floor}}});
    case TerrainStage::Enclosed:
        return stage_grid({.cells = {{flat_node(0, 0, 50, 100, 0, kEnclosed), flat_node(50, 0, 100, 100, 0, kPlainFloor)}}});
    case TerrainStage::Empty:
        return stage_grid({.columns = 2, .cells = {{floor}, {}}});
    // The size is zeroed after the grid has been built, so the extents and bands are ordinary and
    // only the division by the cell size is out of the ordinary for the code under test.
    case TerrainStage::ZeroSize: {
        stage_collision::Collision grid = stage_grid({.cells = {{floor}}});
        grid.cell_size = 0;
        return grid;
    }
    // Goes through the conversion from the main game's terrain instead of stage_grid, so its
    // extents and bands are those the converter works out.
    case TerrainStage::Imported:
        return stage_collision::Collision::from_dravel(terrain_map({{0, {flat_node(0, 0, 100, 100, 0)}}})).value();
    }
    // Each case returns; this serves a value outside the enumeration.
    return {};
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// AI agents

namespace morvek_test {

namespace morvek2_ai = morvek_core::morvek2::ai;
namespace ai_active = morvek2_ai::behavior::active;
namespace ai_fighter = morvek2_ai::combat::tactics::fighter;

// previous is set to the position as well, so the first update sees no movement from the default
// origin to here.
morvek_core::morvek2::actor::Actor ai_actor() {
    auto actor = morvek_core::morvek2::actor::Actor::with_definition(kHumanoid, kHumanoid, humanoid_parts(),
                                                                    morvek2_resources())
                     .value();
    actor.position = {-7000, 0, 12000};
    actor.previous = actor.position;
    actor.rotation.y = 1024;
    return actor;
}

std::vector<morvek_assets::morvek2::layout::Waypoint> ai_waypoints() {
    return {{-5000, 12000, 1, 30}, {-5000, 16000, 4, 0}};
}

// An agent whose behaviour holds a distinct value in field after field, around whichever active
// state the caller passes. The world and serialisation fixtures build on it, so changing a value
// here changes every busy or crowded world.
morvek2_ai::runtime::Agent agent_in(const morvek2_ai::behavior::Active& state) {
    const auto waypoints = ai_waypoints();
    morvek2_ai::runtime::Agent agent = morvek2_ai::runtime::Agent::create(ai_actor(), 3, 4000, waypoints);
    morvek2_ai::behavior::Behavior& b = agent.behavior;
    b.profile.overrides.idle = morvek_core::ai::profiles::Idle::Lookout;
    b.profile.selection = morvek2_ai::profiles::Selection{morvek_core::ai::profiles::Combat::Flanker,
                                                  morvek_core::ai::profiles::Idle::Patrol, 5, 9};
    b.profile.recruitment = morvek_core::ai::Recruitment::Requested;
    b.profile.recruited_by = 2;
    // 70,000 doesn't fit sixteen bits, and neither do the last evasion's 123,456; a record that
    // stores either more narrowly would lose it.
    b.profile.last_attack = 70000;
    b.bait = morvek2_ai::bait::Bait{300, {-6000, -40, 13000}};
    b.programs = {morvek2_ai::Program::Patrol, morvek2_ai::Program::Watch, morvek2_ai::Program::Flank, morvek2_ai::Program::Pursue};
    b.layout_idle = morvek2_ai::Program::Sleep;
    b.patrol.next = 1;
    b.patrol.wait = -12;
    b.patrol.turning = 4;
    b.forced = morvek2_ai::steering::ForcedInput{0x0010, 45};
    b.has_suspicious_program = true;
    b.recovering_confusion = true;
    b.active = state;
    b.memory = {-4000, 10, 15000};
    b.remembered_visibility = morvek2_ai::sight::Visibility::Suspicious;
    b.last_evasion = 123456;
    // The distance is the largest int32_t, while the two angles lie just inside a half turn either
    // way (-2047 and 2048 of 4096), so both signs and the upper edge are covered.
    agent.sight = {2147483647, -2047, 2048, {-1, -2, -3}};
    // No height at all ahead, a height above and two below the body: the missing value is the case
    // of no floor, which has to stay different from a height of 0.
    agent.surroundings.ahead = {std::nullopt, 0};
    agent.surroundings.behind = {-900, 0x0200};
    agent.surroundings.left = {4500, 0x0F00};
    agent.surroundings.right = {12, 0x8001};
    return agent;
}

// One value for each active state. The order is part of the contract: busy_world takes entries 0,
// 4 and 5 as the idle hero, the patroller and the fighter, and crowded_world goes round the list
// by index.
std::vector<morvek2_ai::behavior::Active> every_active_state() {
    // The same melee record serves the heavy fighter and the approach, so the two entries differ
    // by their state alone.
    const morvek2_ai::combat::Melee melee{9, true, {-300, 0, 250}};
    const morvek2_ai::combat::tactics::Fighter dog = ai_fighter::Dog{{255}, 7};
    return {
        ai_active::None{},
        ai_active::Sentry{{morvek2_ai::Program::Watch, morvek2_ai::sentry::Turning{3, 190}}},
        ai_active::Wander{morvek2_ai::wander::Waiting{120, 2}},
        ai_active::Sleep{{-451, morvek2_ai::sentry::Waiting{92}}},
        ai_active::Patrol{},
        ai_active::Combat{ai_fighter::Heavy{melee}},
        ai_active::Approach{melee},
        ai_active::GuardHome{{true, 200, ai_fighter::Ranged{{4, true}}}},
        ai_active::Flank{{true, dog}},
        ai_active::Wait{{5, 250}},
        ai_active::Pursue{{morvek2_ai::search::phase::Waiting{{1, 2}}, {-8000, 20, 9000}}},
        ai_active::Corpse{{{100, -200, 300}, true, -5, 8}},
        ai_active::Confusion{{morvek2_ai::alert::ConfusionPhase::Left, true, 14}},
        ai_active::Victory{morvek2_ai::status::victory::Victory{60}},
    };
}

}  // namespace morvek_test

// ---- One mission area on a synthetic Japanese disc ----------------------

namespace morvek_test {

namespace {

// A one-joint actor model whose triangle carries `tag`, with one texture.
std::pair<Bytes, Bytes> area_model(int16_t tag) { return {tagged_model(tag), texture_archive(small_tims(1))}; }

// The weapon is the second of the five record words; the others are the same for every area actor.
// A weapon of 0, as the story body has, leaves the actor unarmed.
ModuleActor area_actor(int16_t kind, std::string name, int16_t weapon,
                       std::vector<std::pair<int16_t, int16_t>> motions) {
    return {.kind = kind, .name = std::move(name), .words = {100, weapon, 64, 3, 2}, .motions = std::move(motions)};
}

// The root and the only joint follow one ramp over the clip's frames. A single joint is enough,
// since area_model writes models of one joint.
MotClip area_clip(int16_t id, uint16_t frames) {
    return {.id = id, .frames = frames, .root = ramp(int16_t(frames)), .joints = {ramp(int16_t(frames))}};
}

}  // namespace

// Sets up a complete small area that disc() then writes out. Tests change its fields between
// construction and disc(), so nothing here is encoded beyond the models and archives that are
// stored as bytes.
Morvek2Area::Morvek2Area() {
    const std::vector<std::pair<int16_t, int16_t>> own = {
        {0x0000, kAreaIdleClip}, {0x0003, kAreaWalkClip}, {0x0700, kAreaStillClip}, {0x0B00, kAreaDeathClip}};
    actors = {area_actor(0, "vend", kAreaHeroWeapon, own),
              area_actor(1, "quira", kAreaHeroWeapon, own),
              area_actor(2, "bren", kAreaHeroWeapon, own),
              area_actor(kAreaGuard, "guard", kAreaGuardWeapon, own),
              area_actor(kAreaCaptain, "captain", kAreaGuardWeapon, own),
              area_actor(kAreaHound, "hound", kAreaHoundWeapon, {{0x0000, kAreaIdleClip}}),
              area_actor(kAreaStranger, "wanderer", kAreaGuardWeapon, {{0x0000, kAreaStrangerClip}}),
              area_actor(kAreaStory, "storyb", 0, {{0x0000, kAreaIdleClip}})};
    shared_motions = {{0x0000, kAreaIdleClip}};
    // One cast for each of the three heroes, in hero order. The lists differ in length and
    // content, so a cast read for the wrong hero doesn't pass unnoticed.
    cast = {std::vector<int16_t>{kAreaGuard, kAreaCaptain, kAreaHound}, std::vector<int16_t>{kAreaGuard},
            std::vector<int16_t>{kAreaHound}};
    int16_t tag = 1;
    // Each model gets a tag of its own, 1 to 14 in this order, carried by its triangle; the story
    // model follows with 15. Other builders rely on the numbers: add_hero_registry_names gives its
    // aliases the tags of "vend" and "bren".
    for (const char* name : {"vend", "quira", "bren", "guard", "captain", "hound", "wanderer", "storyb", "venda",
                             "quiraa", "brena", "brena_m", "bren2", "bren2_m"})
        models.emplace(name, area_model(tag++));
    models.emplace(std::string(morvek_core::morvek2::world::assets::kStoryModel), area_model(tag++));
    // The guard's weapon set has two parts, and the second has no model, only a joint and a kind,
    // so code that loads a model for every part has to allow for one without.
    weapons = {.registry = {{.id = kAreaHeroWeapon, .model = "ninjato", .joint = 1, .kind = 1, .radius = 30},
                            {.id = kAreaGuardWeapon, .model = "katana", .joint = 1, .kind = 1, .radius = 40},
                            {.id = kAreaGuardWeapon, .joint = 2, .kind = 2},
                            {.id = kAreaHoundWeapon, .model = "fang", .joint = 0, .kind = 3, .radius = 20}},
               .attacks = std::vector<AttackRecord>{{.motion = kAreaWalkClip, .power = 10, .start = 2, .end = 6}},
               .models = {{"ninjato", tagged_model(40)}, {"katana", tagged_model(41)}, {"fang", tagged_model(42)}},
               .textures = texture_archive(small_tims(2))};
    clips = {.clips = {area_clip(kAreaIdleClip, 30), area_clip(kAreaWalkClip, 20), area_clip(kAreaStillClip, 0),
                       area_clip(kAreaDeathClip, 40)}};
    // The stranger's idle clip is only in the bundle of hero 1 on map 0; the area's own clip list
    // doesn't hold it. For the area's own hero and map, disc() adds a further bundle from the clip
    // list.
    bundles[{1, 0}] = mot({.clips = {area_clip(kAreaStrangerClip, 10)}});
    // Six cells, three along x by two along z, with every other one filled, so the occupied
    // numbers 0, 2 and 4 differ from the positions 0, 1 and 2 of the pieces.
    stage = {.grid = {.counts = {3, 1, 2}, .occupied = {0, 2, 4}}};
    for (auto variant : morvek_assets::morvek2::level::objects::kVariants) stage.variants[variant] = {};
    items.textures = item_textures(65);
    effect_rules.burn_parts[0] = 3;
    camera.modes.fill(1);
    campaign.sequences.resize(24);
    commands = {command_table({{.code = 0x111, .masks = {0x40}}}), command_table({}), command_table({})};
    combat.item_odds = {4, 3, 2};
    combat.alert_raise = {5, 6, 7};
    loot = {{.code = 3, .amounts = {1, 0, 2}}};
    collision_rules.assign(128, 0);
    spline_basis.resize(264);
    // The bytes run up in sevens and wrap at 256: byte 36 is 252, byte 37 is 259 - 256 = 3.
    // Neighbouring bytes differ, so a basis read at a wrong offset shows. The fixtures that need
    // true weights plant other tables over these.
    for (size_t i = 0; i < spline_basis.size(); ++i) spline_basis[i] = uint8_t(i * 7);
    intervals.resize(24);
    for (size_t m = 0; m < intervals.size(); ++m) intervals[m] = int16_t(30 + m);
}

// Writes the area onto a new disc: the module first, then models, weapons, motions, stage and
// items, then the tables poked into the executable. Each call builds everything again, and the
// disc can be added to afterwards before files() is taken.
Morvek2Disc Morvek2Area::disc() const {
    Morvek2Disc game(edition);
    // Every map gets a copy of the same three casts, so the cast found doesn't depend on which map
    // the area is on.
    std::vector<std::array<std::vector<int16_t>, 3>> casts(cast_maps, cast);
    game.module = game_module({.edition = edition,
                               .actors = actors,
                               .shared_motions = shared_motions,
                               .casts = casts,
                               .raw = {loot_records(loot)}});
    for (const auto& [name, files] : models) game.add_actor(name, files.first, files.second);
    game.add_weapon_files(weapons);
    // The method is const and the area's own bundles must stay as the test left them, so the
    // current hero's bundle is added to a copy.
    auto all_bundles = bundles;
    // A map past the game's 24 has no folder or bundle to write.
    if (hero < 3 && map < 24) {
        // try_emplace leaves a bundle the test has planted for this hero and map in place; only
        // when there is none are the area's clips written as one.
        all_bundles.try_emplace({uint32_t(hero), uint32_t(map)}, mot(clips));
        game.add_stage(uint32_t(map), stage);
    }
    for (const auto& [key, bytes] : all_bundles) game.add_motions(key.first, key.second, bytes);
    game.add_item_files(items);
    // The sprites' third archive is the item folder's, written above.
    namespace fx = morvek_assets::morvek2::effects;
    // The two archives share one layout but start in different rows, 0 and 64, so their pictures
    // don't land on each other when both are uploaded.
    for (const auto& [archive, count, row] : {std::tuple{&fx::kEffectArchive, effect_counts[0], uint16_t(0)},
                                              std::tuple{&fx::kObjectArchive, effect_counts[1], uint16_t(64)}})
        game.volume.add(std::string(archive->folder), std::string(archive->name), effect_archive(count, row));
    game.poke_ranges(morvek_test::effect_rules(effect_rules));
    game.plant_camera(camera);
    game.poke_ranges(sequence_table(campaign));
    game.plant_commands(commands);
    game.plant_combat(combat_blocks(combat));
    game.plant_loot_columns(loot_columns);
    game.plant_collision_rules(collision_rules);
    game.plant_spline_basis(spline_basis);
    // Planted by a function of its own because the tables overlap in memory and must go in a fixed
    // order; see plant_morvek2_math at the end.
    plant_morvek2_math(game);
    game.add_sound_banks({.intervals = intervals});
    return game;
}

morvek_assets::morvek2::layout::Layout Morvek2Area::layout() const {
    morvek_assets::morvek2::layout::Layout l;
    l.sequence = sequence;
    l.map = map;
    return l;
}

// Goes the whole way round, from fields to disc bytes and back through the loaders, on every call.
// Fixtures that need many worlds of one area keep the result in a static for that reason.
morvek_assets::Result<morvek_core::morvek2::world::assets::Assets> Morvek2Area::assets() const {
    const Morvek2Disc game = disc();
    const auto files = game.files();
    return morvek_core::morvek2::world::assets::Assets::equipped(game.input(files), hero, layout(), alternate);
}

}  // namespace morvek_test

namespace morvek_test {

namespace m2 = morvek_core::morvek2;

m2::terrain::Cursor busy_cursor() { return {m2::terrain::Surface{300, 2}, m2::terrain::Surface{299, 7}, 0xA203, 5}; }

m2::terrain::probe::Options busy_probe_options() { return {true, true}; }

m2::physics::Water busy_water() { return {m2::physics::Depth::Wading, -1200, 350}; }

// Each field holds a value unlike its neighbours', negative where its meaning allows, so a field
// that is dropped, swapped with another or read without its sign shows in a comparison.
m2::camera::Camera busy_camera() {
    m2::camera::Camera c;
    c.eye = {-4000, -900, 12000};
    c.look = {-3800, -700, 11000};
    c.roll = -360;
    c.mode = 17;
    c.previous = 4;
    c.direction = {-796, 1024};
    c.initial_pitch = -200;
    c.snap = false;
    c.underwater = true;
    c.view.rotation = {{{4096, 0, 0}, {0, -4096, 12}, {0, -12, 4096}}};
    c.view.translation = {-50, 60, -70000};
    c.counter = -3;
    c.orbit = 2048;
    c.death_style = 1;
    c.held_yaw = -1024;
    c.held_action = -1;
    c.history = {{{-1, 2, -3}, {4, -5, 6}, {-7, 8, -9}}};
    c.smoothing = {m2::camera::Smooth{3, -4, 120, {-1, 0, 1}}, m2::camera::Smooth{1, 8, -60, {2, -2, 0}}};
    return c;
}

// -40,000 and 70,000 both lie outside sixteen bits, one on each side, so the play times have to be
// kept as wider numbers.
m2::audio::Audio busy_audio() {
    m2::audio::Audio a;
    a.next_voice = 23;
    a.last_played = {-1, 30, 900, -40000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70000};
    a.last_ambient = -90;
    a.ambient_toggle = 1;
    a.rare_toggle = 1;
    a.extra_voices = {{-3, -30}, {12, 4000}, {300, 1}};
    return a;
}

// A frame with one sprite of each image kind, 30 apart from x -150 to 120, followed by the breath
// gauge, which is another kind of entry in the same list.
m2::hud::Hud busy_hud() {
    namespace image = m2::hud::image;
    m2::hud::Hud h;
    const std::vector<m2::hud::Image> images = {image::Item{20},     image::Selection{}, image::PlayerFrame{},
                                                image::PlayerFill{}, image::EnemyFrame{}, image::EnemyFill{},
                                                image::Ki{3},        image::Digit{9},    image::Aim{},
                                                image::Bandage{}};
    int16_t x = -150;
    for (const auto& i : images) {
        h.frame.push_back(m2::hud::Sprite{i, {x, -90}, std::nullopt, -4096, -77, {255, 0, 128}});
        x += 30;
    }
    // Entry 3 is the player's fill, the only sprite here given a width. The index follows the
    // image list above: putting an image before it moves the width to another sprite.
    std::get<m2::hud::Sprite>(h.frame[3]).width = 57;
    h.frame.push_back(m2::hud::Breath{1200});
    h.pulse = 30;
    // Filled and empty slots alternate, and one enemy has no time left to show, so an empty slot
    // and a missing time are kept apart.
    h.enemies = {m2::hud::Enemy{4, 90}, std::nullopt, m2::hud::Enemy{2, std::nullopt}, std::nullopt,
                 m2::hud::Enemy{9, 1}};
    h.pickups = {m2::hud::Pickup{20, -1}, m2::hud::Pickup{3, 45}, std::nullopt, std::nullopt};
    h.offset = 4;
    h.rotation = -512;
    h.reticle_rotation = 70000;
    h.item_colors[0] = 0;
    h.item_colors[21] = 255;
    h.bandages = 99;
    h.bandage_selected = true;
    return h;
}

// The first object and trigger have their optional links set, the second object leaves them out.
// The phases include -32,768 and the clock 65,535, the ends of their sixteen-bit ranges.
m2::environment::Environment busy_environment() {
    m2::environment::Environment e;
    e.objects = {{12, 40, {-500, -20, 9000}, -1024, -7, 3, 0, 1, 5, 2, -300},
                 {13, 41, {600, 0, -9000}, 2047, 0, std::nullopt, -1, 0, -2, std::nullopt, std::nullopt}};
    e.triggers = {{{-100, 5, 300}, -2048, 2, 0x0302, 0x8005}, {{0, 0, 0}, 0, -1, 1, 0}};
    e.phases = {-32768, 0x0305};
    e.latch = 1;
    e.fire = {77, 9};
    e.actor_phases = {-1, 0x1201, 0};
    e.scrolls = {{{-16, 32}, {-2, 1}, {640, 256, 32, 32}, {672, 256}}, {{0, 0}, {1, -1}, {0, 0, 16, 16}, {16, 0}}};
    e.effect_clock = 65535;
    e.flame_palette = 2;
    return e;
}

// Two entries of each list that differ in every field, one with a static and one with a dynamic
// source, so that both variants of the source are present.
m2::environment::scenery::Frame busy_scenery_frame() {
    namespace scenery = m2::environment::scenery;
    scenery::Frame f;
    f.models = {{scenery::source::Static{3}, 7, false, {-100, -200, 300}, {-5, 1024, 0}},
                {scenery::source::Dynamic{1}, 2, true, {400, 0, -600}, {-9, -2048, -64}}};
    f.sprites = {{{0x0110, 0x7FC0, {16, 200}, 32, 48}, {-1000, -300, 2000}, {-64, 64}, 128, -900, 1},
                 {{1, 2, {3, 4}, 5, 6}, {0, 0, 0}, {8, 8}, 255, 0, 0}};
    f.flicker = 200;
    return f;
}

// One pool holding the effect kinds side by side, with values unlikely to be defaults. The order
// of the entries is the order a frame draws them in, so new entries are best added at the end of
// their group.
m2::effects::Effects busy_effects() {
    namespace fx = m2::effects;
    namespace motion = fx::sprites::motion;
    fx::Effects e;
    const std::vector<fx::sprites::Motion> motions = {motion::Plain{}, motion::Dust{{-40, 80}}, motion::Smoke{},
                                                      motion::Disperse{}, motion::Burst{}, motion::Pulse{},
                                                      motion::Gas{}};
    // The same sprite group is repeated for each motion kind; only the motion differs, so a
    // difference between two entries can come from nothing else.
    for (const auto& m : motions) {
        fx::sprites::Sprites s;
        s.contact = fx::ContactKind::Splash;
        s.emission = fx::Emission::Blast;
        s.origin = {-300, -40, 900};
        s.node = 6;
        s.velocity = {-1, -8, 2};
        s.colour = {255, 128, 0};
        s.fade = {-4, -4, 3};
        s.size = {{{-16, 16}, {64, -64}}};
        s.frames = {{16, 2}, {17, -1}};
        s.particles = {{{-10, 20, -30}, -4, 1, 2}, {{5, 5, 5}, 12, 0, -1}};
        s.lifetime = -1;
        s.spin = -12;
        s.drift = 3;
        s.depth_bias = -256;
        s.motion = m;
        e.effects.emplace_back(std::move(s));
    }
    fx::sprites::Sprites bare;  // a spark group with no light, node or particles
    bare.contact = fx::ContactKind::Spark;
    e.effects.emplace_back(bare);

    fx::points::Points p;
    p.blood = true;
    p.contact = fx::ContactKind::Spark;
    p.origin = {10, -20, 30};
    p.node = 2;
    // Numbers that fall with the index make each particle unique: particle 3 starts at (-3, 2, 3)
    // and moves by (4, -6, 6).
    for (size_t i = 0; i < p.particles.size(); ++i)
        p.particles[i] = {{int16_t(-int(i)), 2, 3}, {4, int16_t(-int(i) * 2), 6}};
    p.colour = {255, 10, 10};
    p.fade = {-8, 0, -1};
    p.age = -3;
    p.lifetime = 20;
    p.gravity = -2;
    p.transparency = 6;
    p.size = std::array<int16_t, 2>{-3, 4};
    e.effects.emplace_back(p);

    fx::blood::Blood b;
    // The list is indexed by the drop's number in the loop below, so it needs an entry for each
    // drop the record holds.
    b.node = 3;
    const fx::blood::State states[] = {fx::blood::State::Falling, fx::blood::State::Wall, fx::blood::State::Splat,
                                       fx::blood::State::Soak};
    for (size_t i = 0; i < b.drops.size(); ++i)
        b.drops[i] = {{-1, -2, int32_t(i)}, -600, {-3, 4, -5}, states[i], 12, {{10, -20}, {0, -5}}, -2, 7};
    b.lifetime = 90;
    b.gravity = -1;
    e.effects.emplace_back(b);
    // The first group was copied into the pool, so changing drop 1 here leaves it as it was and
    // the second group adds the one state the list above lacks.
    b.drops[1].state = fx::blood::State::Spread;
    e.effects.emplace_back(b);
    e.effects.emplace_back(fx::blood::Pool{4, {{30, 40}, {-6, 0}}, {-700, 80, 900}, -5, 300});
    e.effects.emplace_back(fx::water::Ripple{std::nullopt, {}, {100, -50, -100}, -3, -1, 40});
    e.effects.emplace_back(fx::water::Ripple{8, {{2, 3}, {0, 1}}, {1, 2, 3}, 70000, 5, 6});

    // One ribbon goes in three times, with a weapon, a projectile and an item as its source.
    // emplace_back copies it each time, so only the source and interval set before each call
    // differ.
    fx::ribbon::Ribbon r;
    r.source = fx::ribbon::source::Weapon{1, 3, 510};
    for (size_t i = 0; i < r.samples.size(); ++i)
        r.samples[i] = {{{{int16_t(-int(i)), 2}, {3, int16_t(i)}}}, -int32_t(i) * 16};
    r.counter = -1;
    r.interval = 4;
    r.tail = 15;
    r.head = 3;
    r.count = 4;
    e.effects.emplace_back(r);
    r.source = fx::ribbon::source::Projectile{29};
    r.interval = 2;
    e.effects.emplace_back(r);
    r.source = fx::ribbon::source::Item{0};
    r.interval = 0;
    e.effects.emplace_back(r);

    const fx::paper::Kind kinds[] = {fx::paper::Kind::Fall, fx::paper::Kind::Hover, fx::paper::Kind::Whirl,
                                     fx::paper::Kind::Scatter};
    for (const auto kind : kinds) {
        fx::paper::Paper paper{{-5, -6, 7}, {}, -30, 400, kind};
        // Only particles 0 and 7 are filled; the ones between keep their defaults, so a writer
        // that stops at the first empty particle loses the last.
        paper.particles[0] = {{-1, 2, -3}, 80, {4095, -2048, 1}, {-7, 8, -9}};
        paper.particles[7] = {{1, 1, 1}, -80, {1, 2, 3}, {0, 0, -1}};
        e.effects.emplace_back(paper);
    }
    fx::paper::Leaves leaves{{8, -9, 10}, {}, 5, -1};
    leaves.particles[2] = {{-2, -2, -2}, 0, {100, -100, 0}, {3, -3, 3}};
    e.effects.emplace_back(leaves);

    // The second and third rotations are a full turn back and ninety full turns, far beyond one
    // turn's range, so a rotation wrapped on the way is noticed.
    e.rotations = {0, -4096, 90 * 4096, 7};
    e.alternate = true;
    return e;
}

// Each list pairs an entry whose optional parts are set with one that leaves them empty, and the
// quads go through every mark and blend, so both sides of each choice are present in a single
// frame.
m2::effects::Frame busy_effects_frame() {
    namespace fx = m2::effects;
    fx::Frame f;
    f.contacts = {fx::contact::Spark{{-1, -2, -3}, true}, fx::contact::Splash{{4, 5, 6}, -32},
                  fx::contact::Ripple{{7, -8, 9}, -70000}};
    f.emitters = {{{-100, 0, 100}, {-8, 16}, -1, {255, 64, 0}, fx::Emission::Flame},
                  {{1, 1, 1}, {2, 2}, 300, {1, 2, 3}, fx::Emission::Fireball}};
    const fx::blood::Particle drop{{-1, 20, -3}, 0, -12};
    const fx::blood::Particle point{{5, -6, 7}, 11, std::nullopt};
    f.sprites = {{drop, fx::ContactKind::Splash, 16, {-1, -2, -3}, {-4, 5}, {-6, 7}, {128, 128, 128}, -4096, -30,
                  fx::surface::Blend::Mode1},
                 {std::nullopt, std::nullopt, 0, {}, {}, {}, {}, 0, 0, fx::surface::Blend::Sprite}};
    f.points = {{point, fx::ContactKind::Spark, {-10, 20, -30}, {255, 0, 0}, {1, 1}, 6},
                {std::nullopt, std::nullopt, {}, {}, {-2, 3}, 0}};
    f.quads = {{fx::surface::Mark::Splat, false, 3, {-1, 2, -3}, 5, {{{-4, 0, -4}, {4, 0, -4}, {-4, 0, 4}, {4, 0, 4}}},
                {90, 90, 90}, fx::surface::Blend::Mode2},
               {fx::surface::Mark::Soak, true, 4, {}, std::nullopt, {}, {}, fx::surface::Blend::Mode3},
               {fx::surface::Mark::Pool, false, 0, {}, std::nullopt, {}, {}, fx::surface::Blend::Mode1},
               {std::nullopt, true, 255, {}, std::nullopt, {}, {}, fx::surface::Blend::Sprite}};
    f.ribbons = {{{{{-1, 2}, {3, -4}, {5, 6}, {-7, -8}}}, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}, -16},
                 {{}, {}, 32}};
    f.landings = {{-1, -2, -3}, {4, 5, 6}};
    return f;
}

// Ends in the Ending phase with a negative counter. busy_world takes this mission but sets the
// phase back to Playing, so a test that needs the ending uses this function directly.
m2::mission::Mission busy_mission() {
    namespace campaign = morvek_assets::morvek2::campaign;
    m2::mission::Mission m;
    m.objective = campaign::Reach{{{-3, 0, 12}, 2}, true};
    m.targets = {0, std::nullopt, 7};
    m.population = {2, 40, 3};
    m.phase = m2::mission::phase::Ending{m2::mission::Outcome::Detected, 63, -5};
    m.next = 12;
    m.failure = 0;
    m.results_next = true;
    m.fade = 255;
    return m;
}

// Playing appears without an outcome and with several, as an outcome can be settled while the
// phase is still Playing; the ending and finished phases carry one in each case.
std::vector<m2::mission::Phase> mission_phases() {
    namespace phase = m2::mission::phase;
    using m2::mission::Outcome;
    return {phase::Playing{},
            phase::Playing{Outcome::Arrived},
            phase::Ending{Outcome::AreaCleared, 0, 70000},
            phase::Finished{Outcome::BossWeakened, -1},
            phase::Finished{Outcome::TargetsDefeated, 0},
            phase::Playing{Outcome::QuotaReached},
            phase::Playing{Outcome::Dead}};
}

// Fills every lesson with values worked out from its index. Cues repeat every five lessons (lesson
// 7 has cue 12) and commands every eleven, except the last lesson, which ends the list with
// Command0.
morvek_assets::morvek2::tutorial::Tutorial training_tutorial() {
    namespace tutorial = morvek_assets::morvek2::tutorial;
    tutorial::Tutorial t;
    for (size_t i = 0; i < tutorial::kLessons; ++i) {
        tutorial::Lesson l;
        l.position = {int16_t(-int(i)), 0, int16_t(i * 2)};
        l.radius = 2;
        l.cue = uint16_t(10 + i % 5);  // lessons share cues
        l.repeats = uint8_t(i % 3);
        l.command = i + 1 == tutorial::kLessons ? tutorial::Command::Command0 : tutorial::Command(i % 11);
        l.parameter = int16_t(-int(i));
        t.lessons.push_back(l);
    }
    t.course_starts = {0, 7, 14, 21};
    t.course_bounds = {{{-10, 10, -10, 10}, {20, 40, -10, 10}, {-40, -20, 0, 30}, {0, 5, 40, 60}}};
    // The lessons use cues 10 to 14 and the table holds 10 to 15, so each lesson finds its
    // narration and one line belongs to no lesson. Cue 12 lies on channel 0 from sector 1,200 to
    // 1,240.
    for (uint16_t cue = 10; cue < 16; ++cue)
        t.narration[cue] = {std::string(tutorial::kNarrationPath.substr(7)), uint8_t(cue % 4), cue * 100u,
                            cue * 100u + 40, false};
    return t;
}

m2::tutorial::Training busy_training() {
    auto t = m2::tutorial::Training::make(std::make_shared<const m2::tutorial::Tutorial>(training_tutorial()));
    t.state = {3, 26, 14, -1, -300};
    t.playing = m2::tutorial::Playing{15, 70000};
    return t;
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Camera

namespace morvek_test {

namespace m2_camera_tables = morvek_assets::morvek2::camera;

// A ground is one cell 8,000 tenths wide around the origin, holding one or more rectangles. What
// the rectangles leave uncovered has no floor, which is how Corridor, Room and the Missing cases
// make their edges.
morvek_assets::morvek2::collision::Collision camera_ground(CameraGround ground) {
    using morvek_assets::terrain::Node;
    auto grid = [](std::vector<Node> surfaces) {
        return stage_grid({.x = -4000, .z = -4000, .cell_size = 8000, .cells = {std::move(surfaces)}});
    };
    auto floor = [](int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y = 0, uint16_t attributes = kPlainFloor) {
        return flat_node(x0, z0, x1, z1, y, attributes);
    };
    constexpr int16_t lo = -4000, hi = 4000;
    switch (ground) {
    case CameraGround::Open: return grid({floor(lo, lo, hi, hi)});
    case CameraGround::Enclosed: return grid({floor(lo, lo, hi, hi, 0, kEnclosed)});
    case CameraGround::Corridor: return grid({floor(lo, -100, hi, 100)});
    case CameraGround::Corner: return grid({floor(-100, -100, hi, hi)});
    case CameraGround::Room: return grid({floor(-90, -90, 90, 90)});
    case CameraGround::Ceiling: return grid({floor(lo, lo, hi, hi, -250, kCeiling), floor(lo, lo, hi, hi)});
    case CameraGround::Overhead: return grid({floor(lo, lo, hi, hi, -200, kWater), floor(lo, lo, hi, hi)});
    case CameraGround::HighCeiling: return grid({floor(lo, lo, hi, hi, -700, kCeiling), floor(lo, lo, hi, hi)});
    case CameraGround::West: return grid({floor(-3000, -1000, 100, 1000)});
    // The names count world units and the heights tenths: -40 is a rise of 400, -70 one of 700.
    // The raised half lies toward -z.
    case CameraGround::Rise400: return grid({floor(lo, lo, hi, 0, -40), floor(lo, 0, hi, hi)});
    case CameraGround::Rise700: return grid({floor(lo, lo, hi, 0, -70), floor(lo, 0, hi, hi)});
    case CameraGround::Small: return grid({floor(-150, -150, 150, 150)});
    case CameraGround::Yard: return grid({floor(-500, -500, 500, 500)});
    case CameraGround::Quadrants:
        return grid({floor(lo, lo, 0, 0), floor(0, lo, hi, 0), floor(lo, 0, 0, hi), floor(0, 0, hi, hi)});
    case CameraGround::MissingEast: return grid({floor(lo, lo, 30, hi)});
    case CameraGround::MissingWest: return grid({floor(-30, lo, hi, hi)});
    case CameraGround::MissingSouth: return grid({floor(lo, lo, hi, 30)});
    case CameraGround::MissingNorth: return grid({floor(lo, -30, hi, hi)});
    }
    return {};
}

// Every setup gets numbers that name its place in the table, so the camera position a test reads
// back tells which row was used. Mode 3 with variant 1 has x 31.
m2_camera_tables::Tables camera_tables() {
    m2_camera_tables::Tables t;
    for (size_t m = 0; m < t.first_setups.size(); ++m)
        for (size_t v = 0; v < 2; ++v) {
            const auto x = int16_t(10 * m + v);
            t.first_setups[m][v] = {{{0, 0, 0}, {x, 0, 2000}, {x, -300, -1000}, {x, -300, -3000}}};
        }
    for (size_t e = 0; e < t.second_setups.size(); ++e)
        for (size_t s = 0; s < 4; ++s) {
            // Row 2, column 3 gives x -(200 + 30 + 1) = -231 and a far point of 1,000 + 200 + 30 =
            // 1,230. The added 1 keeps x from being 0 in the very first row.
            const auto x = int16_t(-int(100 * e + 10 * s + 1));
            const auto far = int16_t(1000 + 100 * e + 10 * s);
            t.second_setups[e][s] = {{{0, 0, 0}, {0, 0, far}, {x, -300, -500}, {x, -300, -1500}}};
        }
    t.leading_modes = {0, 1, 2, 3, 5};
    for (size_t i = 0; i < t.modes.size(); ++i) {
        const auto mode = int16_t(i % 12);
        // The table counts 0 to 11 over and over with two changes, 6 to 8 and 7 to 9, so modes 6
        // and 7 never come out of it.
        t.modes[i] = mode == 6 ? 8 : mode == 7 ? 9 : mode;
    }
    t.first_values = {2, 14, 0, 0, 0, 0};
    t.second_values = {4, 14, 0, 0, 0, 0};
    t.first_vector = {600, 0, 0};
    t.second_vector = {0, 0, 600};
    for (size_t m = 0; m < t.pairs.size(); ++m) t.pairs[m] = {int16_t(m), int16_t(-int(m))};
    return t;
}

morvek_core::morvek2::camera::Context CameraWorld::context() {
    return {ground, cursor, synthetic_math(), tables, hero, sequence};
}

// The eye stands 1,000 above the origin and looks level along +z, with the focus on the floor
// 2,000 ahead, so what lies at negative z is behind it.
morvek_core::morvek2::visibility::View camera_view() {
    morvek_core::morvek2::visibility::View v;
    v.eye = {0, -1000, 0};
    v.target = {0, -1000, 1000};
    v.focus = {0, 0, 2000};
    v.range = 20000;
    return v;
}

morvek_core::morvek2::camera::Focus camera_focus(int16_t action, morvek_core::math::Vector3<int32_t> position) {
    morvek_core::morvek2::camera::Focus f;
    f.action = action;
    f.position = position;
    f.health = 100;
    return f;
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Move control

namespace morvek_test {

// Four cells around the origin, open floor at height 0. With step set, the two cells toward -z
// also hold a strip 500 high and 500 deep, from 1,000 to 1,500 in front of a hero standing at the
// origin.
morvek_assets::morvek2::collision::Collision control_stage(bool step) {
    // Tenths of world units: cells of 600 from (-600, -600).
    const std::vector<Node> south = {flat_node(-600, 0, 0, 600, 0, kPlainFloor)};
    const std::vector<Node> south_east = {flat_node(0, 0, 600, 600, 0, kPlainFloor)};
    auto north = [&](int16_t x0, int16_t x1) {
        if (!step) return std::vector<Node>{flat_node(x0, -600, x1, 0, 0, kPlainFloor)};
        // The raised strip comes first in its cell, ahead of the floor pieces on either side, so
        // the band search meets the higher surface before the lower ones.
        return std::vector<Node>{flat_node(x0, -150, x1, -100, -50, kPlainFloor),
                                 flat_node(x0, -600, x1, -150, 0, kPlainFloor),
                                 flat_node(x0, -100, x1, 0, 0, kPlainFloor)};
    };
    return stage_grid({.x = -600,
                       .z = -600,
                       .columns = 2,
                       .rows = 2,
                       .cell_size = 600,
                       .cells = {north(-600, 0), north(0, 600), south, south_east}});
}

// Adds the body the control tests drive, with a clip for each action they ask for. Several actions
// share a clip (0x0111 to 0x0114 all play 225), so a clip's number alone doesn't say which action
// is playing.
morvek_core::morvek2::actor::Resources control_resources() {
    morvek_core::morvek2::actor::Resources resources = morvek2_resources();
    const std::vector<registry::Registration> moves = {
        {0x0000, kIdleClip},        {0x0001, 220},           {0x0002, 220},
        {0x0003, kControlWalkClip}, {0x0004, kControlBackClip}, {0x0100, 223},
        {0x0101, 220},              {0x0102, 220},           {0x0103, kControlWalkClip},
        {0x0104, kControlBackClip}, {0x0110, 224},           {0x0111, 225},
        {0x0112, 225},              {0x0113, 225},           {0x0114, 225},
        {0x0120, 226},              {0x0200, 227},           {0x0701, 228},
        {0x0703, 228},              {kReadyAttack, 229},     {kReadyPattern, 229},
        {kStandingPattern, 230}};
    resources.registry.actors.push_back(world_definition(kControlBody, moves));

    motions::Clips clips = *resources.clips;
    // Forward clips have a negative z speed and the stepping-back clip a positive one, since a
    // body at facing 0 looks along -z. Clips with a speed of 0 keep the body in place.
    for (motions::Clip c : {moving_clip(220, 20, 0, 0), moving_clip(kControlWalkClip, 15, 0, -40),
                            moving_clip(kControlBackClip, 15, 0, 30), moving_clip(223, 30, 0, 0),
                            moving_clip(224, 20, 0, 0), moving_clip(225, 10, 0, -60), moving_clip(226, 30, 0, -20),
                            moving_clip(227, 20, 0, 0), moving_clip(228, 12, 0, 0), moving_clip(229, 16, 0, -10),
                            moving_clip(230, 24, 0, -50)})
        clips.emplace(c.id, std::move(c));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));

    namespace pad = morvek_core::morvek2::input;
    // The standing pattern is in the first command table, the two ready patterns in the third. The
    // two patterns of the third share their first button and part only at the second, so a match
    // needs the whole sequence.
    resources.commands.first = {{kStandingPattern, {pad::kCross, pad::kSquare}}};
    resources.commands.third = {{kReadyPattern, {pad::kSquare, pad::kCircle}},
                                {kReadyAttack, {pad::kSquare, pad::kSquare}}};
    return resources;
}

// Whatever kind the actor has, its definition is kControlBody, so all of them find the same clips.
// The registry is built anew for each call; the caller's world needs resources of its own that
// hold the same body.
morvek_core::morvek2::actor::Actor control_actor(int16_t kind, const morvek_core::math::Vector3<int32_t>& position) {
    auto actor =
        morvek_core::morvek2::actor::Actor::with_definition(kind, kControlBody, humanoid_parts(), control_resources())
            .value();
    actor.health = 100;
    actor.dimensions = {200, kControlHeight};
    actor.position = position;
    actor.previous = position;
    actor.terrain.floor = 0;
    actor.terrain.height = 0;
    return actor;
}

}  // namespace morvek_test

// ---- Driving actors through the control step -----------------------------

namespace morvek_core::morvek2::control::dispatch {

// Takes the place of the standing handler when the sink is a ControlRecord, so the control tests
// see which cues arrive and not what the real handler makes of them. An explicit specialisation
// has to be declared before the first use that would instantiate the template, which is why it
// stands ahead of ControlWorld::drive.
template <>
Result<bool> standing_action<morvek_test::ControlRecord>(
    world::controls::Context<morvek_test::ControlRecord>&, world::controls::Parts&, const actor::Resources&,
    uint16_t, world::controls::Standing& record, actor::Actor&, Request&, morvek_test::ControlRecord& sink,
    random::Random&, StandingCue cue) {
    sink.standing.push_back(cue.code);
    // With touch set, the record's fields are written, so a caller can check that changes made by
    // a handler reach the world. mode19 is cleared while the others are set.
    if (sink.touch) {
        record.held = 0x0101;
        record.ledge_check = 7;
        record.story_triggered = true;
        record.mode19 = false;
    }
    // Only a ledge grab can be reported as taken, and only when the sink allows it; every other
    // cue answers false and the dispatcher goes on.
    return cue.variant() == StandingCue::LedgeGrab && sink.grab;
}

}  // namespace morvek_core::morvek2::control::dispatch

namespace morvek_test {

namespace m2 = morvek_core::morvek2;

// Keeps the pad's history of button changes. A press that differs from the held buttons goes to
// the front and restarts the clock; holding the same buttons or letting go only lets time pass.
void press(m2::input::Pad& pad, uint16_t buttons) {
    if (buttons != pad.held && buttons != 0) {
        std::copy_backward(pad.history.begin(), pad.history.end() - 1, pad.history.end());
        pad.history[0] = buttons;
        pad.time = 0;
    } else if (++pad.time == 8) {
        // The history is emptied on the eighth update after the last new press. The test is for
        // equality, so it happens once and not on each later update.
        pad.history.fill(0);
    }
    // Comes last, because the test at the top compares the new buttons with those held before this
    // call.
    pad.previous = pad.held;
    pad.held = buttons;
}

// Makes a world of three actors standing on open floor: the hero at the origin, a guard 2,000 in
// front of it and a civilian off to the side. Tests address them by fixed slots, so the order of
// the cast list must agree with those constants.
ControlWorld ControlWorld::create() {
    ControlWorld w;
    w.assets.resources = control_resources();
    w.assets.hero = 0;
    m2::world::World& world = w.world;
    world.stage_collision = control_stage(false);
    // Adds the scene's root before the rigs are bound, so the rigs' nodes come after it.
    world.scene.add(std::nullopt, morvek_core::math::Matrix{});
    const std::array<std::pair<int16_t, morvek_core::math::Vector3<int32_t>>, 3> cast = {
        {{kControlHero, {0, 0, 0}}, {kControlGuard, {0, 0, -2000}}, {kControlCivilian, {2500, 0, 1000}}}};
    for (const auto& [kind, position] : cast) {
        m2::actor::Actor a = control_actor(kind, position);
        m2::world::Instance instance;
        // The rig is bound while the actor is still whole; afterwards the actor is moved into its
        // agent. Instance and agent are pushed in the same turn, so one slot number finds both.
        instance.rig = m2::rig::Rig::bind(a, world.scene, w.assets.resources.math);
        world.instances.push_back(std::move(instance));
        world.agents.push_back(m2::ai::runtime::Agent::create(std::move(a), 0, 0, {}));
    }
    world.player_id = kControlHeroSlot;
    // The camera follows the hero, so the hero's slot counts as both the player and the camera's
    // actor in the input that drive builds.
    world.controls.camera_actor = kControlHeroSlot;
    world.random = morvek_core::random::Random(0x1234);
    return w;
}

// Runs one actor through the control step as an update does: builds the input, lets the state
// handler edit the request, and plays a new motion only when the request changed. The step
// returned holds the input, the request and the status for a test to inspect.
ControlStep ControlWorld::drive(size_t slot, ControlRecord& sink, const m2::world::controls::Permissions& permissions) {
    using Driver = m2::world::controls::Driver<ControlRecord>;
    static_assert(m2::control::dispatch::ControlDriver<Driver>);
    Driver driver = Driver::create(world, assets, slot, sink, permissions);
    m2::actor::Actor& a = actor(slot);
    ControlStep step;
    step.input = {world.tick,
                  world.water,
                  a.pad.held,
                  uint16_t(world.camera.mode),
                  world.script,
                  0,
                  slot == world.player_id,
                  slot == world.controls.camera_actor};
    // A request starts as the motion already playing with kind 1, so a handler that leaves it
    // alone asks for nothing new.
    step.request = {uint16_t(a.motion.action), 1};
    step.status = driver.state(a, step.request, step.input, tables());
    // Built after the state call, from the action the actor has by then. If the handler itself
    // changed the motion and the request still names the old one, the two differ and the motion is
    // requested again.
    const m2::control::Request unchanged{uint16_t(a.motion.action), 1};
    if (step.status.ok() && step.request != unchanged)
        step.status = driver.motion(a, step.request.action, step.request.kind, tables());
    // The handlers write the camera mode into the input copy, so it has to be carried back to the
    // world; after a failure the world keeps its old mode.
    if (step.status.ok()) world.camera.mode = int16_t(step.input.mode);
    return step;
}

// One update of every actor in slot order: move by the velocity, take the pad, run the control
// step, advance the clip. An error returns at once, leaving later actors and the tick untouched.
morvek_assets::Status ControlWorld::frame(const std::vector<uint16_t>& buttons, ControlRecord& sink) {
    namespace w = morvek_assets::wrap;
    for (size_t slot = 0; slot < world.agents.size(); ++slot) {
        m2::actor::Actor& a = actor(slot);
        // Saved before the move, so that previous and position span exactly this update's step.
        a.previous = a.position;
        // Uses wrapping additions, so a coordinate at the end of its range goes round as the
        // game's arithmetic does and signed overflow never occurs.
        a.position = {w::add32(a.position.x, a.velocity.x), w::add32(a.position.y, a.velocity.y),
                      w::add32(a.position.z, a.velocity.z)};
        // Keeps the yaw within one turn: 4,100 becomes 4 and -1 becomes 4,095.
        a.rotation.y = int16_t(a.rotation.y & 0x0FFF);
        // Buttons are given by slot; a slot past the end of the list gets none, so a test can pass
        // the hero's pad alone.
        press(a.pad, slot < buttons.size() ? buttons[slot] : 0);
        MORVEK_TRY(drive(slot, sink).status);
        MORVEK_TRY(a.motion.advance(*tables().clips, synthetic_motion_basis(), true));
    }
    world.tick = world.tick + 1;
    return {};
}

}  // namespace morvek_test

namespace morvek_test {

namespace m2 = morvek_core::morvek2;
using morvek_core::math::Matrix;

namespace {

// A rig of `joints` nodes under a root at `position`, appended to the scene.
m2::rig::Rig bound_rig(morvek_core::scene::Scene& scene, const morvek_core::math::Vector3<int32_t>& position,
                       size_t joints) {
    // Builds a plain chain without an actor's model: the first joint hangs under the rig's root
    // and each later one under the joint before it. At least one joint is needed, as attachment 3
    // is set to the last.
    m2::rig::Rig rig;
    Matrix root;
    root.translation = position;
    rig.root = scene.add(0, root);
    for (size_t j = 0; j < joints; ++j) {
        Matrix local;
        local.translation = {8, -60, 4};
        rig.joints.push_back(scene.add(j == 0 ? rig.root : rig.joints.back(), local));
    }
    rig.attachments[3] = rig.joints.back();
    return rig;
}

// An instance with each field filled. One foot is above a floor and the other has none, and every
// actor but the one in the hero's cast slot starts hidden.
m2::world::Instance instance_of(morvek_core::scene::Scene& scene, const m2::actor::Actor& actor, uint8_t cast_slot) {
    m2::world::Instance instance;
    instance.rig = bound_rig(scene, actor.position, 4);
    instance.cast_slot = cast_slot;
    instance.bounds_height = -900;
    instance.feet[0] = {{actor.position.x - 40, -20, actor.position.z}, -10};
    instance.feet[1] = {{actor.position.x + 40, 5, actor.position.z}, std::nullopt};
    instance.motion_mark = 17;
    instance.instance_state = cast_slot == m2::world::kHeroCastSlot ? 0 : m2::world::kInstanceHidden;
    return instance;
}

// Appends one agent in `state` at `position` with its instance and body slot.
void add_agent(m2::world::World& world, const m2::ai::behavior::Active& state,
               const morvek_core::math::Vector3<int32_t>& position, uint8_t cast_slot) {
    // Appends the agent, its instance and its body collider in step, so that all three use the
    // same slot number.
    m2::ai::runtime::Agent agent = agent_in(state);
    agent.actor.position = position;
    agent.actor.previous = position;
    // The number of agents before the push is the slot the new one will have; the body collider
    // names it as its owner.
    const size_t slot = world.agents.size();
    world.instances.push_back(instance_of(world.scene, agent.actor, cast_slot));
    world.agents.push_back(std::move(agent));
    // The collider belongs to the rig's first joint, the same node other fixtures and blow look up
    // to find a body.
    m2::collision::Slot& body = *world.collision.insert(world.instances.back().rig.joints[0]).value();
    body.owner = slot;
    body.size = {60, 450, 60};
    body.flags = 0x2000;
}

// A table with four live items of different kinds, one free node and a marker. Each entry has a
// scene node of its own, so the scene passed in has to be the one the world keeps.
m2::items::Items busy_items(morvek_core::scene::Scene& scene) {
    namespace items = m2::items;
    items::Items table;
    table.aim = {{0, 0, 4096}, 3000, {-6000, -400, 15000}, 3200, 4};
    table.held = 3;
    Matrix placed;
    placed.translation = {-6500, -300, 12500};
    // The variable is called shuriken, but the projectile it holds is of kind Kunai.
    items::projectile::Projectile shuriken{.kind = items::projectile::Kind::Kunai,
                                           .owner = 0,
                                           .flight = {{-6500, -300, 12500}, {0, 0, 4096}, 0, 300, 0, false},
                                           .transform = placed,
                                           .rotation = {0, 227, 0},
                                           .phase = items::projectile::Phase::Falling,
                                           .trail = true};
    items::pickup::Pickup leaf{.item = 20, .flight = {{-5000, -1200, 14000}, {}, 0, 0, -1200, false},
                               .transform = placed, .falling = false};
    items::marker::Marker marker{.owner = 0, .color = 2, .position = {-4000, 0, 9000}, .floor = 0};
    items::arrow::Arrow arrow{.owner = std::nullopt, .launched_by = 1, .flight = {}, .transform = placed,
                              .rotation = {}, .phase = items::arrow::phase::Embedded{12, 7}, .fire_model = true,
                              .flame = false};
    const size_t model = scene.add(std::nullopt, placed);
    table.entries.push_back({model, shuriken, 0, 0});
    table.entries.push_back({scene.add(std::nullopt, placed), leaf, -1200, 1});
    table.entries.push_back({scene.add(std::nullopt, placed), marker, 0, 2});
    table.entries.push_back({scene.add(std::nullopt, placed), arrow, 300, 3});
    // The marker's colour is 2, and slot 2 of the marker list has to name its node. The index into
    // entries is that of the marker pushed third, so the two change together.
    table.markers[2] = table.entries[2].model;
    table.return_point = {{-4000, 0, 9000}, 15, -3};
    table.free.push_back({scene.add(std::nullopt, placed), 1200, 4});
    table.rice_phase = 5;
    return table;
}

// Sets flags, counters and optional parts that a new world leaves empty, among them the stealth
// session, the focus and the whole HUD, so a saved world has something in each of them.
m2::world::controls::Controls busy_controls() {
    m2::world::controls::Controls c;
    c.camera_actor = 1;
    c.previous_camera = -3;
    c.ledge_check = 12;
    c.wall_allowed = true;
    c.story_triggered = true;
    c.story_damage = -40;
    c.unlocked_items[0] = c.unlocked_items[4] = c.unlocked_items[19] = true;
    c.stealth = m2::control::stealth::StealthSession{{2, 6, 3}, {-7000, -20, 12000}};
    c.focus = 2;
    c.armor = true;
    c.drain_attack = true;
    c.drain_uses = 9;
    c.death_music = true;
    c.transition_ready = true;
    c.hud = busy_hud();
    c.walking = m2::world::controls::walking::Walking{-301, true};
    c.dismemberment.enabled = true;
    c.dismemberment.stealth_head = 80;
    c.multi_target_attacks = true;
    c.attack_assist = true;
    return c;
}

}  // namespace

// A world with something in nearly every part, used where the whole state is copied, written or
// compared. The agents and their nodes are added before the items, so the item nodes have the
// higher numbers.
m2::world::World busy_world() {
    m2::world::World world;
    world.training = busy_training();
    world.audio = busy_audio();
    world.effects = busy_effects();
    world.camera = busy_camera();
    world.stage_collision = terrain_stage(TerrainStage::Flat);
    world.environment = busy_environment();
    world.hidden_scene = true;

    const std::vector<m2::ai::behavior::Active> states = every_active_state();
    add_agent(world, states[0], {-7000, 0, 12000}, m2::world::kHeroCastSlot);
    add_agent(world, states[4], {-5000, 0, 14000}, 5);
    add_agent(world, states[5], {-3000, -200, 9000}, 6);
    m2::sheathing::UnarmedMoves moves;
    moves.style = m2::sheathing::UnarmedStyle::Brennomar;
    moves.rest_yaw = 512;
    moves.clips = {{0x0905, 206}};
    // Agents 1 and 2 hold the same move table through one shared pointer but differ in the flag
    // beside it. Agent 0 gets a table of its own below.
    const auto shared = std::make_shared<const m2::sheathing::UnarmedMoves>(moves);
    world.agents[1].actor.unarmed = m2::sheathing::Unarmed{shared, true};
    world.agents[2].actor.unarmed = m2::sheathing::Unarmed{shared, false};
    // make_shared above has already copied the moves, so this change reaches only the table made
    // next, for agent 0.
    moves.rest_yaw = -512;
    world.agents[0].actor.unarmed =
        m2::sheathing::Unarmed{std::make_shared<const m2::sheathing::UnarmedMoves>(moves), false};
    world.agents[0].actor.health = 80;
    world.agents[2].actor.kind = kAreaGuard;

    world.items = busy_items(world.scene);
    world.scene.tick = 41;
    world.ai = m2::ai::runtime::System::create({{9000, 6000, 12000}, {4000, 3000, 8000}});
    world.ai.global.radar = m2::ai::status::ki::Nearby{40};
    world.ai.reinforcements.alive = {true, false, true};
    world.ai.damage_escalation.increment = 25;
    world.random = morvek_core::random::Random(0xC0FFEE);
    // Drawing twice moves the generator on from its seed, so a copy that restores only the
    // starting seed gives different numbers.
    world.random.next();
    world.random.next();
    world.area = 3;
    world.view_distance = 0x3FF0;
    world.keep_all_active = true;
    world.script_hidden = {2};
    world.sequence = 94;
    world.player_id = 0;
    world.difficulty = 2;
    // Sixteen updates before the counter wraps to 0, so a test that runs a little longer passes
    // the wrap.
    world.tick = 0xFFFFFFF0u;
    world.script = 0;
    world.cursor = busy_cursor();
    world.probe = {-300, 120, 0x4000, 0x3, 0x4, 0x8};
    world.water = busy_water();
    world.terrain_options = busy_probe_options();
    world.tracking = 1;
    world.travel = 1999;
    world.effort = 7;
    world.controls = busy_controls();
    world.statistics = {5, 2, 3, 1};
    world.mission = busy_mission();
    // Replaces the Ending phase of busy_mission, so the world is one still being played.
    world.mission.phase = m2::mission::phase::Playing{};
    world.stealth_counter = 4;
    world.fallback_point = {-1200, -300, 4500};
    world.resurrecting = true;
    return world;
}

// Grows busy_world to the asked size for tests that measure or stress. Numbers at or below what
// the busy world already holds change nothing; it never removes agents or nodes.
m2::world::World crowded_world(size_t agents, size_t nodes) {
    m2::world::World world = busy_world();
    const std::vector<m2::ai::behavior::Active> states = every_active_state();
    // Goes on from the agents already there, taking states round the list and spacing bodies 250
    // apart along x: agent 10 stands at x -5,500 with state 10, and agent 14 starts the list over.
    for (size_t i = world.agents.size(); i < agents; ++i)
        add_agent(world, states[i % states.size()], {int32_t(-8000 + 250 * int32_t(i)), 0, 12000},
                  uint8_t(5 + i % 4));
    while (world.scene.models.size() < nodes) world.scene.add(0, Matrix{});
    return world;
}

}  // namespace morvek_test

// ---- A campaign run's table and one of its areas --------------------------

namespace morvek_test {

namespace {

namespace run_table = morvek_assets::morvek2::campaign;

run_table::Sequence run_sequence(run_table::SequenceKind kind, uint16_t value, std::optional<size_t> next,
                                 std::optional<size_t> failure = std::nullopt) {
    return {std::move(kind), value, next, failure};
}
run_table::SequenceKind run_area(run_table::Objective objective) {
    return run_table::kind::Gameplay{std::move(objective)};
}

}  // namespace

// A campaign whose links cover the ways a run can go: story and movie chains, areas with a failure
// link, results that lead on and results that end the run, and dead ends.
run_table::Campaign run_campaign() {
    run_table::Campaign c;
    // The links name records by their position here, the kRun constants as well as the bare 11 and
    // 14, so a record put in the middle moves each one after it. Record 10 is a story leading to
    // the movie at 11, record 13 one leading to the movie at 14.
    c.sequences = {
        run_sequence(run_table::kind::Introduction{}, 1, 1),
        run_sequence(run_table::kind::Story{}, 20, kRunFirstArea),
        run_sequence(run_area(run_table::EliminateAll{}), 3, kRunInterlude, kRunFailureStory),
        run_sequence(run_table::kind::Story{}, 21, kRunSameArea),
        run_sequence(run_area(run_table::Reach{{{1, 0, 1}, 3}, true}), 3, kRunResults),
        run_sequence(run_table::kind::Results{}, 0, kRunAreaOne),
        run_sequence(run_area(run_table::EliminateUnseen{2}), 1, kRunWeakenArea),
        run_sequence(run_area(run_table::Weaken{{0x21, 0, 0}}), 5, kRunLastResults),
        run_sequence(run_table::kind::Results{}, 0, std::nullopt),
        run_sequence(run_table::kind::Story{}, 22, std::nullopt),
        run_sequence(run_table::kind::Story{}, 23, 11),
        run_sequence(run_table::kind::Movie{}, 2, kRunLoop),
        run_sequence(run_table::kind::Movie{}, 3, kRunFailureStory),
        run_sequence(run_table::kind::Story{}, 24, 14),
        run_sequence(run_table::kind::Movie{}, 4, kRunDefeatArea),
        run_sequence(run_area(run_table::Defeat{{0x22, 0x23, 0}}), 7, std::nullopt),
        run_sequence(run_table::kind::Introduction{}, 2, std::nullopt),
    };
    // Each start gives a mission one kind of opening: an introduction, an area at once, a loop, a
    // chain without an end, a part that can be skipped and a record without links.
    c.starts[0][0] = kRunIntroduction;
    c.starts[0][1] = kRunAreaOne;
    c.starts[0][2] = kRunLoop;
    c.starts[0][3] = kRunDeadEnd;
    c.starts[1][0] = kRunSkippable;
    c.starts[1][1] = kRunLinkless;
    c.rewards = {{{200, 2}, {201, 7}, {202, 8}, {203, 9}, {204, 10}, {205, 11}, {206, 13}}};
    return c;
}

// Puts counts at both ends of their range, 99 and 0, and records with a negative and a more than
// sixteen-bit number, so that empty, zero and large entries are all kept apart.
morvek_core::morvek2::progress::Progress busy_progress() {
    morvek_core::morvek2::progress::Progress p;
    p.stock[1].items[20] = 99;
    p.stock[2].items = {};
    p.stock[2].items[7] = 0;
    p.records[0][3] = {5, 200, -1200, 70000};
    p.records[2][10] = {6, 1, 32767, morvek_core::morvek2::progress::kOpen};
    p.brennomar_unlocked = true;
    p.all_grand_master = true;
    return p;
}

// One area of the campaign with only the hero in it, for tests of what a run does before and after
// an area. The sequence number is checked by at(), so one outside the table throws.
RunArea RunArea::create(size_t hero, size_t sequence) {
    namespace m2 = morvek_core::morvek2;
    RunArea area;
    area.assets.campaign = run_campaign();
    area.assets.hero = hero;
    area.assets.sequence = sequence;
    area.assets.resources = morvek2_body_resources();
    BodyStage stage = BodyStage::create(area.assets.resources);
    m2::world::World& w = area.world;
    // The whole scene moves across, since the rig refers to its nodes by number. The second body's
    // nodes come too, without an agent that uses them.
    w.scene = std::move(stage.scene);
    w.collision = std::move(stage.collision);
    w.agents.push_back(m2::ai::runtime::Agent::create(std::move(stage.actors[0]), 0, 0, {}));
    w.instances.push_back({});
    w.instances[0].rig = std::move(stage.rigs[0]);
    w.sequence = uint16_t(sequence);
    w.random = morvek_core::random::Random(555);
    const run_table::Sequence& s = area.assets.campaign.sequences.at(sequence);
    // The mission needs to know what kind of record follows it; a sequence without a next one
    // passes a null pointer.
    const run_table::SequenceKind* following =
        s.next ? &area.assets.campaign.sequences.at(*s.next).kind : nullptr;
    w.mission = m2::mission::Mission::create(s, following, 0).value();
    return area;
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Effects

namespace morvek_test {

morvek_core::morvek2::visibility::View effects_view(int32_t far) {
    morvek_core::morvek2::visibility::View v;
    v.target = {0, 0, 1000};
    v.range = far;
    return v;
}

// One turned and displaced node, so a point given relative to the node differs from the same point
// in the world in both position and direction.
morvek_core::scene::Scene effects_scene() {
    morvek_core::scene::Scene scene;
    morvek_core::math::Matrix turned;
    turned.rotation = kEffectsTurn;
    turned.translation = kEffectsNodeAt;
    scene.add(0, turned);
    return scene;
}

// Reduces a frame to the lengths of its lists, so a test can compare a whole frame at once and
// gets the complete set of counts when it fails.
FrameProbe FrameProbe::of(const morvek_core::morvek2::effects::Frame& f) {
    return {f.contacts.size(), f.emitters.size(), f.sprites.size(),  f.points.size(),
            f.quads.size(),    f.ribbons.size(),  f.landings.size(), f.pieces.size()};
}

// GoogleTest finds this overload by the argument's namespace and uses it in failure messages in
// place of a byte dump, so it has to stay in the namespace of FrameProbe.
void PrintTo(const FrameProbe& p, std::ostream* os) {
    *os << "{contacts " << p.contacts << ", emitters " << p.emitters << ", sprites " << p.sprites << ", points "
        << p.points << ", quads " << p.quads << ", ribbons " << p.ribbons << ", landings " << p.landings
        << ", pieces " << p.pieces << "}";
}

}  // namespace morvek_test

// ---- Activation: guards placed around a chosen eye -----------------------

#include <cstdlib>

namespace morvek_test {

// The control world with further guards at chosen places and a camera made from the tables. The
// guards follow the three actors of the cast, so the first one given is in slot 3.
ControlWorld activation_world(const std::vector<morvek_core::math::Vector3<int32_t>>& guards) {
    ControlWorld w = ControlWorld::create();
    m2::world::World& world = w.world;
    world.view_distance = kActivationReach;
    w.assets.camera_tables = camera_tables();
    world.camera = m2::camera::Camera::make(w.assets.camera_tables);
    for (const auto& position : guards) {
        m2::actor::Actor a = control_actor(kControlGuard, position);
        m2::world::Instance instance;
        instance.rig = m2::rig::Rig::bind(a, world.scene, w.assets.resources.math);
        world.instances.push_back(std::move(instance));
        world.agents.push_back(m2::ai::runtime::Agent::create(std::move(a), 0, 0, {}));
    }
    // The body colliders are inserted in a second pass over every agent, the first three included,
    // which ControlWorld::create leaves without one. A full table or a missing joint would make
    // the test meaningless, so it aborts.
    for (size_t slot = 0; slot < world.agents.size(); ++slot) {
        const auto& a = world.agents[slot].actor;
        const auto inserted = a.set_body_collision(world.instances[slot].rig.joints.at(0), slot, world.collision, true);
        if (!inserted.ok()) std::abort();
    }
    return w;
}

}  // namespace morvek_test

// ---- Control events: water and short rigs --------------------------------

namespace morvek_test {

void flood(ControlWorld& w, int32_t surface) {
    w.world.water = {m2::physics::Depth::Swimming, surface, kWaterBottom};
}

// Only ever shortens the rig: asking for as many joints as there are, or more, leaves it alone.
// The scene keeps the nodes that are cut off.
void trim_rig(ControlWorld& w, size_t slot, size_t joints) {
    std::vector<size_t>& kept = w.world.instances.at(slot).rig.joints;
    if (joints < kept.size()) kept.resize(joints);
}

}  // namespace morvek_test

// ---- Victorious guards ----------------------------------------------------

namespace morvek_test {

// The taunt motion 0x070D is registered only on request, so the same body can be tried with and
// without a taunt to play after a victory.
morvek_core::morvek2::actor::Resources victory_resources(bool taunt) {
    morvek_core::morvek2::actor::Resources resources = morvek2_resources();
    std::vector<registry::Registration> moves = {{kIdle, kIdleClip}, {kWalk, kWalkClip}, {0x0701, kIdleClip}};
    if (taunt) moves.push_back({0x070D, kBlendClip});
    resources.registry.actors.push_back(world_definition(kVictor, moves));
    return resources;
}

morvek_core::morvek2::actor::Actor victory_guard(const morvek_core::morvek2::actor::Resources& resources) {
    auto guard = morvek_core::morvek2::actor::Actor::with_definition(kVictor, kVictor, humanoid_parts(), resources);
    if (!guard.ok()) std::abort();
    morvek_core::morvek2::actor::Actor a = std::move(guard).value();
    // The weapon is drawn and bit 0x2 set, one of the two low flag bits CombatStage::context reads
    // as awareness, so the guard is in the middle of a fight.
    a.flags |= morvek_core::morvek2::actor::kWeaponDrawn | 0x2;
    return a;
}

}  // namespace morvek_test

// ---- Items: a stage to fly over and a record of every kind ---------------

namespace morvek_test {

// Four cells along x, one kind of ground each: nothing, floor, water with a bed below, and a wall
// top. In world units the floor runs from x 0 to 10,000, the water to 20,000 and the wall to
// 30,000.
morvek_assets::morvek2::collision::Collision item_stage() {
    // Tenths: the grid starts at x -1,000 with cells of 1,000.
    const morvek_assets::terrain::Node floor = flat_node(0, 0, 1000, 1000, 0, kPlainFloor);
    const morvek_assets::terrain::Node water = flat_node(1000, 0, 2000, 1000, 0, kWater);
    const morvek_assets::terrain::Node bed = flat_node(1000, 0, 2000, 1000, kItemBed / 10, kPlainFloor);
    const morvek_assets::terrain::Node wall = flat_node(2000, 0, 3000, 1000, kItemWallTop / 10, kPlainFloor);
    morvek_assets::morvek2::collision::Collision grid =
        stage_grid({.x = -1000, .columns = 4, .cell_size = 1000, .cells = {{}, {floor}, {water, bed}, {wall}}});
    // validate() checks the hand-built grid, and a grid it refuses stops the program here, where
    // the cause is plain, and not in the item step that reads it.
    if (!grid.validate().ok()) std::abort();
    return grid;
}

// One item state of every kind in a fixed order, 21 in all. Positioned items stand 100 apart along
// x from 100 to 2,100, so a position read back tells which item it belongs to.
std::vector<morvek_core::morvek2::items::State> every_item_kind() {
    namespace items = morvek_core::morvek2::items;
    using morvek_core::math::Matrix;
    auto at = [](int32_t x) {
        Matrix m;
        // A quarter turn about the y axis, so a transform that is ignored or applied the wrong way
        // round moves a point visibly, which an identity matrix would not.
        m.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
        m.translation = {x, -300, 5000};
        return m;
    };
    auto flying = [](int32_t x) {
        // Each flying item has the same velocity, gravity and floor; only x differs, and it
        // matches the x of the item's transform.
        return items::flight::Flight{{x, -300, 5000}, {40, -20, 0}, 16, 300, 640, false};
    };
    items::grapple::Grapple grapple{.owner = 0, .state = items::grapple::State::Attached, .transform = at(100),
                                    .direction = {0, -2896, 2896}, .speed = 200, .countdown = 12,
                                    .origin = {100, -900, 5000}, .pull_direction = {0, -4096, 0},
                                    .pull_distance = 1500, .rope = {{100, -900, 5000}, {100, -1200, 5200}}};
    items::projectile::Projectile shuriken{.kind = items::projectile::Kind::Shuriken, .owner = 1,
                                           .flight = flying(200), .transform = at(200), .rotation = {0, 227, 0},
                                           .phase = items::projectile::Phase::Flying, .trail = true};
    items::arrow::Arrow arrow{.owner = 1, .launched_by = 1, .flight = flying(300), .transform = at(300),
                              .rotation = {12, 34, 0}, .phase = items::arrow::phase::Embedded{3, 7},
                              .fire_model = false, .flame = false};
    items::gun::Gunshot gunshot{.owner = 1, .position = {400, -600, 5000}, .direction = {0, 0, 4096},
                                .distance = 3000, .age = 2};
    items::grenade::Grenade grenade{.owner = 1, .flight = flying(500), .transform = at(500),
                                    .phase = items::projectile::Phase::Resting, .age = 40, .visible = true};
    items::mine::Mine mine{.owner = 1, .transform = at(600), .floor = 640, .age = 0};
    items::smoke::Smoke smoke{.owner = 1, .flight = flying(700), .transform = at(700), .age = 0};
    items::caltrop::Caltrop caltrop{.owner = 1, .flight = flying(800), .settled = false};
    items::rice::Rice rice{.owner = 1, .target = 2, .flight = flying(900), .transform = at(900),
                           .rotation = {0, 100, 0}, .floor_initialized = false};
    items::dart::Dart dart{.owner = 1, .flight = flying(1000), .distance = 1200, .trail = true};
    items::sleep_bomb::SleepBomb sleep{.owner = 1, .flight = flying(1100), .transform = at(1100), .age = 0};
    items::powder::Powder powder{.owner = 1, .position = {1200, -300, 5000}, .floor = 640, .age = 5};
    items::invisibility::Invisibility invisibility{.owner = 1, .age = 20, .trail = true};
    items::fire::Breath breath{.owner = 1, .position = {1400, -300, 5000}, .floor = 640, .age = 3};
    items::fire::Blast blast{.owner = 1, .position = {1500, -300, 5000}, .age = 1};
    items::teleport::Teleport teleport{.owner = 1, .target = 2, .age = 30};
    items::marker::Marker marker{.owner = 1, .color = 3, .position = {1700, -300, 5000}, .floor = 640};
    items::resurrection::Resurrection leaf{.owner = 1, .attacker = 2, .age = 10, .transform = at(1800),
                                           .rotation = {0, 512, 341}, .roll_step = 45, .floor = 640};
    items::cloud::Cloud cloud{.owner = 1, .position = {1900, -300, 5000}, .direction = {0, 0, 4096}, .age = 0};
    items::trap::Spear spear{.flight = flying(2000), .transform = at(2000), .age = 4};
    items::pickup::Pickup pickup{.item = 20, .flight = flying(2100), .transform = at(2100), .falling = true};
    return {grapple, shuriken, arrow, gunshot, grenade, mine,         smoke,  caltrop,  rice,  dart,  sleep,
            powder,  invisibility, breath, blast, teleport, marker, leaf, cloud, spear, pickup};
}

}  // namespace morvek_test

// ---- HUD ------------------------------------------------------------------

#include "assets/codec_json.h"

namespace morvek_core::morvek2::hud {

// Lives in the HUD's own namespace because GoogleTest looks up PrintTo by the type's namespace. It
// prints the sprite as one line of JSON, so two sprites in a failure can be compared field by
// field.
void PrintTo(const Sprite& sprite, std::ostream* os) {
    *os << morvek_assets::codec::compact(morvek_assets::codec::to_json(sprite));
}

void PrintTo(const Breath& breath, std::ostream* os) {
    *os << morvek_assets::codec::compact(morvek_assets::codec::to_json(breath));
}

}  // namespace morvek_core::morvek2::hud

namespace morvek_test {

morvek_assets::Status HudScene::step() {
    return hud.step(health, flags, breath, inventory, awareness, awareness_value, agents);
}

// A HUD with every slot filled. The six agents have health 0, 10 and so on to 50 out of 60, so the
// first has an empty bar and none has a full one.
HudScene full_hud_scene() {
    HudScene s;
    for (size_t item = 0; item < 10; ++item) s.inventory.counts[item] = uint8_t(item + 1);
    s.inventory.selected = morvek_core::morvek2::inventory::Item{7};
    s.hud.offset = 2;
    s.hud.bandages = 5;
    for (size_t slot = 0; slot < 6; ++slot) {
        m2::actor::Actor a = ai_actor();
        a.health = int16_t(10 * slot);
        a.max_health = 60;
        s.agents.push_back(m2::ai::runtime::Agent::create(std::move(a), 0, 0, {}));
    }
    // Enemy slot k shows agent k + 1, leaving out the player in slot 0. The last slot has no time
    // of its own while the others have 300 left.
    for (size_t k = 0; k < m2::hud::kEnemySlots; ++k)
        s.hud.enemies[k] = m2::hud::Enemy{k + 1, k + 1 < m2::hud::kEnemySlots ? std::optional<uint16_t>(300)
                                                                                : std::nullopt};
    for (size_t k = 0; k < m2::hud::kPickupSlots; ++k) s.hud.pickups[k] = m2::hud::Pickup{k + 3, int16_t(60 - k)};
    return s;
}

}  // namespace morvek_test

// ---- Inventories: a loot table of one guard row --------------------------

namespace morvek_test {

// Two rows with the same amounts, one for the guard and one for the rice kind, so a difference
// between their inventories can only come from the kind.
morvek_assets::morvek2::loot::Loot guard_loot() {
    morvek_assets::morvek2::loot::Loot loot;
    loot.columns = {1, 2, 3, 4, 5, 6};
    loot.rows = {{int16_t(kLootGuard), {0x81, 3, 0, 0, 0, 0}}, {int16_t(kLootRice), {0x81, 3, 0, 0, 0, 0}}};
    return loot;
}

}  // namespace morvek_test

// ---- Effects: a stage for blood drops -------------------------------------

namespace morvek_test {

// Six cells of 10,000 along x starting at -5,000: floor, water, enclosed, a slope, floor again and
// a last cell with nothing. A drop's x alone decides what it lands on.
stage_collision::Collision BloodStage::blood_stage_grid() {
    const auto cell = [](int16_t x0, uint16_t attributes, int16_t dy = 0) {
        return std::vector<morvek_assets::terrain::Node>{
            flat_node(x0, 0, int16_t(x0 + 1000), 1000, 0, attributes, 0xFFFF, dy)};
    };
    return stage_grid({.x = -500,
                       .columns = 6,
                       .cell_size = 1000,
                       .cells = {cell(-500, kPlainFloor), cell(500, kWater), cell(1500, kEnclosed),
                                 cell(2500, kSlopeAlongX, 50), cell(3500, kPlainFloor), {}}});
}

// The translation is -x because the matrix takes world points to the camera: a point at x then
// lies at 0, in the middle of the view.
morvek_core::morvek2::visibility::View BloodStage::view_over(int32_t x) {
    morvek_core::morvek2::visibility::View v = effects_view();
    v.matrix.translation = {-x, 0, 0};
    v.eye = {x, 0, 0};
    return v;
}

}  // namespace morvek_test

// ---- Effects: pools built from a list of kinds -----------------------------

namespace morvek_test {

// Builds a pool from a list of kinds, one effect each. The place in the list gives x (the third
// effect stands at 200) and, for ribbons, papers and leaves, the source index or the random seed,
// so repeated kinds still differ.
m2::effects::Effects effect_pool(const std::vector<PoolKind>& kinds) {
    namespace fx = m2::effects;
    fx::Effects pool;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const int32_t x = int32_t(i) * 100;
        switch (kinds[i]) {
        case PoolKind::Sprites: {
            fx::sprites::Sprites s = fx::sprites::Sprites::create(12, {x, -200, 3000}, 2, -1);
            // A negative age on one particle puts it behind the rest of its group, so the group
            // holds particles at different points of their life.
            s.particles[1].age = -4;
            pool.effects.emplace_back(std::move(s));
            break;
        }
        case PoolKind::Points: {
            fx::points::Points p;
            p.origin = {x, -300, 2000};
            p.lifetime = 200;
            p.colour = {128, 128, 128};
            // Particles start together and drift up (y falls by 2) and to the side, so the group
            // is drawn as moving and not as a still point.
            for (fx::points::Particle& q : p.particles) q.velocity = {1, -2, 0};
            pool.effects.emplace_back(p);
            break;
        }
        case PoolKind::Blood: {
            fx::blood::Blood b;
            b.lifetime = 180;
            b.gravity = 2;
            for (fx::blood::Drop& d : b.drops) d = {{x, -800, kBloodZ}, 0, {0, 6, 0}, fx::blood::State::Falling, 30, {}, 0, 0};
            pool.effects.emplace_back(b);
            break;
        }
        case PoolKind::Pool: {
            fx::blood::Pool p;
            p.position = {x, 0, kBloodZ};
            p.lifetime = 300;
            pool.effects.emplace_back(p);
            break;
        }
        case PoolKind::Ripple: {
            fx::water::Ripple r;
            r.position = {x, 0, 2500};
            r.speed = 20;
            r.lifetime = 200;
            pool.effects.emplace_back(r);
            break;
        }
        case PoolKind::Ribbon: {
            fx::ribbon::Ribbon r;
            // The ribbon names a projectile by its place in the list. It holds three samples with
            // head and count agreeing; changing the number of samples means changing both.
            r.source = fx::ribbon::source::Projectile{i};
            r.interval = 2;
            for (size_t k = 0; k < 3; ++k)
                r.samples[k] = {{{{int16_t(x + k), int16_t(10 * k)}, {int16_t(x + k + 40), int16_t(10 * k + 4)}}}, 100};
            r.head = 3;
            r.count = 3;
            pool.effects.emplace_back(r);
            break;
        }
        case PoolKind::Paper: {
            // A generator of its own, seeded by the place in the list, makes the scatter the same
            // on each run and independent of the effects before it.
            morvek_core::random::Random random{uint32_t(i)};
            pool.effects.emplace_back(
                fx::paper::Paper::create({x, -1500, 4000}, fx::paper::Kind::Hover, synthetic_math(), random));
            break;
        }
        case PoolKind::Leaves: {
            morvek_core::random::Random random{uint32_t(i)};
            pool.effects.emplace_back(fx::paper::Leaves::create({x, -3000, 6000}, {8, 0, 8}, random));
            break;
        }
        case PoolKind::Debris: {
            const m2::environment::Debris record{
                kDebrisShape, {x - 200, -400, kBloodZ - 200}, {400, 0, 400}, {0, -512, 0}, 10, 7, 200};
            pool.effects.emplace_back(fx::debris::Debris::thrown(record, kDebrisTall));
            break;
        }
        }
    }
    return pool;
}

}  // namespace morvek_test

// ---- Standing and crouched handlers: ledges, triggers and their sinks ----

namespace morvek_test {

namespace {

namespace m2h = morvek_core::morvek2;

// Grid surfaces of one site, in tenths, relative to its centre.
std::vector<Node> site_surfaces(LedgeSite site) {
    // Works in tenths around the site's centre, in a cell 1,000 wide. The ledges stand at -180,
    // 1,800 above the floor, and each list puts the higher surfaces before the base, which is
    // always last.
    const int16_t cx = int16_t(ledge_site_x(site) / 10);
    const int16_t cz = int16_t(kLedgeSiteZ / 10);
    const int16_t x0 = int16_t(cx - 500), x1 = int16_t(cx + 500), z0 = int16_t(cz - 500), z1 = int16_t(cz + 500);
    const Node base = flat_node(x0, z0, x1, z1, 0, kPlainFloor);
    const Node ahead = flat_node(x0, z0, x1, int16_t(cz - 30), -180, kPlainFloor);  // face 300 toward -z
    switch (site) {
        case LedgeSite::Axis: return {ahead, base};
        // One tenth above 220, so 10 units higher than 2,200: this ledge differs from Axis in its
        // height only.
        case LedgeSite::High: return {flat_node(x0, z0, x1, int16_t(cz - 30), -221, kPlainFloor), base};
        case LedgeSite::LowCeiling: return {flat_node(x0, int16_t(cz - 20), x1, z1, -200, kCeiling), ahead, base};
        case LedgeSite::Diagonal: return {flat_node(x0, z0, int16_t(cx - 30), z1, -180, kPlainFloor), base};
        case LedgeSite::Uneven:
            // The two halves differ by a single tenth, 10 units, the smallest step the grid can
            // hold, and the seam runs through the site's centre.
            return {flat_node(x0, cz, int16_t(cx - 30), z1, -180, kPlainFloor),
                    flat_node(x0, z0, int16_t(cx - 30), cz, -181, kPlainFloor), base};
        case LedgeSite::Triggers:
            // A square of 1,000 units at the floor's own height. It comes first in the list so
            // that it is met ahead of the plain floor below it.
            return {flat_node(int16_t(cx - 50), int16_t(cz - 50), int16_t(cx + 50), int16_t(cz + 50), 0, 0x0402), base};
    }
    return {};
}

}  // namespace

// The cells are pushed in the order of the sites along x, ten thousand units each, which has to
// agree with what ledge_site_x gives for each site.
morvek_assets::morvek2::collision::Collision ledge_stage() {
    StageGrid grid{.x = -500, .z = int16_t(kLedgeSiteZ / 10 - 500), .columns = 6, .rows = 1, .cell_size = 1000};
    for (LedgeSite site : {LedgeSite::Axis, LedgeSite::High, LedgeSite::LowCeiling, LedgeSite::Diagonal,
                           LedgeSite::Uneven, LedgeSite::Triggers})
        grid.cells.push_back(site_surfaces(site));
    return stage_grid(grid);
}

// The control world moved onto the ledge stage, with extra jumping and wall motions and a trigger
// with an object for every kind the handlers know.
HandlerWorld HandlerWorld::create() {
    HandlerWorld h{ControlWorld::create(), {}, {}, {}};
    m2h::world::World& world = h.control.world;
    world.stage_collision = ledge_stage();
    m2h::actor::Resources& resources = h.control.assets.resources;
    for (auto& definition : resources.registry.actors)
        if (definition.kind == kControlBody)
            for (const auto& [motion, clip] : std::initializer_list<std::pair<int16_t, int16_t>>{
                     {0x0600, 228}, {0x0601, 225}, {0x0606, 225}, {0x0400, 227}})
                definition.motions.push_back({motion, clip});
    // Trigger i of kind kHandlerTriggers[i] aims at object i; kind 9's lies
    // on the trigger floor, facing a quarter turn.
    auto& environment = world.environment;
    // Trigger i is at 100 times i along x, turned by 64 times i and aimed at object i, so the
    // object a handler acts on tells which trigger it chose.
    for (size_t i = 0; i < kHandlerTriggers.size(); ++i) {
        m2h::environment::Trigger t;
        t.position = {ledge_site_x(LedgeSite::Triggers) + int32_t(100 * i), 0, kLedgeSiteZ - 200};
        t.angle = int16_t(64 * i);
        t.kind = kHandlerTriggers[i];
        t.target = uint16_t(i);
        environment.triggers.push_back(t);
        m2h::environment::Object o;
        o.model = i;
        o.angle = 1024;
        environment.objects.push_back(o);
    }
    // Moves the third trigger off the row to the middle of the trigger square, where place() puts
    // an actor.
    environment.triggers[2].position = {ledge_site_x(LedgeSite::Triggers), 0, kLedgeSiteZ};
    return h;
}

// Stands the actor at the site's centre, one unit above the floor, with the floor facts the
// handlers read filled in by hand; no terrain sampling takes place.
void HandlerWorld::place(LedgeSite site, int16_t yaw, size_t slot) {
    m2h::actor::Actor& a = actor(slot);
    a.position = {ledge_site_x(site), -1, kLedgeSiteZ};
    a.previous = a.position;
    a.rotation.y = yaw;
    a.terrain.floor = 0;
    a.terrain.height = a.dimensions[1];
    a.terrain.material = kPlainFloor;
}

// The driver keeps a pointer to this object's environment events, so the HandlerWorld must outlive
// the driver and stay where it is while one is in use.
m2h::world::controls::Driver<HandlerRecord> HandlerWorld::driver(size_t slot) {
    auto d = m2h::world::controls::Driver<HandlerRecord>::create(control.world, control.assets, slot, events, {});
    d.context.environment_events = &environment;
    return d;
}

// Calls the real standing handler directly, without the state step around it. The record's area
// and player flag are refreshed each time, since a test may have changed the world between calls.
morvek_assets::Result<bool> HandlerWorld::standing(m2h::control::dispatch::StandingCue cue,
                                                   m2h::control::Request& request, uint16_t held, size_t slot) {
    auto d = driver(slot);
    record.area = control.world.area;
    record.is_player = slot == control.world.player_id;
    return m2h::control::dispatch::standing_action(d.context, d.parts, control.tables(), held, record, actor(slot),
                                                   request, events, d.random, cue);
}

morvek_assets::Status HandlerWorld::crouched(m2h::control::dispatch::CrouchCue cue, m2h::control::Request& request,
                                             uint16_t held, size_t slot) {
    auto d = driver(slot);
    return m2h::control::dispatch::crouched_action(d.context, control.tables(), held, actor(slot), request, events,
                                                   d.random, cue);
}

}  // namespace morvek_test

// ---- Whole second-game worlds built from an area -------------------------

namespace morvek_test {

// A chain of joints rising 100 each, with three vertices per joint. Vertex tags count on through
// the chain (joint 2 has 6, 7 and 8), so each names its joint; one triangle on the first joint is
// all there is to draw.
Bytes chain_model(size_t joints) {
    Mdl m;
    for (size_t j = 0; j < joints; ++j)
        m.joints.push_back({.parent = int16_t(int(j) - 1),
                            .offset = {0, int16_t(j == 0 ? 0 : -100), 0},
                            .vertices = {{{10, 0, 0}, uint16_t(3 * j)},
                                         {{0, 10, 0}, uint16_t(3 * j + 1)},
                                         {{0, 0, -10}, uint16_t(3 * j + 2)}}});
    m.faces = {MdlFace::triangle(0, 1, 2, 0)};
    return mdl(m);
}

// The default area made fit for whole worlds: every model gets enough joints for a rig, and the
// campaign is cut to 22 records whose last two are this area and the results it leads to.
Morvek2Area playable_area() {
    Morvek2Area area;
    // Only the geometry is replaced; the textures in the pair's second half stay as the area made
    // them.
    for (auto& [name, files] : area.models) files.first = chain_model(kWorldJoints);
    area.campaign.sequences.resize(22);
    area.campaign.sequences[20] = {.code = 0x36, .value = uint16_t(area.map), .next = 21};
    area.campaign.sequences[21] = {.code = 0x40};
    return area;
}

morvek_assets::morvek2::layout::Actor placed_actor(int16_t kind, const std::array<int32_t, 3>& at) {
    morvek_assets::morvek2::layout::Actor a;
    a.kind = kind;
    a.position = at;
    return a;
}

morvek_assets::morvek2::layout::Layout player_layout(const Morvek2Area& area) {
    morvek_assets::morvek2::layout::Layout layout = area.layout();
    layout.start = kPlayerStart;
    layout.facing = kPlayerFacing;
    return layout;
}

// The player's layout with three more actors: a guard with a two-point route, a stranger at the
// origin and a hound. Worlds made from it hold them after the player.
morvek_assets::morvek2::layout::Layout placed_layout(const Morvek2Area& area) {
    morvek_assets::morvek2::layout::Layout layout = player_layout(area);
    auto guard = placed_actor(kAreaGuard, kPlacedGuardAt);
    guard.program = 0x0003;
    guard.slot = 7;
    guard.value_6 = 512;
    guard.waypoints = {{.x = 1000, .z = 4000, .code = 1, .wait = 30}, {.x = 3000, .z = 4000}};
    layout.actors = {guard, placed_actor(kAreaStranger, {0, 0, 0}), placed_actor(kAreaHound, kPlacedHoundAt)};
    return layout;
}

}  // namespace morvek_test

// Reads the area back from a new disc and starts a world with seed 1 and difficulty 2, so two
// calls with the same layout begin the same. An error from the loaders is passed on, not turned
// into an abort.
morvek_assets::Result<morvek_core::morvek2::world::World> morvek_test::Morvek2Area::world(
    const morvek_assets::morvek2::layout::Layout& layout) const {
    const auto loaded = MORVEK_TRY(assets());
    morvek_core::morvek2::world::Start start;
    start.hero = hero;
    start.seed = 1;
    start.difficulty = 2;
    return morvek_core::morvek2::world::World::create(layout, start, loaded);
}

namespace morvek_test {

// An area at the large end of what a level holds: many kinds with long joint chains, a grid of
// hundreds of cells and full texture lists, for timing and limits.
Morvek2Area large_area() {
    Morvek2Area area = playable_area();
    const std::vector<std::pair<int16_t, int16_t>> own = {
        {0x0000, kAreaIdleClip}, {0x0003, kAreaWalkClip}, {0x0700, kAreaStillClip}, {0x0B00, kAreaDeathClip}};
    std::vector<int16_t> kinds = area.cast[0];
    for (int16_t kind = 32; kinds.size() < kLargeKinds; ++kind) {
        // Skips numbers already in the cast, which have records, and the stranger, whose idle clip
        // isn't among the area's own clips.
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end() || kind == kAreaStranger) continue;
        const std::string name = "large" + std::to_string(kind);
        area.actors.push_back(area_actor(kind, name, kAreaGuardWeapon, own));
        area.models.emplace(name, area_model(kind));
        kinds.push_back(kind);
    }
    // Every kind gets a record and a model, but only the first kLargeCastKinds go into the cast of
    // hero 0; the rest are registered without being cast.
    area.cast[0].assign(kinds.begin(), kinds.begin() + kLargeCastKinds);
    // Runs after all records exist, so the kinds from the default cast get the long chains as well
    // as the new ones.
    for (int16_t kind : kinds)
        for (auto& record : area.actors)
            if (record.kind == kind) area.models[record.name].first = chain_model(kLargeJoints);
    Msd grid{.counts = {20, 1, 20}};
    for (uint32_t cell = 0; cell < kLargeCells; ++cell) grid.occupied.push_back(cell);
    area.stage.grid = grid;
    area.items.textures = item_textures(kLargeItemTextures);
    area.effect_counts = kLargeEffectTextures;
    return area;
}

// Places actors ten to a row, 500 apart, around the origin. Actor 23 is at column 3, row 2, which
// gives x 500 * (3 - 5) = -1,000 and z 500 * (2 - 3) = -500.
morvek_assets::morvek2::layout::Layout large_layout(const Morvek2Area& area) {
    morvek_assets::morvek2::layout::Layout layout = player_layout(area);
    const auto& cast = area.cast[area.hero];
    for (size_t i = 0; i < kLargePlaced; ++i) {
        const int32_t x = 500 * (int32_t(i % 10) - 5);
        const int32_t z = 500 * (int32_t(i / 10) - 3);
        // Takes the kinds round the cast, so each kind appears before any is repeated and the
        // number placed may be larger than the cast.
        auto placed = placed_actor(cast[i % cast.size()], {x, -40, z});
        placed.program = i % 2 == 0 ? 0x0003 : 0x0001;
        placed.slot = i;
        layout.actors.push_back(placed);
    }
    return layout;
}

}  // namespace morvek_test

namespace morvek_test {

// Lays the cells out three to a row and links each to its neighbours above, below, left and right,
// in that order. Cell 4, the middle one, gets 1, 7, 3 and 5; at an edge the link keeps its
// default.
morvek_assets::morvek2::equipment::Rules equipment_rules() {
    morvek_assets::morvek2::equipment::Rules rules;
    for (uint8_t cell = 0; cell < kEquipmentItems.size(); ++cell) {
        auto& c = rules.cells[cell];
        const uint8_t row = cell / 3, column = cell % 3;
        if (row > 0) c.neighbours[0] = uint8_t(cell - 3);
        if (row < 2) c.neighbours[1] = uint8_t(cell + 3);
        if (column > 0) c.neighbours[2] = uint8_t(cell - 1);
        if (column < 2) c.neighbours[3] = uint8_t(cell + 1);
        c.item = kEquipmentItems[cell];
    }
    // Cell 5 is the end of its row and gets no right neighbour from the loop; here it is linked to
    // itself, so moving right from it stays put.
    rules.cells[5].neighbours[3] = 5;
    rules.first_sequence = kEquipmentFirst;
    rules.second_sequence = kEquipmentSecond;
    return rules;
}

// Steps the new menu thirty times with no button held before handing it over, so tests start on an
// open menu. The sounds of those steps are dropped.
EquipmentRun EquipmentRun::opened(const morvek_core::morvek2::equipment::Stock& stock, bool large_bag) {
    EquipmentRun run;
    run.menu = morvek_core::morvek2::equipment::Equipment::create(stock, large_bag);
    run.feed(std::vector<uint16_t>(30, 0));
    return run;
}

// Returns one list of sounds for each step, empty lists included, so the index of a sound says on
// which input it was played.
std::vector<std::vector<uint8_t>> EquipmentRun::feed(const std::vector<uint16_t>& values) {
    std::vector<std::vector<uint8_t>> sounds;
    for (uint16_t v : values) sounds.push_back(menu.step(v, rules));
    return sounds;
}

}  // namespace morvek_test
// ---- Live editing: the placed layout's World over an open stage ----------

namespace morvek_test {

// Six cells in two rows of three. The third column has no floor in either row, so a body moved
// past x 10,000 has nothing below it.
morvek_assets::morvek2::collision::Collision editing_stage() {
    const auto floor = [](int16_t x0, int16_t z0) {
        return std::vector<morvek_assets::terrain::Node>{
            flat_node(x0, z0, int16_t(x0 + 1000), int16_t(z0 + 1000), 0, kPlainFloor)};
    };
    morvek_assets::morvek2::collision::Collision grid =
        stage_grid({.x = -1000,
                    .z = -1000,
                    .columns = 3,
                    .rows = 2,
                    .cell_size = 1000,
                    .cells = {floor(-1000, -1000), floor(0, -1000), {}, floor(-1000, 0), floor(0, 0), {}}});
    if (!grid.validate().ok()) std::abort();
    return grid;
}

// Built once and handed out as const; a test that edits the world copies it first.
const EditingArea& EditingArea::shared() {
    static const EditingArea area = [] {
        const Morvek2Area source = playable_area();
        // The world starts empty because it can only be made from the assets next to it, once
        // their rules and math tables have been put right.
        EditingArea a{morvek_core::morvek2::world::World{}, source.assets().value()};
        // The disc's own tables don't serve here, so the push directions and the math tables are
        // replaced before World::create reads the assets.
        a.assets.collision_rules.group_pairs = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
        a.assets.resources.math = synthetic_math();
        a.world = morvek_core::morvek2::world::World::create(placed_layout(source), [] {
                      morvek_core::morvek2::world::Start start;
                      start.seed = 1;
                      start.difficulty = 2;
                      return start;
                  }(), a.assets).value();
        // Set after the world has been made, because creation takes the stage from the assets and
        // would overwrite it.
        a.world.stage_collision = editing_stage();
        return a;
    }();
    return area;
}

}  // namespace morvek_test

// ---- Gameplay settings: on-duty guards and a training course --------------

namespace morvek_test {

namespace {

// Adds four kinds that all wear the guard's model, and puts each into the cast of every hero, so
// their clips and banks are found whichever hero plays.
Morvek2Area settings_area() {
    Morvek2Area area = playable_area();
    const std::vector<std::pair<int16_t, int16_t>> own = {
        {0x0000, kAreaIdleClip}, {0x0003, kAreaWalkClip}, {0x0700, kAreaStillClip}, {0x0B00, kAreaDeathClip}};
    for (const int16_t kind : {kSettingsGuard, kSettingsSecondGuard, kSettingsOutsider, kSettingsDummy}) {
        area.actors.push_back(area_actor(kind, "guard", kAreaGuardWeapon, own));
        for (auto& cast : area.cast) cast.push_back(kind);
    }
    return area;
}

}  // namespace

// The area and its assets are read from the disc once, for the first call; each call then makes a
// new world and its own copy of the assets, so tests can change both.
SettingsWorld SettingsWorld::create() {
    static const Morvek2Area area = settings_area();
    static const morvek_core::morvek2::world::assets::Assets loaded = area.assets().value();
    morvek_assets::morvek2::layout::Layout layout = area.layout();
    layout.start = kPlayerStart;
    layout.facing = kPlayerFacing;
    // The three guards stand at x 3,000, 4,000 and 5,000 and are created in this order, after the
    // player and before the dummy.
    int32_t x = 3000;
    for (const int16_t kind : {kSettingsGuard, kSettingsSecondGuard, kSettingsOutsider}) {
        auto placed = placed_actor(kind, {x, 0, 2000});
        placed.program = kSettingsProgram;
        layout.actors.push_back(placed);
        x += 1000;
    }
    auto dummy = placed_actor(kSettingsDummy, kSettingsDummyHome);
    dummy.program = kSettingsProgram;
    layout.actors.push_back(dummy);
    morvek_core::morvek2::world::Start start;
    start.seed = 1;
    start.difficulty = 2;
    return {morvek_core::morvek2::world::World::create(layout, start, loaded).value(), loaded};
}

// The same world with a training course attached, which is the only difference between the two.
SettingsWorld SettingsWorld::training() {
    SettingsWorld s = create();
    s.world.training = morvek_core::morvek2::tutorial::Training::make(
        std::make_shared<const morvek_core::morvek2::tutorial::Tutorial>(training_tutorial()));
    return s;
}

}  // namespace morvek_test

// ---- Dismemberment ---------------------------------------------------------

morvek_test::ControlWorld morvek_test::severing_world() {
    // The control world has no model rigs, and cutting a body needs the parts of its model. The
    // guard's are added under the model name of its definition, and cutting is switched on for the
    // player as well.
    ControlWorld w = ControlWorld::create();
    const auto* record = w.assets.resources.registry.actor(w.actor(kControlGuardSlot).definition_kind());
    morvek_assets::morvek2::characters::Rig rig;
    rig.parts = humanoid_parts();
    w.assets.rigs.emplace(record->model, std::move(rig));
    w.world.controls.dismemberment.enabled = true;
    w.world.controls.dismemberment.player = true;
    return w;
}

// Puts the events in hero 0's row for the severing style. stealth_session starts its playback in
// the same row, so the two are used together.
morvek_assets::morvek2::registry::stealth::Table morvek_test::stealth_table(
    std::vector<morvek_assets::morvek2::registry::stealth::StealthEvent> events) {
    morvek_assets::morvek2::registry::stealth::Table table;
    table[0][kSeveringStyle] = std::move(events);
    return table;
}

// next is the event the playback will take next: 0 plays the row from the start, and the number of
// events in it leaves nothing to play.
morvek_core::morvek2::control::stealth::StealthSession morvek_test::stealth_session(size_t next) {
    morvek_core::morvek2::control::stealth::StealthSession session;
    session.playback = {0, kSeveringStyle, next};
    return session;
}

// ---- Fighting guards: the combat context over a planted stage ------------

namespace morvek_test {

namespace draw {
// The draws are tests on the raw generator state after one step. Each looks at the bits the game's
// own roll looks at, so a sequence of them describes the rolls a decision makes.
Draw any() {
    return {[](uint32_t) { return true; }};
}
Draw byte_below(uint32_t value) {
    // Looks at bits 16 to 23. A value of 0x40 accepts 0 to 0x3F, a quarter of all states;
    // byte_at_least with the same value accepts exactly the others.
    return {[value](uint32_t s) { return ((s >> 16) & 0xFF) < value; }};
}
Draw byte_at_least(uint32_t value) {
    return {[value](uint32_t s) { return ((s >> 16) & 0xFF) >= value; }};
}
Draw r15_multiple(uint32_t n, bool yes) {
    // Takes the fifteen bits from 16 up, as the generator's usual output does. With n 3 and yes
    // true it accepts 0, 3, 6 and so on; with yes false it accepts the rest.
    return {[n, yes](uint32_t s) { return (((s >> 16) & 0x7FFF) % n == 0) == yes; }};
}
Draw quarter(bool yes) {
    // True when bits 16 and 17 are both clear, one state in four. sixteenth and thirty_second test
    // four and five bits from the same place, so a state that passes thirty_second(true) passes
    // the other two as well.
    return {[yes](uint32_t s) { return ((s & 0x30000) == 0) == yes; }};
}
Draw sixteenth(bool yes) {
    return {[yes](uint32_t s) { return ((s & 0xF0000) == 0) == yes; }};
}
Draw thirty_second(bool yes) {
    return {[yes](uint32_t s) { return ((s & 0x1F0000) == 0) == yes; }};
}
Draw bit16(bool yes) {
    return {[yes](uint32_t s) { return ((s & 0x10000) != 0) == yes; }};
}
}  // namespace draw

// Finds the first seed whose successive steps satisfy the draws in order. It tries the seeds one
// by one, so a long list of narrow draws takes longer; an empty list gives 1.
uint32_t seed_where(const std::vector<Draw>& draws) {
    // Seed 0 is never tried. After the largest seed the counter wraps to 0, which ends the loop,
    // and the function returns 0 for a sequence no seed can give.
    for (uint32_t s = 1; s != 0; ++s) {
        morvek_core::random::Random r(s);
        const bool all = std::all_of(draws.begin(), draws.end(), [&](const Draw& d) {
            // The generator advances before the test, so the first draw sees the state after one
            // step and not the seed. all_of stops at the first failure, so steps and draws stay
            // paired.
            r.next();
            return d.holds(r.seed);
        });
        if (all) return s;
    }
    return 0;
}

namespace {

// Resources with one record for each combat class, each able to idle and to taunt, and command
// tables for the patterns the guards press.
morvek_core::morvek2::actor::Resources combat_resources() {
    morvek_core::morvek2::actor::Resources resources = morvek2_resources();
    // Every combat kind can taunt (1805) and idle.
    const std::vector<registry::Registration> clips = {{kIdle, kIdleClip}, {1805, kWalkClip}};
    const auto add = [&](int16_t kind, int16_t weapon) {
        registry::Actor a = world_definition(kind, clips);
        a.set_weapon(weapon);
        resources.registry.actors.push_back(a);
    };
    // The class number goes into the top four bits of the weapon word: class 3 gives 0x3102. The
    // low bits stay the same, so the weapon differs between these kinds in its class alone.
    for (size_t c = 0; c < kCombatKinds.size(); ++c) add(kCombatKinds[c], int16_t((c << 12) | 0x0102));
    // Its class lies outside the list above, so code that chooses by class has to deal with a
    // number it has no entry for.
    add(kCombatInvalidKind, 0x6000);
    for (const int16_t kind : kCombatMannerKinds) add(kind, 0x1102);
    namespace commands = morvek_assets::morvek2::commands;
    // Actions 273 and 2320 are in both tables with different patterns, so the pattern a guard
    // presses shows which table was read.
    resources.commands.first = {{2320, {kDecoyPattern}}, {273, {kLeapPattern}}};
    resources.commands.third = {{273, {kDecoyPattern}}, {2320, {kRushPattern}}};
    return resources;
}

}  // namespace

// A guard at the origin facing +z and a target straight ahead of it at the given distance, with
// rules of fixed numbers. Random draws are the test's to choose, through seed_where.
CombatStage CombatStage::create(int16_t kind, int32_t distance) {
    namespace actor = morvek_core::morvek2::actor;
    CombatStage stage;
    stage.resources = combat_resources();
    stage.rules.chances = kCombatChances;
    stage.rules.approach = kCombatApproach;
    stage.rules.reach = kCombatReach;
    stage.rules.item_odds = {3, 2, 1};
    stage.rules.alert_raise = {300, 300, 300};
    stage.rules.alert_reset = {90, 90, 90};
    // A kind without a record still fights on the humanoid's body.
    const int16_t definition = stage.resources.registry.actor(kind) ? kind : kHumanoid;
    // Kind and definition may differ: the guard decides by its kind, while its body and clips come
    // from the definition.
    actor::Actor guard = actor::Actor::with_definition(kind, definition, humanoid_parts(), stage.resources).value();
    guard.health = 100;
    guard.max_health = 100;
    guard.turn = 16;
    guard.rotation.y = 2048;  // toward +z
    guard.target = 1;
    guard.attack.index = kCombatAttackRow;
    // An empty inventory keeps the guard from choosing an item until a test gives it one.
    guard.inventory.counts.fill(0);
    stage.guard = morvek_core::morvek2::ai::runtime::Agent::create(guard, 0, 8000, {});
    stage.target = morvek_core::morvek2::ai::combat::Target{};
    stage.target->state = actor::State::Normal;
    stage.place_target(distance);
    return stage;
}

// Sight and position have to agree, since the tactics read the distance from the sight record and
// not from the positions. Without a target only the sight changes.
void CombatStage::place_target(int32_t distance) {
    if (target) target->position = {0, 0, distance};
    guard.sight.distance = distance;
}

// Builds the context from the stage as it is at this moment, so a test changes the stage first and
// then asks. Flags and positions are taken from the guard or the target here and not followed
// afterwards.
morvek_core::morvek2::ai::combat::Context CombatStage::context() {
    namespace combat = morvek_core::morvek2::ai::combat;
    const auto& a = guard.actor;
    const combat::Steering steering{.yaw = uint16_t(a.rotation.y),
                                    .turn_speed = a.turn,
                                    .preset = guard.sight.angle,
                                    .aware = (a.flags & 0x3) != 0,
                                    .blocked = (a.flags & 0x48000) != 0,
                                    .left_floor = guard.surroundings.left.height.has_value(),
                                    .right_floor = guard.surroundings.right.height.has_value()};
    // Without a target the context holds a default one, and only target_state, set to kNoTarget,
    // says that there is none.
    const combat::Target seen = target.value_or(combat::Target{});
    return combat::Context{.ahead = ahead,
                           .steering = steering,
                           .forced = guard.behavior.forced.has_value(),
                           .actor = guard.actor,
                           .sight = guard.sight,
                           .visibility = visibility,
                           .rules = rules,
                           .assets = resources,
                           .random = random,
                           .difficulty = difficulty,
                           .target_flags = seen.flags,
                           .target_position = seen.position,
                           .target_motion = seen.motion,
                           .target_state = target ? seen.state : combat::kNoTarget,
                           .flags = a.flags,
                           .facing = facing,
                           .player_held = player_held};
}

}  // namespace morvek_test

// ---- The environment phase's stage ----------------------------------------

namespace morvek_test {

namespace {
namespace m2e = morvek_core::morvek2;
using morvek_core::math::Vector3;
}  // namespace

// The control world with a level in it: lights, light colours, object bounds and scenery numbers,
// each row made from its index so that a value read back tells its row.
EnvironmentStage EnvironmentStage::create() {
    EnvironmentStage stage{ControlWorld::create(), {}};
    auto& world = stage.world();
    world.area = 3;
    world.view_distance = 40000;
    world.camera.eye = {0, -1000, -3000};
    world.camera.look = {0, 0, 0};
    stage.assets().combat_rules.alert_raise = {600, 900, 1200};
    auto& level = stage.assets().level;
    level.grid.edit().cells = {0u};  // the one cell holds scenery: its objects can be active
    // Light 3 is 3, 16, 6, 9, 103, and the colour rows below follow a similar rule, so no two rows
    // are alike.
    for (int16_t i = 0; i < 16; ++i) level.stage_lights.push_back({i, 16, int16_t(2 * i), int16_t(3 * i), int16_t(100 + i)});
    for (int16_t i = 0; i < 8; ++i)
        level.light_colours.push_back(
            {int16_t(10 * i), int16_t(i + 1), int16_t(10 * i + 2), int16_t(10 * i + 3), int16_t(10 * i + 4)});
    level.objects.bounds.assign(kShapes, {{0, 0, 0}, 200, 500, 300});
    level.object_sizes.assign(kShapes, 100);
    // One entry fewer than there are shapes, so the last shape has bounds and a size but no
    // scenery numbers.
    level.scenery_models.assign(kShapes - 1, {0, 0, 0, 0, 0, 0});
    const std::array<int16_t, 4> offsets = {-500, -600, -50, 0};
    // Four neighbouring shapes get four heights, from 600 up to none at all, so the place where a
    // flame is drawn differs for each.
    for (size_t k = 0; k < offsets.size(); ++k) level.scenery_models[kTorchShapes + k][1] = offsets[k];
    return stage;
}

// Adds a scene node, and for an object with a shape a collider too; an object without a shape
// can't be touched. The number returned is the object's place in the environment list, not its
// node.
size_t EnvironmentStage::add_object(int16_t kind, const Vector3<int32_t>& position, std::optional<size_t> shape,
                                    int16_t param) {
    auto& world = this->world();
    morvek_core::math::Matrix at;
    at.translation = position;
    m2e::environment::Object o;
    o.model = world.scene.add(std::nullopt, at);
    o.position = position;
    o.bounds = shape;
    o.kind = kind;
    o.param = param;
    if (shape) {
        auto* slot = world.collision.insert(o.model).value();
        slot->position = position;
        slot->flags = 0x1000;
    }
    world.environment.objects.push_back(o);
    return world.environment.objects.size() - 1;
}

// target is the number add_object returned for the object the trigger acts on.
size_t EnvironmentStage::add_trigger(int16_t kind, uint16_t target, const Vector3<int32_t>& position) {
    m2e::environment::Trigger t;
    t.position = position;
    t.kind = kind;
    t.target = target;
    environment().triggers.push_back(t);
    return environment().triggers.size() - 1;
}

// An emitter lives in two lists, its description in the level and its phase in the environment.
// Both are pushed here so that their indices stay equal; pushing to one alone would shift the
// phases of those that follow.
size_t EnvironmentStage::add_emitter(int16_t kind, const Vector3<int32_t>& position, int16_t phase, bool enabled,
                                     uint16_t index) {
    assets().level.emitters.push_back({enabled, kind, {position.x, position.y, position.z}, index});
    environment().phases.push_back(phase);
    return environment().phases.size() - 1;
}

// Returns a place in the collision table, unlike add_object. It is the number touch expects as its
// second argument and other colliders keep in their contacts.
size_t EnvironmentStage::add_slot(uint16_t flags, std::optional<size_t> owner, const Vector3<int32_t>& position) {
    auto& world = this->world();
    morvek_core::math::Matrix at;
    at.translation = position;
    const size_t model = world.scene.add(std::nullopt, at);
    auto* slot = world.collision.insert(model).value();
    slot->flags = flags;
    slot->owner = owner;
    slot->position = position;
    return world.collision.index(model).value();
}

// Contacts are kept on both sides, so each slot names the other. The object must have been given a
// shape, because only then does it have a slot to look up.
void EnvironmentStage::touch(size_t object, size_t slot) {
    auto& collision = world().collision;
    const size_t own = collision.index(environment().objects[object].model).value();
    collision.slots[own].contacts.push_back(slot);
    collision.slots[slot].contacts.push_back(own);
}

const m2e::collision::Slot* EnvironmentStage::object_slot(size_t object) const {
    return control.world.collision.get(control.world.environment.objects[object].model);
}

// Looks through the slots in use for the object's node. An object without a collider gives no
// value, which is different from a collider whose flags are 0.
std::optional<uint16_t> EnvironmentStage::slot_flags(size_t object) const {
    const auto& collision = control.world.collision;
    const size_t model = control.world.environment.objects[object].model;
    for (size_t i = 0; i < collision.count; ++i)
        if (collision.slots[i].model == model) return collision.slots[i].flags;
    return std::nullopt;
}

morvek_assets::Result<m2e::environment::scenery::Frame> EnvironmentStage::update() {
    return world().update_environment(assets(), events);
}

}  // namespace morvek_test

// ---- One actor's frame: a row of floor kinds -----------------------------

namespace morvek_test {

// A row of square cells, each a different kind of ground, so that putting an actor in a cell
// chooses what its frame meets. Cells not assigned here have no surface.
morvek_assets::morvek2::collision::Collision frame_stage() {
    namespace m2c = morvek_assets::morvek2::collision;
    constexpr int16_t kTenths = int16_t(kFrameCellSize / 10);
    std::vector<std::vector<morvek_assets::terrain::Node>> cells(kFrameCells);
    const auto floor = [&](size_t cell, int16_t y, uint16_t attributes) {
        const int16_t x0 = int16_t(cell * kTenths);
        return flat_node(x0, 0, int16_t(x0 + kTenths), kTenths, y, attributes);
    };
    cells[kFrameGround] = {floor(kFrameGround, 0, kPlainFloor)};
    // The ceiling is listed ahead of the floor it covers, as the water surfaces below are ahead of
    // their beds.
    cells[kFrameCeiling] = {floor(kFrameCeiling, int16_t(kFrameCeilingY / 10), kCeiling),
                            floor(kFrameCeiling, 0, kPlainFloor)};
    for (size_t i = 0; i < kFrameWaterDepths.size(); ++i) {
        const size_t cell = kFrameShallow + i;
        // Up is -y, so the surface of water as deep as kFrameWaterDepths[i] lies at minus that
        // depth with the bed at 0. The water cells follow each other from kFrameShallow, in the
        // order of the depths.
        cells[cell] = {floor(cell, int16_t(-kFrameWaterDepths[i] / 10), kWater), floor(cell, 0, kPlainFloor)};
    }
    cells[kFrameDeep] = {floor(kFrameDeep, 0, kEnclosed)};
    cells[kFrameTrigger] = {floor(kFrameTrigger, 0, 0x4400)};
    cells[kFrameSlope] = {floor(kFrameSlope, 0, uint16_t(kPlainFloor | kFrameSlopeCode))};
    cells[kFrameConveyor] = {floor(kFrameConveyor, 0, uint16_t(kPlainFloor | kFrameConveyorCode))};
    cells[kFrameCodeSixteen] = {floor(kFrameCodeSixteen, 0, uint16_t(kPlainFloor | 0x10))};
    // The ceiling and the floor carry the same slope code, so a body between them is pushed by
    // whichever of the two its probe reports.
    cells[kFrameSlopedCeiling] = {
        floor(kFrameSlopedCeiling, int16_t(kFrameCeilingY / 10), uint16_t(kCeiling | kFrameSlopeCode)),
        floor(kFrameSlopedCeiling, 0, uint16_t(kPlainFloor | kFrameSlopeCode))};
    m2c::Collision grid = stage_grid({.columns = kFrameCells, .cell_size = kTenths, .cells = cells});
    return grid;
}

// The control world on the row of cells, with shared motions for backing away, turning away and
// lying dead, and one object that has a collider.
ControlWorld frame_world() {
    ControlWorld w = ControlWorld::create();
    w.world.stage_collision = frame_stage();
    auto& resources = w.assets.resources;
    // These go into the registry's shared list. kFrameMissingClip is registered but never put into
    // the clip table, so asking for its motion meets a clip that isn't there.
    resources.registry.motions.insert(resources.registry.motions.end(), {{2593, kFrameBackAwayClip},
                                                                         {2594, kFrameTurnAwayClip},
                                                                         {2824, kFrameCorpseClip},
                                                                         {2826, kFrameMissingClip}});
    motions::Clips clips = *resources.clips;
    for (motions::Clip c : {moving_clip(kFrameBackAwayClip, 20, 0, -100), moving_clip(kFrameTurnAwayClip, 20, 0, 100),
                            moving_clip(kFrameCorpseClip, 30, 0, 0)})
        clips.emplace(c.id, std::move(c));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    // The slope code's push direction and, below, the conveyor record are stored at the codes the
    // stage's cells carry; without them those cells would be plain floor.
    w.assets.collision_rules.pairs[kFrameSlopeCode] = {2, -1};
    auto& level = w.assets.level;
    level.conveyors.assign(16, {});
    level.conveyors[kFrameConveyorCode] = {morvek_assets::morvek2::level::kConveyorKind, kFrameConveyorDirection};
    morvek_core::morvek2::environment::Object object;
    object.model = w.world.scene.add(size_t{0}, morvek_core::math::Matrix{});
    object.angle = 1024;
    (void)w.world.collision.insert(object.model);
    w.world.environment.objects.push_back(object);
    return w;
}

// Puts the actor in the middle of a cell at rest. In a water cell it stands at the surface and not
// on the bed, so the water takes effect in the first frame.
void stand(ControlWorld& w, size_t slot, size_t cell) {
    morvek_core::morvek2::actor::Actor& a = w.actor(slot);
    int32_t y = 0;
    if (cell >= kFrameShallow && cell <= kFrameSwimming) y = -kFrameWaterDepths[cell - kFrameShallow];
    a.position = {frame_cell_x(cell), y, kFrameCellSize / 2};
    a.previous = a.position;
    a.velocity = {};
    // Terrain is sampled from the head, the body's height above the feet, so that a ceiling or a
    // water surface over the feet is found too. The result is kept in the actor; the returned
    // value isn't needed.
    const morvek_core::math::Vector3<int32_t> head{a.position.x, a.position.y - a.dimensions[1], a.position.z};
    (void)a.terrain.sample(w.world.stage_collision, w.world.cursor, w.assets.collision_rules, head, a.dimensions[0],
                           false, false);
}

}  // namespace morvek_test

// ---- Walls, drops, slopes and water: terrain constants and their stage ----

namespace morvek_test {

// Gives each wall code an angle and a push that agree: at facing 0 a body looks along -z and
// kWallNorth pushes by (0, -1); 1,024 looks along -x and kWallEast pushes by (-1, 0). The corner
// has an angle and no push.
morvek_assets::morvek2::collision::Rules wall_rules() {
    morvek_assets::morvek2::collision::Rules rules;
    rules.group_pairs = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    rules.optional_values[kWallSouth] = 2048;
    rules.optional_values[kWallEast] = 1024;
    rules.optional_values[kWallNorth] = 0;
    rules.optional_values[kWallWest] = 3072;
    rules.optional_values[kWallCorner] = kCornerAngle;
    rules.pairs[kWallSouth] = {0, 1};
    rules.pairs[kWallEast] = {-1, 0};
    rules.pairs[kWallNorth] = {0, -1};
    rules.pairs[kWallWest] = {1, 0};
    return rules;
}

// Four cells whose gaps and edges are the point: floors that stop at 1,499 and go on 1,000 lower
// at 1,500, a strip that starts 1,000 in from the cell's side, slopes of two heights, and a pool
// next to enclosed ground above one bed.
morvek_assets::morvek2::collision::Collision wall_stage() {
    const int16_t bed = int16_t(kPoolBed / 10);
    return stage_grid({.columns = 4,
                       .cell_size = 1000,
                       .cells = {{flat_node(100, 0, 500, 100, 0, kPlainFloor)},
                                 {flat_node(1000, 0, 1499, 500, 0, kPlainFloor),
                                  flat_node(1000, 500, 1200, 1000, 0, kPlainFloor),
                                  flat_node(1200, 500, 1499, 1000, 0, kWater),
                                  flat_node(1500, 0, 2000, 1000, 100, kPlainFloor)},
                                 {flat_node(2000, 0, 2100, 499, 0, kSlopeAlongX, 0xFFFF, -300),
                                  flat_node(2000, 500, 2100, 1000, 0, kSlopeAlongX, 0xFFFF, -50)},
                                 {flat_node(3000, 0, 3499, 1000, 0, kWater), flat_node(3500, 0, 4000, 1000, 0, kEnclosed),
                                  flat_node(3000, 0, 4000, 1000, bed, kPlainFloor)}}});
}

// The control world with walls: rules, stage and clips for crouching, pressing against a wall,
// throwing and hanging. The ledge and stunt worlds begin from this one.
ControlWorld wall_world() {
    namespace m2 = morvek_core::morvek2;
    namespace pad = m2::input;
    ControlWorld w = ControlWorld::create();
    w.world.stage_collision = wall_stage();
    w.assets.collision_rules = wall_rules();
    w.world.controls.wall_allowed = true;
    m2::actor::Resources& resources = w.assets.resources;
    motions::Clips clips = *resources.clips;
    std::vector<registry::Registration> moves;
    for (const uint16_t action : {0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0210, 0x0211, 0x0212, 0x0213, 0x0220,
                                  0x0300, 0x0301, 0x0302, 0x0310, 0x0311, 0x0400, 0x0401, 0x0402, 0x0403, 0x0410, 0x0700,
                                  0x0702, 0x0113, 0x0114}) {
        // The clip number is the action plus 0x6000, so action 0x0310 plays 0x6310 and the number
        // of a playing clip tells its action. These numbers are far above those of the
        // hand-numbered clips.
        const int16_t number = int16_t(0x6000 + action);
        const int16_t frames = action == 0x0310 || action == 0x0311 ? kThrowFrames : 20;
        motions::Clip clip = moving_clip(number, frames, action == 0x0201 ? kCrawlSpeed : 0, 0);
        // Only the roll's first key on the first joint is turned, so a test can tell that the
        // roll's own rotation is what reached the body.
        if (action == 0x0220) clip.joints[0][0].value[1] = kRollYaw;
        if (action == 0x0300) clip.blend = kWallBlend;
        clips[number] = std::move(clip);
        moves.push_back({int16_t(action), number});
    }
    // A copy of the wall clip cut to two joints, for code that reads joints a clip doesn't have.
    // It is made after the loop, which is what puts the wall clip into the table.
    motions::Clip short_wall = clips.at(kWallClip);
    short_wall.id = kShortWallClip;
    short_wall.joints.resize(2);
    clips[kShortWallClip] = std::move(short_wall);
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    for (auto& definition : resources.registry.actors)
        if (definition.kind == kControlBody)
            for (const auto& move : moves) {
                // The control body already has clips for some of these actions, 0x0200 and 0x0113
                // among them. The old registration is removed first, so one lookup can't find two
                // answers.
                std::erase_if(definition.motions, [&](const registry::Registration& r) { return r.motion == move.motion; });
                definition.motions.push_back(move);
            }
    resources.commands.second = {{0x0220, {pad::kCross, pad::kCross}}};
    return w;
}

// Puts an actor into an action at once, without the request and the blend a control step would
// use, and restarts its clip. The action needs a clip in the actor's definition, as the result is
// unwrapped.
void stand(ControlWorld& w, size_t slot, const morvek_core::math::Vector3<int32_t>& at, int16_t yaw,
           uint16_t action) {
    morvek_core::morvek2::actor::Actor& a = w.actor(slot);
    a.position = at;
    a.previous = at;
    a.rotation.y = yaw;
    a.terrain.floor = 0;
    a.terrain.height = 0;
    a.terrain.material = kPlainFloor;
    // The state follows from the action number, so the two agree; an action without a state fails
    // here.
    a.state = morvek_core::morvek2::actor::State::from_action(int16_t(action)).value();
    (void)a.motion.select(int16_t(action), a.definition_kind(), w.tables().registry, *w.tables().clips).value();
    a.motion.frame = 0;
    a.motion.loops = 0;
}

}  // namespace morvek_test

// ---- Hanging from a ledge between walls -----------------------------------

namespace morvek_test {

// The ledge sites again, with changes that leave a hanging body nothing to stand on or a wall
// beside it. The floor is the last surface of each site, so back() reaches it.
morvek_assets::morvek2::collision::Collision ledge_wall_stage() {
    StageGrid grid{.x = -500, .z = int16_t(kLedgeSiteZ / 10 - 500), .columns = 6, .rows = 1, .cell_size = 1000};
    const int16_t cz = int16_t(kLedgeSiteZ / 10);
    for (LedgeSite site : {LedgeSite::Axis, LedgeSite::High, LedgeSite::LowCeiling, LedgeSite::Diagonal,
                           LedgeSite::Uneven, LedgeSite::Triggers}) {
        std::vector<Node> surfaces = site_surfaces(site);
        const int16_t cx = int16_t(ledge_site_x(site) / 10);
        // The High floor misses its corner sub-cell, so a sample beside the
        // hanger never takes it from the cursor's memory.
        if (site == LedgeSite::High) surfaces.back().division = 0xFFFE;
        if (site == LedgeSite::High)
            surfaces.insert(surfaces.begin(),
                            flat_node(int16_t(cx - 500), int16_t(cz - 29), int16_t(cx - 19), int16_t(cz + 500), -100,
                                      kPlainFloor));
        // Lowers the floor under the Axis ledge to 3,000 below its usual height, so a body that
        // lets go has a long way to fall.
        if (site == LedgeSite::Axis) surfaces.back().y = 300;
        grid.cells.push_back(std::move(surfaces));
    }
    return stage_grid(grid);
}

ControlWorld ledge_world() {
    ControlWorld w = wall_world();
    w.world.stage_collision = ledge_wall_stage();
    return w;
}

// Hangs an actor so that its head is level with the ledge's top: the position is its feet, and y
// grows downwards, so they are the hanger's height below the top.
void hang(ControlWorld& w, size_t slot, LedgeSite site, uint16_t action) {
    // The tops repeat what site_surfaces gives, -221 and -180 tenths, in world units. A ledge
    // moved there has to be moved here too.
    const int32_t top = site == LedgeSite::High ? -2210 : -1800;
    stand(w, slot, {ledge_site_x(site), top + kHangerHeight, kLedgeSiteZ - 100}, 0, action);
    morvek_core::morvek2::actor::Actor& a = w.actor(slot);
    a.dimensions[1] = kHangerHeight;
    // A hanging body has no floor; its distance to the ground is given as 3,000, which suits the
    // Axis site, where the floor lies that far down.
    a.terrain.floor.reset();
    a.terrain.height = 3000;
}

}  // namespace morvek_test

// ---- Reinforcements -------------------------------------------------------

#include "core/morvek2/ai/steering.h"
#include "core/morvek2/world/activation.h"

namespace morvek_test {

// Tries each of the 4,096 facings and keeps the one for which the game's own steering asks for the
// smallest turn. That way the answer agrees with the game's tables to the last unit, which a
// formula might not.
int16_t facing_toward(const std::array<int32_t, 3>& from, const std::array<int32_t, 3>& to) {
    const morvek_core::math::Math& math = synthetic_math();
    int16_t best = 0;
    int32_t least = 4096;
    for (int32_t f = 0; f < 4096; ++f) {
        const int16_t turn =
            morvek_core::morvek2::ai::steering::direction(math, to[0] - from[0], to[2] - from[2], uint16_t(f)).value();
        // A strict comparison keeps the first facing when several need the same turn, so the
        // result doesn't depend on anything but the two points.
        if (std::abs(int32_t(turn)) < least) {
            least = std::abs(int32_t(turn));
            best = int16_t(f);
        }
    }
    return best;
}

// Makes a guard ready, aware of the player and waiting for help, with the coward's profile. The
// activation code can then find it as one that asks for reinforcement.
void request_as_coward(morvek_core::morvek2::world::World& world, size_t slot) {
    morvek_core::morvek2::actor::Actor& a = world.agents[slot].actor;
    a.state = morvek_core::morvek2::actor::State::Ready;
    a.flags |= 0x3;
    auto& profile = world.agents[slot].behavior.profile;
    profile.recruitment = morvek_core::ai::Recruitment::Requested;
    profile.selection =
        morvek_core::morvek2::ai::profiles::Selection{.combat = morvek_core::ai::profiles::Combat::Coward};
}

// Three guards on a floor with one missing cell: a caller, a victim and a witness. The world is
// made from the area, then given a real square-root table and its own stage before anyone wakes.
ReinforcementStage reinforcement_stage() {
    using morvek_core::morvek2::world::activation::kInactive;
    const Morvek2Area area = playable_area();
    morvek_assets::morvek2::layout::Layout layout = area.layout();
    layout.start = kPlayerStart;
    layout.facing = 0;
    const std::array<std::array<int32_t, 3>, 3> at{kStageCallerAt, kStageVictimAt, kStageWitnessAt};
    for (size_t i = 0; i < at.size(); ++i) {
        auto guard = placed_actor(kAreaGuard, at[i]);
        guard.program = 0x2123;
        guard.slot = i + 1;
        layout.actors.push_back(guard);
    }
    // The witness is the last one pushed. It is turned toward the victim so that it has it in view
    // from the start.
    layout.actors.back().value_6 = facing_toward(kStageWitnessAt, kStageVictimAt);
    ReinforcementStage s{area.assets().value(), area.world(layout).value()};
    // The disc's square-root table is empty; distances need a real one.
    s.assets.resources.math = synthetic_math();

    std::vector<std::vector<Node>> cells;
    for (int16_t row = 0; row < 2; ++row)
        for (int16_t column = 0; column < 5; ++column) {
            const int16_t x0 = int16_t(-500 + 1000 * column), z0 = int16_t(-500 + 1000 * row);
            // The second cell of the first row has no floor. It lies between the bodies as a gap
            // that the floor tests can't cross.
            if (row == 0 && column == 1)
                cells.push_back({});
            else
                cells.push_back({flat_node(x0, z0, int16_t(x0 + 1000), int16_t(z0 + 1000), 0, kPlainFloor)});
        }
    s.world.stage_collision =
        stage_grid({.x = -500, .z = -500, .columns = 5, .rows = 2, .cell_size = 1000, .cells = cells});
    // Wakes each actor that creation left asleep. It has to come after the stage and the math
    // tables are in place, as waking reads both; an error ends the program with its message.
    for (size_t slot = 0; slot < s.world.agents.size(); ++slot)
        if (s.world.agents[slot].actor.flags & kInactive) {
            const morvek_assets::Status woken = s.world.activate_actor(slot, s.assets);
            if (!woken.ok()) morvek_assets::detail::bad_result_access(woken.error());
        }
    return s;
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Training courses that follow the player

namespace morvek_test {

// A course in which only some lessons can be finished by position: the rest lie at (-8, -8) with a
// radius of 1, out of the way of the lessons that are placed one by one below.
morvek_assets::morvek2::tutorial::Tutorial training_course() {
    namespace tutorial = morvek_assets::morvek2::tutorial;
    tutorial::Tutorial t;
    t.lessons.resize(tutorial::kLessons);
    for (size_t i = 0; i < tutorial::kLessons; ++i) {
        tutorial::Lesson& l = t.lessons[i];
        l.position = {int16_t(-8), 0, int16_t(-8)};
        l.radius = 1;
        l.cue = uint16_t(20 + i % 5);
        l.repeats = 1;
        // Lessons 0 and 1 both use command 1, 2 to 10 their own number, and later ones go round 1
        // to 10: lesson 13 has command 4 and lesson 20 command 1.
        l.command = tutorial::Command(i == 0 ? 1 : i <= 10 ? i : i % 10 + 1);
    }
    t.lessons[0].position = {0, 0, 0};
    t.lessons[0].radius = 2;
    t.lessons[1].position = {5, 0, 5};
    t.lessons[1].radius = 2;
    t.lessons[3].position = {-5, 0, 5};
    t.lessons[3].radius = 2;
    t.lessons[3].parameter = 0x200;
    // Lessons 3 and 4 share a cue, so going from one to the other brings no new narration of its
    // own.
    t.lessons[4].cue = t.lessons[3].cue;
    t.lessons[4].parameter = 0x1FE;  // its range of four holds lesson 3's motion
    t.lessons[4].repeats = 3;
    t.lessons[6].repeats = 3;
    t.lessons[7].position = {3, 0, 0};
    t.lessons[7].radius = 3;
    t.lessons[14].position = {-30, 2, 10};
    t.lessons[21].position = {2, -1, 50};
    t.lessons[21].radius = 2;
    t.lessons[26].command = tutorial::Command::Command0;
    t.course_starts = {kTrainingCourseStarts[0], kTrainingCourseStarts[1], kTrainingCourseStarts[2],
                       kTrainingCourseStarts[3]};
    t.course_bounds = {{{-10, 10, -10, 10}, {0, 20, -10, 10}, {-40, -20, 0, 30}, {0, 5, 40, 60}}};
    // Two sectors each on channel 1 of NARAT_J.XA, cue 19 from sector 0.
    for (uint16_t cue = kTrainingReminder; cue < 25; ++cue) {
        // Cue 22 is three after the reminder and so starts at sector 6 and ends before sector 8.
        const uint32_t start = (cue - kTrainingReminder) * 2u;
        t.narration[cue] = {std::string(tutorial::kNarrationPath), 1, start, start + 2, false};
    }
    return t;
}

}  // namespace morvek_test

// ---- A level for the stage furniture -------------------------------------

namespace morvek_test {

// A grid of four cells of which two are empty, and two shapes: one off its centre and one with no
// size along x, so code that divides by or compares with a width meets a zero.
morvek_assets::morvek2::level::Level furniture_level() {
    morvek_assets::morvek2::level::Level level;
    auto& grid = level.grid.edit();
    grid.origin = {0, 16, 0};
    grid.size = {2, 2, 1};
    grid.cells = {0u, 1u, std::nullopt, std::nullopt};
    level.objects.bounds = {{{100, -200, 300}, 200, 500, 300}, {{0, 0, 0}, 0, 200, 700}};
    level.object_sizes = {100, 100};
    return level;
}

morvek_assets::morvek2::level::objects::Dynamic furniture_placement(uint16_t kind, const std::array<int32_t, 3>& at,
                                                                    std::optional<uint32_t> shape,
                                                                    std::optional<uint32_t> param, int16_t angle) {
    return {at, angle, kind, shape, param};
}

morvek_core::morvek2::visibility::View seeing_near(const morvek_core::math::Vector3<int32_t>& focus) {
    morvek_core::morvek2::visibility::View v;
    v.eye = v.target = v.focus = focus;
    v.range = 4000;  // three quarters of it: 3,000
    return v;
}

morvek_core::morvek2::visibility::View seeing_nothing() { return {}; }

}  // namespace morvek_test

// ---- AI decision facts ----------------------------------------------------------

namespace morvek_test {

// Collects the stage's fields as one guard's view of the world for a decision. The guard is agent
// 0 and the player agent 1, the reverse of a real world, where the player comes first.
morvek_core::morvek2::ai::runtime::Facts FactsStage::facts() {
    return {.index = 0,
            .player = 1,
            .player_position = player_position,
            .player_eye_height = 900,
            .player_motion = player_motion,
            .player_state = player_state,
            .player_health = 100,
            .tick = tick,
            .slot = slot,
            .sight_range = sight_range,
            .sight_percent = sight_percent,
            .ignored = ignored,
            .ranges = ranges,
            .rotation_phase = rotation_phase,
            .collision = collision,
            .cursor = cursor,
            .events = events,
            .input = input,
            .script_state = script_state};
}

}  // namespace morvek_test

// ---- Archers, gunners, dogs and the combat tactics ----------------------------

namespace morvek_test {

// The combat stage with records for a dog, an archer and a gunner. They are added after the guard
// was made, so a kind the combat registry lacks keeps the humanoid's body while a lookup by its
// kind finds its own weapon.
CombatStage fighter_stage(int16_t kind, int32_t distance) {
    CombatStage stage = CombatStage::create(kind, distance);
    const std::vector<registry::Registration> clips = {{kIdle, kIdleClip}, {1805, kWalkClip}};
    for (const auto& [added, weapon] : {std::pair<int16_t, int16_t>{kCombatDogKind, 0x0102},
                                        {kCombatArcherKind, 0x4001},
                                        {kCombatGunnerKind, 0x4004}}) {
        registry::Actor a = world_definition(added, clips);
        a.set_weapon(weapon);
        stage.resources.registry.actors.push_back(a);
    }
    return stage;
}

}  // namespace morvek_test

// ---- Swimming, jumping and special moves ---------------------------------

namespace morvek_test {

// Ground for the special moves, four cells long: a floor beside a pool, a strip with a lone
// pillar, one large slope, and a last cell with three small slopes of different steepness and gaps
// between them.
morvek_assets::morvek2::collision::Collision stunt_stage() {
    const int16_t bed = int16_t(kStuntPoolBed / 10);
    // The pillar is 10 tenths square, so its centre lies 5 in from each side. The constant names
    // the centre and these lines give the corner.
    const int16_t px = int16_t(kStuntPillar[0] / 10 - 5), pz = int16_t(kStuntPillar[1] / 10 - 5);
    return stage_grid({.columns = 4,
                       .cell_size = 1000,
                       .cells = {{flat_node(0, 0, 499, 1000, 0, kPlainFloor), flat_node(500, 0, 999, 1000, 0, kWater),
                                  flat_node(500, 0, 999, 1000, bed, kPlainFloor)},
                                 {flat_node(1000, 0, 1999, 200, 0, kPlainFloor),
                                  flat_node(px, pz, int16_t(px + 10), int16_t(pz + 10), 0, kPlainFloor)},
                                 {flat_node(2000, 0, 2999, 1000, 0, kSlopeAlongX, 0xFFFF, 300)},
                                 {flat_node(3000, 0, 3100, 100, 0, kSlopeAlongX, 0xFFFF, 300),
                                  flat_node(3200, 0, 3300, 100, 0, kSlopeAlongX, 0xFFFF, 50),
                                  flat_node(3400, 0, 3500, 50, 0, kSlopeAlongZ, 0xFFFF, 150)}}});
}

// Builds on the wall world and adds the clips for swimming, climbing, jumping and falling, then
// three ways of drawing a weapon and a taunt with its own weapon part.
ControlWorld stunt_world() {
    namespace m2 = morvek_core::morvek2;
    ControlWorld w = wall_world();
    w.world.stage_collision = stunt_stage();
    m2::actor::Resources& resources = w.assets.resources;
    motions::Clips clips = *resources.clips;
    std::vector<registry::Registration> moves;
    auto add = [&](uint16_t action, int16_t number, int16_t frames, int16_t speed_z) {
        clips[number] = moving_clip(number, frames, 0, speed_z);
        // Action 0 means a clip nobody asks for by action: it goes into the table but gets no
        // registration, so only a test that names the clip can play it.
        if (action) moves.push_back({int16_t(action), number});
    };
    for (const uint16_t action :
         {0x0500, 0x0501, 0x0510, 0x0511, 0x0512, 0x0513, 0x0514, 0x0515, 0x0520, 0x0521, 0x0522, 0x0530, 0x0531,
          0x0532, 0x0533, 0x0534, 0x0535, 0x0536, 0x0537, 0x0600, 0x0601, 0x0602, 0x0603, 0x0604, 0x0605, 0x0606,
          0x0607, 0x0701, 0x0702, 0x0703, 0x0707, 0x0708, 0x0709, 0x070A, 0x070C, 0x070F, 0x0804, 0x0A23, 0x0A24,
          0x0A26, 0x0B00}) {
        // Every clip has the usual length except the climb and the drawing, whose events come at
        // frames set by their own constants. Only the two kicks move the body.
        int16_t frames = kStuntFrames;
        if (action == 0x0520) frames = kStuntClimbFrames;
        if (action == 0x0701) frames = kStuntWeaponFrames;
        const bool kick = action == 0x0533 || action == 0x0534;
        add(action, int16_t(0x6000 + action), frames, kick ? kStuntKickSpeed : 0);
    }
    // Replaces the clip the wall world registered for 0x0700, so the plain draw lasts
    // kStuntWeaponFrames.
    add(0x0700, kStuntPlainDraw, kStuntWeaponFrames, 0);
    add(0, kStuntImportedDraw, kStuntWeaponFrames, 0);
    add(0, kStuntTimedDraw, kStuntWeaponFrames, 0);
    add(0x070D, kStuntTauntClip, kStuntTauntFrames, 0);
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    for (auto& definition : resources.registry.actors)
        if (definition.kind == kControlBody)
            for (const auto& move : moves) {
                // Removes the clip registered before, by the control or the wall world, so that
                // each action keeps one registration.
                std::erase_if(definition.motions, [&](const registry::Registration& r) { return r.motion == move.motion; });
                definition.motions.push_back(move);
            }
    // Two clips have their weapon frame written down, one in the imported events and one in the
    // timing list; the plain draw has neither, so each way of finding the frame has a clip.
    resources.registry.imported_weapon_events[kStuntImportedDraw] = {kStuntImportedFrame, true};
    resources.registry.weapon_timing.push_back({kStuntTimedDraw, kStuntTimedFrame});
    // The control actors borrow kControlBody's definition. This record is for the guard's own
    // kind, so a lookup by kind finds the taunt's weapon.
    registry::Actor guard = world_definition(kControlGuard, {});
    guard.set_weapon(kStuntTauntWeapon);
    resources.registry.actors.push_back(guard);
    morvek_assets::morvek2::weapons::Part attachment;
    attachment.id = kStuntTauntWeapon;
    attachment.joint = kStuntTauntJoint;
    attachment.centre = {kStuntTauntCentre[0], kStuntTauntCentre[1], kStuntTauntCentre[2]};
    resources.weapons.parts.push_back(attachment);
    return w;
}

void swim(ControlWorld& w, std::optional<morvek_core::morvek2::physics::Depth> depth, int32_t height) {
    w.world.water = {depth, 0, height};
}

// Keeps only what was called and drops the arguments, for tests that check the order of calls
// alone.
std::vector<std::string> sink_texts(const ControlRecord& sink) {
    std::vector<std::string> out;
    for (const auto& call : sink.calls) out.push_back(call.what);
    return out;
}

}  // namespace morvek_test

// ---- Attacks: chained clips, stealth kills and imported timings -----------

namespace morvek_test {

// The control resources with attacks: an attack row and a clip for each, the motions 0x0900 to
// 0x0926, deaths and stealth events. The death and duel worlds add to this.
morvek_core::morvek2::actor::Resources attack_resources() {
    namespace weapons = morvek_assets::morvek2::weapons;
    namespace stealth = morvek_assets::morvek2::registry::stealth;
    morvek_core::morvek2::actor::Resources resources = control_resources();
    motions::Clips clips = *resources.clips;
    const auto row = [](int16_t id) {
        // Each row has the same numbers apart from its clip, contact from frame 12 to 16 and a
        // trail over the same frames, with joint 11 as the striking one.
        return weapons::Attack{id, 10, kAttackSteering, kAttackCombo, 12, 16, 12, 16, 1u << 11};
    };
    for (const int16_t id : kAttackTableClips) {
        clips.emplace(id, moving_clip(id, 60, 0, -20));
        resources.weapons.attacks.push_back(row(id));
    }
    std::vector<registry::Registration> moves;
    // Clip kPlainAttackClip + k plays motion 0x0900 + k, for 39 motions in all. unarmed_moves
    // counts on the same rule.
    for (int16_t k = 0; k <= 0x26; ++k) {
        const auto id = int16_t(kPlainAttackClip + k);
        clips.emplace(id, moving_clip(id, 60, 0, -20));
        resources.weapons.attacks.push_back(row(id));
        moves.push_back({int16_t(0x0900 + k), id});
    }
    // Has a clip but no attack row, so attack code finds nothing for it; attack_row_of gives the
    // number of rows.
    clips.emplace(kRowlessClip, moving_clip(kRowlessClip, 60, 0, -20));
    clips.emplace(kDrawClip, moving_clip(kDrawClip, 10, 0, 0));
    moves.push_back({0x0700, kDrawClip});
    for (registry::Actor& a : resources.registry.actors)
        if (a.kind == kControlBody) a.motions.insert(a.motions.end(), moves.begin(), moves.end());

    std::vector<registry::Registration> deaths;
    for (int16_t t = 0; t < 7; ++t) {
        const auto id = int16_t(kDeathClip + t);
        // The seven deaths differ in speed, from 30 to 36, so the distance a body is thrown tells
        // which one played.
        clips.emplace(id, moving_clip(id, 40, 0, int16_t(30 + t)));
        deaths.push_back({int16_t(0x0B10 + t), id});
    }
    // These go on records of the actors' own kinds and not on the shared control body, so a death
    // is found only by code that looks under the kind.
    for (const int16_t kind : {kControlHero, kControlGuard, kControlCivilian})
        resources.registry.actors.push_back(world_definition(kind, deaths));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));

    // Style 1 has two events and style 5 one, at frame 4 in both cases, so a playback that reads
    // the wrong style does something else at the same frame.
    resources.registry.stealth[0][1] = {{4, stealth::TypeZero{2}}, {9, stealth::TypeTwo{1}}};
    resources.registry.stealth[0][5] = {{4, stealth::TypeOne{3, 0}}};
    return resources;
}

// The resources are changed after the world was made; the actors keep working because their
// definition, kControlBody, is in the new registry too. The guard becomes a kind that can be
// killed by stealth.
ControlWorld attack_world() {
    ControlWorld w = ControlWorld::create();
    w.assets.resources = attack_resources();
    w.actor(kControlGuardSlot).kind = kAttackVictim;
    return w;
}

// Starts a clip without a lookup by action, so any clip can be played under any attack number. It
// begins at frame 1, past the work that is done only on frame 0.
void play_attack(morvek_core::morvek2::actor::Actor& actor, uint16_t action, int16_t clip,
                 const morvek_core::morvek2::actor::Resources& resources) {
    const morvek_assets::Status selected = actor.motion.select_clip(int16_t(action), clip, *resources.clips);
    if (!selected.ok()) std::abort();
    actor.state = morvek_core::morvek2::actor::State::Attack;
    actor.motion.frame = 1;
    actor.motion.loops = 0;
}

// Gives the number of rows when the clip has none, which is one past the last index and never a
// valid row.
size_t attack_row_of(const morvek_core::morvek2::actor::Resources& resources, int16_t clip) {
    const auto& rows = resources.weapons.attacks;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == clip) return i;
    return rows.size();
}

// A swing taken from the main game: one contact on part 11, three clips in a row and a weapon
// change between frames 5 and 15.
morvek_assets::weapon::ImportedAttack imported_swing() {
    morvek_assets::weapon::ImportedAttack a;
    morvek_assets::weapon::Contact contact;
    contact.part = 11;
    a.contacts[0] = contact;
    a.clips = {int16_t(0x0901), int16_t(0x0902), int16_t(0x0903)};
    a.swap_frames = std::pair<int16_t, int16_t>{5, 15};
    return a;
}

// Moves for fighting without a weapon. The clips are the plain attacks of attack_resources, so
// both have to be used together.
std::shared_ptr<const morvek_core::morvek2::sheathing::UnarmedMoves> unarmed_moves(
    morvek_core::morvek2::sheathing::UnarmedStyle style) {
    morvek_core::morvek2::sheathing::UnarmedMoves m;
    m.style = style;
    m.rest_yaw = -512;
    for (int16_t k = 0; k <= 0x16; ++k) m.clips[int16_t(0x0900 + k)] = int16_t(kPlainAttackClip + k);
    m.attacks[0x0900] = imported_swing();
    m.attacks[0x0907] = imported_swing();
    // This attack has a record with nothing in it, which is different from no record at all: a
    // lookup finds it but there is no contact to strike with.
    m.attacks[0x0901] = morvek_assets::weapon::ImportedAttack{};
    return std::make_shared<const morvek_core::morvek2::sheathing::UnarmedMoves>(std::move(m));
}

}  // namespace morvek_test

// ---- Aiming ----------------------------------------------------------------

namespace morvek_test {

// Three lanes side by side along z, each four cells long: the first is blocked by a ledge, the
// second is open, the third has a ramp. The row a shot starts in decides what it meets.
morvek_assets::morvek2::collision::Collision aim_stage() {
    using morvek_assets::terrain::Node;
    // Tenths: cells of 1,000, four columns along x and a row per lane.
    auto floor = [](int16_t column, int16_t row) {
        return flat_node(int16_t(column * 1000), int16_t(row * 1000), int16_t(column * 1000 + 1000),
                         int16_t(row * 1000 + 1000), 0, kPlainFloor);
    };
    const int16_t top = int16_t(kAimLedgeTop / 10);
    const Node block = flat_node(1000, 0, 2000, 1000, top, kPlainFloor);
    // The ramp starts at the ledge's height and its rise is the negative of that, so its far side
    // ends at 0 and meets the floor piece behind it without a step.
    const Node slope = flat_node(1000, 2000, 1100, 3000, top, kSlopeAlongX, 0xFFFF, int16_t(-top));
    const Node past_slope = flat_node(1100, 2000, 2000, 3000, 0, kPlainFloor);
    morvek_assets::morvek2::collision::Collision grid = stage_grid(
        {.columns = 4,
         .rows = 3,
         .cell_size = 1000,
         .cells = {{floor(0, 0)}, {block}, {floor(2, 0)}, {floor(3, 0)},
                   {floor(0, 1)}, {floor(1, 1)}, {floor(2, 1)}, {floor(3, 1)},
                   {floor(0, 2)}, {slope, past_slope}, {floor(2, 2)}, {floor(3, 2)}}});
    if (!grid.validate().ok()) std::abort();
    return grid;
}

}  // namespace morvek_test

// ---- Placed items: the item stage with its world parts, and contacts ------

namespace morvek_test {

// Only what the items read is filled in: alert values and math tables. The other parts stay empty,
// so this isn't enough for a whole world.
morvek_core::morvek2::world::assets::Assets PlacedScene::placed_assets() {
    morvek_core::morvek2::world::assets::Assets a;
    a.combat_rules.alert_raise = {400, 302, 222};
    a.resources.math = synthetic_math();
    return a;
}

// The context is built in place of the one before, so there is only one at a time. A reference
// from an earlier call then refers to the new context, with its new player.
morvek_core::morvek2::items::ItemContext& PlacedScene::context(size_t player) {
    return built.emplace(morvek_core::morvek2::items::ItemContext{stage, cursor, assets.resources.math, models,
                                                                 slots, player});
}

morvek_core::morvek2::world::items::ItemEffects PlacedScene::effects() {
    return {{}, {}, assets, pool, alert, 0, 2};
}

// The slot is looked up again by its node because the number in the table is wanted, which is what
// contacts hold, and not the address insert returned.
size_t PlacedScene::collider(size_t model, uint16_t flags) {
    auto slot = slots.insert(model);
    if (!slot.ok()) std::abort();
    (*slot)->flags = flags;
    return *slots.index(model);
}

// A node without a collider is passed over without a word, so a test has to call collider for it
// first.
void PlacedScene::touch(size_t model, std::vector<size_t> contacts) {
    if (morvek_core::morvek2::collision::Slot* slot = slots.get_mut(model)) slot->contacts = std::move(contacts);
}

}  // namespace morvek_test

// ---- Native sessions -------------------------------------------------------

#include "assets/morvek2/tutorial.h"
#include "tests/support/morvek2_hero_names.h"

namespace morvek_test {

// The heroes' models go by short names; these records give the registry the long names they stand
// for. The models carry tags 1 and 3, the same as "vend" and "bren".
void add_hero_registry_names(Morvek2Area& area) {
    constexpr int16_t kVendaryo = 80, kBrenomar = 81, kBren2 = 82;
    constexpr int16_t kStrikeClip = 0x140;
    const std::vector<std::pair<int16_t, int16_t>> idle = {{0x0000, kAreaIdleClip}};
    area.actors.push_back(area_actor(kVendaryo, "vendaryo", kAreaHeroWeapon, idle));
    area.actors.push_back(area_actor(kBrenomar, "brenomar", kAreaHeroWeapon, idle));
    // "bren2"'s first attack gives "bren2_m" its actor kind.
    area.actors.push_back(area_actor(kBren2, "bren2", kAreaGuardWeapon, {{0x0000, kAreaIdleClip}, {0x0900, kStrikeClip}}));
    area.models["vendaryo"] = {tagged_model(1), texture_archive(small_tims(1))};
    area.models["brenomar"] = {tagged_model(3), texture_archive(small_tims(1))};
    // The strike clip is only in the bundle of hero 2 on map 5, and its attack row strikes with
    // joint 1.
    area.bundles[{2, 5}] = mot({.clips = {area_clip(kStrikeClip, 12)}});
    area.weapons.attacks->push_back({.motion = kStrikeClip, .power = 1, .start = 2, .end = 6, .mask = 1u << 1});
}

namespace {

// Builds the disc that the native session tests share, and that the spawning, story and campaign
// discs are copied from. First the area is completed, then the disc made from it, then further
// files are added to the disc.
SessionDisc make_session_disc() {
    SessionDisc s{.area = playable_area(), .game = Morvek2Disc(Edition::Japan), .files = {}};
    Morvek2Area& area = s.area;
    // Every hero plays map 3, the first also the training map 0.
    for (uint32_t hero = 0; hero < 3; ++hero) area.bundles.try_emplace({hero, uint32_t(area.map)}, mot(area.clips));
    area.bundles[{0, 0}] = mot(area.clips);
    // Sized by the last session sequence, so that one has to be the highest number used; the
    // records between stay empty.
    area.campaign.sequences.resize(kSessionSequences.back() + 1);
    const auto gameplay = [&](size_t sequence, size_t map) {
        area.campaign.sequences[sequence] = {.code = 0x36, .value = uint16_t(map), .next = uint16_t(kSessionResults)};
    };
    for (size_t sequence : kSessionSequences) gameplay(sequence, area.map);
    gameplay(kSessionTraining, 0);
    gameplay(kSessionNoLayout, area.map);
    // The table holds eleven missions for each hero: index 12 is the second mission of hero 1 and
    // index 22 the first of hero 2.
    area.campaign.starts[0] = uint16_t(kSessionSequences[0]);
    area.campaign.starts[1] = uint16_t(kSessionTraining);
    area.campaign.starts[2] = uint16_t(kSessionNoLayout);
    area.campaign.starts[11] = uint16_t(kSessionSequences[1]);
    area.campaign.starts[12] = uint16_t(kSessionSequences[2]);
    area.campaign.starts[22] = uint16_t(kSessionSequences[3]);

    area.stage.collision["map.mcd"] = session_floor();
    // The registry names the heroes' alias models stand for, so its
    // character list reads; their models are also the selection screen's
    // first and third.
    add_hero_registry_names(area);
    // The heroes also stand with the weapon drawn, as a body rebuilt onto
    // them needs.
    for (ModuleActor& actor : area.actors)
        if (actor.kind < 3) actor.motions.push_back({0x0100, kAreaIdleClip});
    // From here on changes to the area no longer reach the disc, and files have to be added to the
    // game itself. Everything above this line is included by disc().
    s.game = area.disc();
    // The training stage scrolls its water.
    StageFiles training = area.stage;
    // The session's floor was added to the area's stage above; the training stage goes back to the
    // default one and differs in its water as well.
    training.collision = StageFiles{}.collision;
    training.water = true;
    s.game.add_stage(0, training);
    // A layout file per sequence but the one left without.
    const Bytes layout = layout_file({.start = {100, -20, 300},
                                      .facing = 0x345,
                                      .slots = {{.slot = 0, .kind = kAreaGuard, .program = 0x0003,
                                                 .position = kSessionGuardAt}}});
    // Each sequence gets the same layout, with the start, one guard and its program.
    // kSessionNoLayout is left out, for the case of a sequence whose file isn't there.
    for (size_t sequence : kSessionSequences)
        s.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                          morvek_assets::morvek2::layout::file_name(sequence), layout);
    s.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                      morvek_assets::morvek2::layout::file_name(kSessionTraining), layout);
    // The stage banks of every hero on both maps.
    SoundFiles sound{.letters = "VQB"};
    uint8_t tag = 1;
    // Every bank has a tag of its own, so the sounds heard tell which hero's bank on which map was
    // loaded.
    for (char letter : {'V', 'Q', 'B'})
        for (uint32_t map : {uint32_t(0), uint32_t(area.map)}) sound.stage_banks[{letter, map}] = program_bank(tag++, 8);
    s.game.add_sound_banks(sound);
    // The results screen every area leads to, which an area's loading
    // reads; its two button icons lie inside its sheet.
    s.game.add_results_sheets(result_sheet(224, 240));
    // The training course, its narration table and stream.
    LessonTables lessons;
    for (size_t k = 0; k < lessons.lessons.size(); ++k) {
        lessons.lessons[k].position = {int16_t(k), 0, int16_t(10 + k)};
        lessons.lessons[k].radius = 2;
        lessons.lessons[k].cue = uint8_t(k % 3);
    }
    lessons.starts = {0, 7, 14, 21};
    // The four courses have bounds that reach further each time: the third has -30 to 10 and -10
    // to 12.
    for (size_t c = 0; c < 4; ++c) lessons.bounds[c] = {int16_t(-10 - 10 * int(c)), int16_t(10), int16_t(-10), int16_t(10 + c)};
    s.game.poke_module(lesson_records(lessons));
    s.game.game.poke(morvek_assets::morvek2::tutorial::kNarrationTable,
                     cue_table({{.number = 7, .channel = 1, .start = 0, .end = 1},
                                {.number = 8, .channel = 1, .start = 1, .end = 2},
                                {.number = 9, .channel = 1, .start = 2, .end = 3}}));
    // Narration needs 450 sectors of 2,048 bytes; their content doesn't matter here.
    // CampaignDisc::input puts real audio sectors in their place.
    s.game.add_stream_file(std::string(morvek_assets::morvek2::tutorial::kNarrationPath), 450 * 2048);
    // Taken last, as it lays down the disc's files from everything added so far; a file added
    // afterwards wouldn't be among them.
    s.files = s.game.files();
    return s;
}

}  // namespace

// Built on first use and kept. Builders that need another disc copy this one, change the copy and
// take its files again.
const SessionDisc& SessionDisc::shared() {
    static const SessionDisc disc = make_session_disc();
    return disc;
}

}  // namespace morvek_test

// ---- A main-game mission on the second game's engine ----------------------

namespace morvek_test {

// An area ready to host a stage of the main game, on map 8. Each host kind gets its own record and
// a model with enough joints for a rig.
Morvek2Area host_area(size_t hero) {
    Morvek2Area area = playable_area();
    area.hero = hero;
    area.map = 8;
    area.sequence = 0;
    const std::vector<std::pair<int16_t, int16_t>> own = {
        {0x0000, kAreaIdleClip}, {0x0003, kAreaWalkClip}, {0x0700, kAreaStillClip}, {0x0B00, kAreaDeathClip}};
    for (const int16_t kind : kHostKinds) {
        const std::string name = "host" + std::to_string(kind);
        area.actors.push_back(area_actor(kind, name, kAreaGuardWeapon, own));
        area.models.emplace(name, std::pair{chain_model(kWorldJoints), texture_archive(small_tims(1))});
    }
    return area;
}

}  // namespace morvek_test

// ---- Item steps ------------------------------------------------------------

namespace morvek_test {

// The same effects, but with the scene's log attached, so each thing an item does is written down
// in order.
morvek_core::morvek2::world::items::ItemEffects TracedScene::traced() {
    morvek_core::morvek2::world::items::ItemEffects fx = effects();
    fx.trace = &log;
    return fx;
}

// Puts a body at a scene node given by number, growing the list when it is too short. The world
// matrix is set directly, with the local one left as identity, so tests can place the body freely.
size_t TracedScene::body(size_t model, const morvek_core::math::Matrix& held) {
    if (model >= models.size()) models.resize(model + 1);
    morvek_core::scene::Model& node = models[model];
    node.local = morvek_core::math::Matrix::identity();
    node.world = held;
    node.tick = 0;
    return collider(model, morvek_core::morvek2::collision::kBody);
}

}  // namespace morvek_test

// ---- The item step ------------------------------------------------------------

namespace morvek_test {

// Takes the world and assets out of a control world and turns them into one where items fly: the
// item stage, three actors along a lane and clips for picking things up.
ItemStepWorld ItemStepWorld::create() {
    ControlWorld base = ControlWorld::create();
    ItemStepWorld w{std::move(base.world), std::move(base.assets)};
    m2::world::World& world = w.world;
    world.stage_collision = item_stage();
    world.view_distance = 16000;
    world.difficulty = 2;
    w.assets.combat_rules.alert_raise = {400, 302, 222};
    // The pickup motions.
    registry::Registry& r = w.assets.resources.registry;
    for (registry::Actor& a : r.actors)
        if (a.kind == kControlBody)
            for (const int16_t motion : {int16_t(0x0800), int16_t(0x0535)}) a.motions.push_back({motion, kItemPickupClip});
    // The dog has a different motion for picking up, 0x070F, and none of the two the control body
    // gets, so the motion chosen depends on the definition.
    r.actors.push_back(world_definition(kItemDogDefinition, {{0x0000, kIdleClip}, {0x070F, kItemPickupClip}}));
    motions::Clips clips = *w.assets.resources.clips;
    motions::Clip pickup = moving_clip(kItemPickupClip, 10, 0, 0);
    clips.emplace(pickup.id, std::move(pickup));
    w.assets.resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    // The cast along the lane.
    const std::array<int32_t, 3> xs{2000, 4000, 8000};
    for (size_t slot = 0; slot < 3; ++slot) {
        m2::actor::Actor& a = world.agents[slot].actor;
        if (slot == kItemOtherGuard) a.kind = kControlGuard;
        a.position = a.previous = {xs[slot], 0, kItemLane};
        // The actors have been moved since their rigs were bound, so the rigs are bound again
        // where they stand now. The old nodes stay in the scene without a user.
        world.instances[slot].rig = m2::rig::Rig::bind(a, world.scene, w.assets.resources.math);
    }
    return w;
}

// Returns the item's scene node, which is how the other methods name the item. An item the table
// refuses is a mistake in the test, so it aborts.
size_t ItemStepWorld::insert(m2::items::State state) {
    auto model = world.items.insert(std::move(state), world.scene.models, world.collision);
    if (!model.ok()) std::abort();
    return *model;
}

// The collider goes on the rig's root, not on its first joint as in other fixtures, and names the
// actor as its owner.
size_t ItemStepWorld::body(size_t slot) {
    return collider(world.instances[slot].rig.root, m2::collision::kBody, slot);
}

size_t ItemStepWorld::collider(size_t model, uint16_t flags, std::optional<size_t> owner) {
    auto slot = world.collision.insert(model);
    if (!slot.ok()) std::abort();
    (*slot)->flags = flags;
    (*slot)->owner = owner;
    return *world.collision.index(model);
}

void ItemStepWorld::touch(size_t model, std::vector<size_t> contacts) {
    if (m2::collision::Slot* slot = world.collision.get_mut(model)) slot->contacts = std::move(contacts);
}

// The pointer is good until items are added or removed; a null pointer means the item is gone,
// which is how tests see that it was used up.
const m2::items::Entry* ItemStepWorld::entry(size_t model) const {
    for (const m2::items::Entry& e : world.items.entries)
        if (e.model == model) return &e;
    return nullptr;
}

// The tick moves on only when the items went through without an error, so a failed step can be
// looked at in the update it happened in.
morvek_assets::Status ItemStepWorld::advance(ControlRecord& sink, m2::world::ItemOutput& frame) {
    MORVEK_TRY(world.advance_items(assets, sink, frame));
    world.tick = world.tick + 1;
    return {};
}

morvek_assets::Status ItemStepWorld::advance(ControlRecord& sink) {
    m2::world::ItemOutput frame;
    return advance(sink, frame);
}

}  // namespace morvek_test

// ---- Damage ----------------------------------------------------------------

namespace morvek_test {

namespace {

// The reactions a body needs when it is struck. Groups of actions share a clip, such as the five
// deaths 0x0B01 to 0x0B05, as these tests look at the action chosen and not at the pose.
std::vector<registry::Registration> damage_moves(bool death) {
    std::vector<registry::Registration> moves = {
        {0x0000, kIdleClip}, {0x0100, 223},        {0x0104, kControlBackClip},
        {0x0500, 251},       {0x0510, 252},        {0x0520, 252},
        {0x0809, kDamageHeldItemClip},             {0x0910, 229},
        {0x0916, 241},       {0x0A00, 242},        {0x0A01, 242},
        {0x0A02, 242},       {0x0A03, 242},        {0x0A04, 243},
        {0x0A10, 244},       {0x0A12, 244},        {0x0A13, 244},
        {0x0A15, 244},       {0x0A16, 243},        {0x0A21, 245},
        {0x0A22, 245},       {0x0B01, 247},        {0x0B02, 247},
        {0x0B03, 247},       {0x0B04, 247},        {0x0B05, 247},
        {0x0B06, 248},       {0x0B08, 249},        {0x0B0A, 250}};
    // The plain death can be left out, for a body that must fall back on something else when it
    // dies.
    if (death) moves.push_back({0x0B00, 246});
    return moves;
}

}  // namespace

morvek_core::morvek2::actor::Resources damage_resources() {
    morvek_core::morvek2::actor::Resources resources = control_resources();
    resources.registry.actors.push_back(world_definition(kDamageBody, damage_moves(true)));
    resources.registry.actors.push_back(world_definition(kDamageBodyNoDeath, damage_moves(false)));
    motions::Clips clips = *resources.clips;
    // Makes a clip for each number in the range, used or not. Numbers the control resources
    // already have keep their clip, because emplace doesn't replace.
    for (int16_t id = kDamageHeldItemClip; id <= 252; ++id) clips.emplace(id, moving_clip(id, 30, 0, 0));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    return resources;
}

// The registry is built once for all victims, as making it is slow next to the tests. Each victim
// then starts with full health and no skill, so nothing is parried by luck.
morvek_core::morvek2::actor::Actor damage_victim(int16_t kind, const morvek_core::math::Vector3<int32_t>& position,
                                                 int16_t definition) {
    static const morvek_core::morvek2::actor::Resources resources = damage_resources();
    auto actor = morvek_core::morvek2::actor::Actor::with_definition(kind, definition, humanoid_parts(), resources)
                     .value();
    actor.health = 100;
    actor.max_health = 100;
    actor.skill = 0;
    actor.dimensions = {200, kControlHeight};
    actor.position = position;
    actor.previous = position;
    actor.terrain.floor = 0;
    actor.terrain.height = 0;
    (void)actor.change_motion(0x0000, 2, resources).value();
    return actor;
}

// The usual blow: actor 0 strikes actor 1 with its own weapon, and the hit lands at the middle of
// the body. A test changes the one field it is about.
morvek_core::morvek2::control::damage::DamageInput weapon_hit(const morvek_core::math::Vector3<int32_t>& attacker,
                                                              uint8_t strength) {
    morvek_core::morvek2::control::damage::DamageInput input;
    input.attacker = 0;
    input.attacker_position = attacker;
    input.attacker_health = 100;
    input.strength = strength;
    input.owner = true;
    input.victim = 1;
    input.hit_position = {0, -450, 0};
    input.body_position = {0, -450, 0};
    input.area = 5;
    input.difficulty = 2;
    input.player_vulnerable = true;
    return input;
}

// Starts from a weapon hit without strength, then takes away the owner and marks the source as an
// object, so code that asks who struck finds nobody.
morvek_core::morvek2::control::damage::DamageInput object_hit(uint8_t kind) {
    morvek_core::morvek2::control::damage::DamageInput input = weapon_hit({0, 0, 0}, 0);
    input.owner.reset();
    input.object = true;
    input.object_kind = kind;
    return input;
}

// Writes a cue as its name, with its values in brackets for the cues that carry some worth
// checking. Tests compare whole lists of these texts, so a change of format changes what they
// expect.
std::string cue_text(const morvek_core::morvek2::control::damage::DamageCue& cue) {
    namespace c = morvek_core::morvek2::control::damage::cue;
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            std::string name(V::variant_name);
            if constexpr (std::is_same_v<V, c::SwapWeapons>) {
                return name + "(" + std::to_string(v.a) + ", " + std::to_string(v.b) + ")";
            } else if constexpr (std::is_same_v<V, c::Sparks>) {
                return name + "(" + (v.parried ? "parried, " : "") + std::to_string(v.position.x) + " " +
                       std::to_string(v.position.y) + " " + std::to_string(v.position.z) + ")";
            } else if constexpr (std::is_same_v<V, c::Voice>) {
                return name + "(" + std::to_string(v.voice) + (v.by_attacker ? ", attacker" : "") + ")";
            } else if constexpr (std::is_same_v<V, c::Rumble>) {
                return name + "(" + std::to_string(v.kind) + ", " + std::to_string(v.strength) +
                       (v.to_attacker ? ", attacker" : "") + ")";
            } else if constexpr (std::is_same_v<V, c::Sound>) {
                return name + "(" + std::to_string(v.sound) + ")";
            } else if constexpr (std::is_same_v<V, c::Blood>) {
                return name + "(" + std::to_string(v.angle) + ")";
            } else {
                // Cues without values, and those whose values aren't looked at, give the name
                // alone.
                return name;
            }
        },
        cue);
}

// Stands in for the world's damage handler. It writes down each cue and answers the two that
// expect the input to be changed: the slot's offset, and the loss of the owner.
morvek_assets::Status DamageRecord::operator()(morvek_core::morvek2::actor::Actor&,
                                               morvek_core::morvek2::control::Request&,
                                               morvek_core::morvek2::control::damage::DamageInput& input,
                                               morvek_core::random::Random&,
                                               const morvek_core::morvek2::control::damage::DamageCue& cue) {
    namespace c = morvek_core::morvek2::control::damage::cue;
    // Counts the cues already written down: with fail_at 2, two cues go through and the third
    // fails without being recorded.
    if (fail_at && *fail_at == cues.size()) return morvek_assets::fail("Damage sink failed");
    cues.push_back(cue_text(cue));
    if (std::holds_alternative<c::LocateSlot>(cue)) input.slot_offset = slot_offset;
    if (std::holds_alternative<c::SnapToRig>(cue) && drop_owner) input.owner.reset();
    return {};
}

}  // namespace morvek_test

// ---- Item use: the item motions, inventories, a chosen view and a handler --

namespace morvek_test {

// The control resources with a clip for each item motion. The clip numbers come from the action's
// low byte, the rule play_item uses as well.
morvek_core::morvek2::actor::Resources item_resources() {
    morvek_core::morvek2::actor::Resources resources = control_resources();
    motions::Clips clips = *resources.clips;
    std::vector<registry::Registration> moves;
    const auto add = [&](uint16_t action, int16_t frames) {
        // 0x0702 and 0x0802 have the same low byte and so share a number; the clip is written
        // twice, with the same length each time. Giving one of them another length would change
        // the other as well.
        const auto id = int16_t(kItemClip + (action & 0xFF));
        clips[id] = moving_clip(id, frames, 0, 0);
        moves.push_back({int16_t(action), id});
    };
    for (uint16_t action = 0x0800; action <= 0x080E; ++action)
        add(action, action == 0x080D ? kItemLongFrames : kItemFrames);
    add(0x0310, kItemFrames);
    add(0x0311, kItemFrames);
    add(0x0702, kItemFrames);
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    for (registry::Actor& a : resources.registry.actors)
        if (a.kind == kControlBody) a.motions.insert(a.motions.end(), moves.begin(), moves.end());
    return resources;
}

ControlWorld item_world() {
    ControlWorld w = ControlWorld::create();
    w.assets.resources = item_resources();
    return w;
}

// Resurrections are kept apart from the other counts, so a pair for that item goes to a field of
// its own. An item number outside the table throws from at().
morvek_core::morvek2::inventory::Inventory inventory_of(std::initializer_list<std::pair<uint8_t, uint8_t>> counts,
                                                        std::optional<uint8_t> selected, uint8_t active) {
    namespace inv = morvek_core::morvek2::inventory;
    inv::Inventory inventory;
    for (const auto& [item, count] : counts) {
        if (item == inv::kResurrection) inventory.resurrections = count;
        else inventory.counts.at(item) = count;
    }
    // A new inventory may come with an item selected, so the choice is cleared first; without a
    // given item nothing is selected.
    inventory.selected.reset();
    if (selected) inventory.selected = inv::Item{*selected};
    inventory.active = inv::Item{active};
    return inventory;
}

// The eye is at the origin, so the point looked at is also the direction of view.
void look_along(morvek_core::morvek2::world::World& world, const morvek_core::math::Vector3<int32_t>& view) {
    world.camera.eye = {};
    world.camera.look = view;
}

// Puts the actor in the middle of an item motion at a chosen frame and number of loops. It works
// out the clip from the low byte and doesn't ask the registry, so the resources have to come from
// item_resources.
void play_item(morvek_core::morvek2::actor::Actor& actor, uint16_t action, int16_t frame, int16_t loops,
               const morvek_core::morvek2::actor::Resources& resources) {
    const auto clip = int16_t(kItemClip + (action & 0xFF));
    if (!actor.motion.select_clip(int16_t(action), clip, *resources.clips).ok()) std::abort();
    actor.state = morvek_core::morvek2::actor::State::Item;
    actor.motion.frame = frame;
    actor.motion.loops = loops;
}

morvek_assets::Status ItemCalls::operator()(morvek_core::morvek2::actor::Actor&, morvek_core::morvek2::control::Request&,
                                            morvek_core::morvek2::control::item::ItemRecord& record,
                                            morvek_core::random::Random&,
                                            const morvek_core::morvek2::control::item::ItemAction& action) {
    namespace act = morvek_core::morvek2::control::item::action;
    // The test comes before the action is recorded, so fail_at names how many actions pass before
    // one is refused.
    if (fail_at && actions.size() == *fail_at) return morvek_assets::fail("handler refused");
    actions.push_back(action);
    // Two actions ask a question, and the answer goes back through the record: the grapple's state
    // and the point it holds to.
    if (std::holds_alternative<act::GrappleState>(action)) record.grapple = grapple;
    if (std::holds_alternative<act::GrapplePoint>(action)) record.point = point;
    return {};
}

}  // namespace morvek_test


namespace morvek_core::morvek2::control::item {
void PrintTo(const ItemAction& action, std::ostream* os) { *os << world::controls::debug_text(action); }
}  // namespace morvek_core::morvek2::control::item

// ---- Death, corpses and stealth kills ------------------------------------

namespace morvek_test {

// Two meshes in one part. The lowest point, with the largest y, is -101 and lies in the second, so
// a search that stops after the first mesh finds -200.
std::vector<morvek_assets::model::Geometry> resting_part() {
    std::vector<morvek_assets::model::Geometry> meshes(2);
    meshes[0].vertices = {{0, -300, 0}, {100, -200, 0}};
    meshes[1].vertices = {{0, -101, 50}, {-50, -250, 0}};
    return meshes;
}

// The attack resources with every death, a lying pose and one stealth style that uses each kind of
// event.
morvek_core::morvek2::actor::Resources death_resources() {
    namespace stealth = morvek_assets::morvek2::registry::stealth;
    morvek_core::morvek2::actor::Resources resources = attack_resources();
    motions::Clips clips = *resources.clips;
    std::vector<registry::Registration> moves;
    for (int16_t k = 0; k <= 0x0A; ++k) {
        const auto id = int16_t(kDyingClip + k);
        // Dying clip 6 has a length of its own, as its cry comes late; the others last
        // kDyingFrames. insert_or_assign makes sure that these lengths win over a clip of the same
        // number.
        clips.insert_or_assign(id, moving_clip(id, k == 6 ? kLateCryFrames : kDyingFrames, 0, 10));
        moves.push_back({int16_t(0x0B00 + k), id});
    }
    motions::Clip lying = moving_clip(kLyingClip, 20, 0, 0);
    // The first key of the first joint is turned, so a body in this pose can be told from one that
    // merely stopped.
    lying.joints[0][0].value = kLyingKey;
    clips.insert_or_assign(kLyingClip, std::move(lying));
    moves.push_back({0x0A25, kLyingClip});
    for (int16_t t = 0; t < 7; ++t) moves.push_back({int16_t(0x0B10 + t), int16_t(kDeathClip + t)});
    // Two attack clips are made shorter than the 60 frames attack_resources gives them, 30 and 40.
    // The table there was filled first, so they have to be replaced and not just added.
    clips.insert_or_assign(int16_t(kPlainAttackClip + 0x20), moving_clip(int16_t(kPlainAttackClip + 0x20), 30, 0, 0));
    clips.insert_or_assign(int16_t(kPlainAttackClip + 0x24), moving_clip(int16_t(kPlainAttackClip + 0x24), 40, 0, 0));
    for (registry::Actor& a : resources.registry.actors)
        if (a.kind == kControlBody) a.motions.insert(a.motions.end(), moves.begin(), moves.end());
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    // One event at each of the eight frames, so every kind runs once in a single playback. The
    // frames come from a list the tests read too.
    const auto& f = kDeathEventFrames;
    resources.registry.stealth[0][kDeathStyle] = {
        {f[0], stealth::TypeZero{7}},    {f[1], stealth::TypeOne{3, 0x400}}, {f[2], stealth::TypeTwo{13}},
        {f[3], stealth::Control1{}},     {f[4], stealth::Control2{}},        {f[5], stealth::Control3{}},
        {f[6], stealth::Control5{}},     {f[7], stealth::Control4{}}};
    return resources;
}

ControlWorld death_world() {
    ControlWorld w = attack_world();
    w.assets.resources = death_resources();
    return w;
}

// Unlike play_attack it looks the clip up by the actor's definition, so an action the body has no
// death for aborts. Health is set to 0 to agree with the state.
void play_death(morvek_core::morvek2::actor::Actor& actor, uint16_t action, int16_t frame,
                const morvek_core::morvek2::actor::Resources& resources) {
    const auto clip = resources.registry.clip(actor.definition_kind(), int16_t(action));
    if (!clip || !actor.motion.select_clip(int16_t(action), *clip, *resources.clips).ok()) std::abort();
    actor.state = morvek_core::morvek2::actor::State::Dead;
    actor.health = 0;
    actor.motion.frame = frame;
    actor.motion.loops = 0;
}

}  // namespace morvek_test

// ---- Attack playback: armed fighters facing each other --------------------

namespace morvek_test {

// The attack world with three weapon sets that differ in the number of blades, two duel clips and
// the guard turned to the hero. arm then gives a fighter one of the sets.
ControlWorld duel_world() {
    namespace weapons = morvek_assets::morvek2::weapons;
    ControlWorld w = attack_world();
    morvek_core::morvek2::actor::Resources& resources = w.assets.resources;
    const registry::Actor* body = resources.registry.actor(kControlBody);
    if (!body) std::abort();
    // A copy and not a reference, because the loop below adds to the list the record is in, and a
    // list that grows may move its records.
    const registry::Actor base = *body;
    // Each definition has a weapon word of its own, so the parts of one set are never found for
    // another.
    const auto weapon_of = [](int16_t definition) { return int16_t(0x0300 + definition); };
    const auto parts = [&](int16_t definition, std::initializer_list<uint16_t> joints) {
        for (const uint16_t joint : joints) resources.weapons.parts.push_back(blade(weapon_of(definition), joint, 40));
    };
    // The trident's parts are added for joints 9 and 10, then 8 with no radius, then 11, so a part
    // that can't strike lies in the middle of the set.
    parts(kDuelBlade, {11});
    parts(kDuelTrident, {9, 10});
    resources.weapons.parts.push_back(blade(weapon_of(kDuelTrident), 8, 0));
    parts(kDuelTrident, {11});
    parts(kDuelFan, {7, 8, 9, 10, 11});
    for (const int16_t definition : {kDuelBlade, kDuelTrident, kDuelFan}) {
        if (resources.registry.actor(definition)) std::abort();  // the kind is taken
        registry::Actor d = base;
        d.kind = definition;
        d.set_weapon(weapon_of(definition));
        resources.registry.actors.push_back(d);
    }
    motions::Clips clips = *resources.clips;
    clips.emplace(kDuelClip, moving_clip(kDuelClip, 30, 0, -20));
    clips.emplace(kDuelNarrowClip, moving_clip(kDuelNarrowClip, 30, 0, -20));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    // Five bits from bit 7 up, joints 7 to 11, which covers the joints of all three sets. A set
    // with fewer blades simply has no part for some of the bits.
    constexpr uint32_t kJoints7To11 = 0x1F << 7;
    resources.weapons.attacks.push_back(weapons::Attack{kDuelClip, kDuelStrength, 0, 0, kDuelStart, kDuelEnd,
                                                        kDuelTrailStart, kDuelTrailEnd, kJoints7To11});
    resources.weapons.attacks.push_back(weapons::Attack{kDuelNarrowClip, 10, 0, 0, 8, 9, 8, 9, kJoints7To11});
    // The guard stands at z -2,000 and the hero at 0, so a half turn makes it face the hero.
    w.actor(kControlGuardSlot).rotation.y = 2048;
    return w;
}

// Changes the definition in the actor's override, which has to be there already, then builds the
// weapon's colliders from it. The order matters: set_weapon finds the parts through the
// definition.
void arm(ControlWorld& w, size_t slot, int16_t definition) {
    morvek_core::morvek2::actor::Actor& a = w.actor(slot);
    a.definition_override->kind = definition;
    a.flags |= morvek_core::morvek2::actor::kWeaponDrawn;
    const morvek_assets::Status armed =
        a.set_weapon(w.world.instances[slot].rig, slot, w.world.collision, w.tables(), 2);
    if (!armed.ok()) std::abort();
}

}  // namespace morvek_test

// ---- Control cues, hits and the hurt state --------------------------------

namespace morvek_test {

// The same input ControlWorld::drive builds, for tests that call one handler and don't want the
// whole step.
morvek_core::morvek2::control::ControlInput control_input(ControlWorld& w, size_t slot) {
    const morvek_core::morvek2::actor::Actor& a = w.actor(slot);
    return {w.world.tick,
            w.world.water,
            a.pad.held,
            uint16_t(w.world.camera.mode),
            w.world.script,
            0,
            slot == w.world.player_id,
            slot == w.world.controls.camera_actor};
}

namespace {

// One driver call for the actor in `slot` over the input and request the
// world update builds.
template <class Call>
ControlStep driven(ControlWorld& w, size_t slot, ControlRecord& sink,
                   const morvek_core::morvek2::world::controls::Permissions& permissions, Call&& call) {
    // Makes the driver, input and request for one call and hands them to it. The request starts as
    // the motion now playing, so a test sees at once whether the call asked for another.
    auto driver = morvek_core::morvek2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, slot, sink,
                                                                                        permissions);
    ControlStep step;
    step.input = control_input(w, slot);
    step.request = {uint16_t(w.actor(slot).motion.action), 1};
    step.status = call(driver, w.actor(slot), step);
    return step;
}

}  // namespace

// Sends a single cue by its code, without the state handler that would normally raise it.
ControlStep cue_step(ControlWorld& w, size_t slot, uint32_t code, ControlRecord& sink,
                     const morvek_core::morvek2::world::controls::Permissions& permissions) {
    return driven(w, slot, sink, permissions, [&](auto& driver, auto& actor, ControlStep& step) {
        return driver.cue(actor, step.request, step.input, code, w.tables());
    });
}

ControlStep state_step(ControlWorld& w, size_t slot, ControlRecord& sink) {
    return driven(w, slot, sink, {}, [&](auto& driver, auto& actor, ControlStep& step) {
        return driver.state(actor, step.request, step.input, w.tables());
    });
}

// The control world with a body collider for each actor, so one can be hit. The table may grow, so
// tests can add weapons and items without counting slots.
ControlWorld hit_world() {
    namespace m2 = morvek_core::morvek2;
    ControlWorld w = ControlWorld::create();
    w.world.collision.growable = true;
    for (size_t slot = 0; slot < w.world.agents.size(); ++slot) {
        const m2::rig::Rig& rig = w.world.instances[slot].rig;
        const auto placed = w.actor(slot).set_body_collision(rig.joints[0], slot, w.world.collision, true);
        if (!placed.ok()) std::abort();  // the control world always has room
        // set_body_collision makes the slot but its position comes from a later step of the
        // update; it is filled in here so that the first hit has a place.
        m2::collision::Slot* body = w.world.collision.get_mut(rig.joints[0]);
        if (body) body->position = w.actor(slot).position;
    }
    return w;
}

// Gives an actor a striking weapon. The attack list is replaced by one row and the actor set to
// row 0, so calling this for two owners leaves both with the power given last.
size_t weapon_slot(ControlWorld& w, size_t owner, uint8_t power) {
    namespace m2 = morvek_core::morvek2;
    morvek_assets::morvek2::weapons::Attack row;
    row.power = power;
    w.assets.resources.weapons.attacks = {row};
    m2::actor::Actor& a = w.actor(owner);
    a.attack.index = 0;
    a.state = m2::actor::State::Attack;
    const size_t node = w.world.instances[owner].rig.joints[11];
    m2::collision::Slot* slot = w.world.collision.insert(node).value();
    slot->owner = owner;
    slot->flags = m2::collision::kStriking;
    slot->position = {0, -450, -100};
    // The number in the table, which is what strike and the contacts want.
    return *w.world.collision.index(node);
}

// The mine is inserted as an item, so it has a node and a collider from the item table; only its
// place is set by hand.
size_t mine_slot(ControlWorld& w, size_t owner) {
    namespace m2 = morvek_core::morvek2;
    m2::items::mine::Mine mine;
    mine.owner = owner;
    const size_t model = w.world.items.insert(mine, w.world.scene.models, w.world.collision).value();
    m2::collision::Slot* slot = w.world.collision.get_mut(model);
    slot->position = {0, 0, 0};
    return *w.world.collision.index(model);
}

// Marks the victim as hit by this slot. The slot number and the flag go together, as the number is
// only looked at while the flag is set.
void strike(ControlWorld& w, size_t victim, size_t slot) {
    w.actor(victim).hit = slot;
    w.actor(victim).flags |= 0x80000;
}

// Gives the hero one resurrection and sets down the markers it may return to. A colour that isn't
// given keeps no marker, and with none at all only the fallback point is left.
void resurrection_ready(ControlWorld& w, const std::vector<std::pair<size_t, morvek_core::math::Vector3<int32_t>>>& markers,
                        const morvek_core::math::Vector3<int32_t>& fallback) {
    w.actor(kControlHeroSlot).inventory.resurrections = 1;
    for (const auto& [color, at] : markers)
        w.world.items.markers[color] = w.world.scene.add(0, morvek_core::math::Matrix{morvek_core::math::kIdentityRotation, at});
    w.world.fallback_point = fallback;
}

// Two levels of floor that meet at z 0: ahead toward -z and behind toward +z. The heights are in
// world units and lose anything below a tenth, so 25 becomes 20.
morvek_assets::morvek2::collision::Collision tilt_stage(int32_t ahead, int32_t behind) {
    const auto tenths = [](int32_t y) { return int16_t(y / 10); };
    return stage_grid({.x = -600,
                       .z = -600,
                       .columns = 2,
                       .rows = 2,
                       .cell_size = 600,
                       .cells = {{flat_node(-600, -600, 0, 0, tenths(ahead), kPlainFloor)},
                                 {flat_node(0, -600, 600, 0, tenths(ahead), kPlainFloor)},
                                 {flat_node(-600, 0, 0, 600, tenths(behind), kPlainFloor)},
                                 {flat_node(0, 0, 600, 600, tenths(behind), kPlainFloor)}}});
}

}  // namespace morvek_test

// ---- A main-game stage hosted by a native session --------------------------

#include "assets/morvek2/audio.h"

namespace morvek_test {

// A disc that can host a main-game stage for one hero. The voiced kinds are added to the casts
// before the disc is made, as the casts are written with the module.
HostStageDisc HostStageDisc::create(size_t hero, std::span<const int16_t> voiced) {
    HostStageDisc s{.area = host_area(hero), .game = Morvek2Disc(Edition::Japan), .files = {}};
    for (auto& cast : s.area.cast) cast.insert(cast.end(), voiced.begin(), voiced.end());
    s.game = s.area.disc();
    SoundFiles sound{.letters = "VQB"};
    uint8_t tag = 1;
    // The bank of map 0 has the fixed programs first and then one voice for every kind in the
    // three casts, so its length follows from the casts and can't be a fixed number.
    const size_t voices = morvek_assets::morvek2::audio::kCastVoiceProgram + s.area.cast[0].size() +
                          s.area.cast[1].size() + s.area.cast[2].size();
    for (char letter : {'V', 'Q', 'B'}) {
        sound.stage_banks[{letter, 0}] = program_bank(tag++, voices);
        sound.stage_banks[{letter, 8}] = program_bank(tag++, kStageAreaPrograms);
    }
    s.game.add_sound_banks(sound);
    add_equipment_files(s.game, false, 36, {});
    s.files = s.game.files();
    return s;
}

}  // namespace morvek_test


// ---- Story scenes: a small cutscene built in code ---------------------------

namespace morvek_test {

namespace {
namespace story_script = morvek_assets::morvek2::story;
namespace story_commands = morvek_assets::morvek2::story::commands;
}  // namespace

// Packs the time and two settings into one word: thirteen bits of time, the linear flag in bit 13
// and the shift in the top two. Time 64 with shift 1 gives 0x4040, and time 20 with linear set
// gives 0x2014.
story_script::Key story_key(uint16_t time, int16_t x, int16_t y, int16_t z, bool linear, unsigned shift) {
    return story_script::Key{x, y, z, uint16_t((time & 0x1FFF) | (linear ? 0x2000 : 0) | ((shift & 3u) << 14))};
}

// The keys are given as finished words, so a track's last key should carry the same time as end;
// nothing here checks it.
story_script::Animation story_animation(int16_t model, std::array<int32_t, 3> origin, uint16_t end,
                                        std::vector<story_script::Key> root,
                                        std::vector<std::vector<story_script::Key>> joints) {
    story_script::Animation a;
    a.origin = origin;
    a.model = model;
    a.duration = end;
    a.root = std::move(root);
    a.joints = std::move(joints);
    return a;
}

// A small cutscene with a camera, two actors and three glowing sprites, a few expressions and at
// least one of every command. Several hosts start from it and replace what they need.
story_script::resources::Resources story_resources(uint16_t length) {
    using story_script::Key;
    story_script::resources::Resources r;
    auto& s = r.script;
    s.duration = length;
    s.camera = story_animation(0, {0, -1000, -6000}, 120,
                               {story_key(0, 0, 0, 0), story_key(60, 0, 0, 300), story_key(120, 0, 0, 0)},
                               {{story_key(0, 0, 0, 0), story_key(60, 0, 200, 0), story_key(120, 0, 0, 0)}});
    const std::vector<Key> bend{story_key(0, 0, 0, 0), story_key(50, 100, 200, 300), story_key(100, 0, 0, 0)};
    s.actors.push_back(story_animation(kStoryHero, {0, 0, 3000}, 100,
                                       {story_key(0, 0, 0, 0), story_key(30, 300, 0, 0), story_key(100, 0, 0, -300)},
                                       {bend, bend, bend}));
    s.actors.push_back(story_animation(kStoryGuard, {2000, 0, 3000}, 120,
                                       {story_key(0, 0, 0, 0), story_key(64, 640, 0, 0, false, 1),
                                        story_key(120, 0, 0, 0)},
                                       {{story_key(0, 0, 0, 0), story_key(120, 0, 400, 0)},
                                        {story_key(0, 0, 0, 0), story_key(120, 0, -400, 0)}}));
    const std::vector<Key> glow{story_key(0, 0, 0, 0), story_key(60, 0, 1024, 0), story_key(120, 0, 0, 0)};
    // The three glows are sprites and not models: each has one turning joint and an entry in the
    // sprite list below.
    for (const auto& [model, x] : {std::pair{kStoryGlow, 0}, std::pair{int16_t(286), 500}, std::pair{int16_t(287), -500}})
        s.actors.push_back(story_animation(model, {x, -500, 3000}, 120, {story_key(0, 0, 0, 0), story_key(120, 0, 0, 0)},
                                           {glow}));
    // The second entry names model 99, which isn't in the scene, and the numbers reach from 255 to
    // beyond the usual faces, so the reader has to allow for both.
    s.expressions = {{10, kStoryHero, 1, 2}, {20, 99, 3, 3}, {30, kStoryHero, 255, 13}, {50, kStoryHero, 12, 255},
                     {70, kStoryHero, 14, 14}};
    const auto at = [](int16_t time, story_commands::Command c) { return story_commands::TimedCommand{time, std::move(c)}; };
    // Fifteen effect kinds, three to a frame from frame 5 to 9. Kind 2 gets 2 where the others get
    // -400, and the angle grows by 512 with each kind.
    for (uint8_t kind = 0; kind < 15; ++kind)
        s.commands.push_back(at(int16_t(5 + kind / 3),
                                story_commands::Effect{kind, kStoryEffectsAt.x, kStoryEffectsAt.y, kStoryEffectsAt.z,
                                                       kind == 2 ? 2 : -400, int16_t(512 * kind)}));
    // The commands are pushed in the order of their times. A playback that walks through them
    // needs that order, so a new one belongs in its place and not at the end.
    s.commands.push_back(at(12, story_commands::Tint{true, 10, 20, 30}));
    s.commands.push_back(at(14, story_commands::Setting{7, true}));
    s.commands.push_back(at(16, story_commands::ShowPicture{2, 40, 50}));
    s.commands.push_back(at(20, story_commands::Portrait{1, 20}));
    s.commands.push_back(at(24, story_commands::Value{90}));
    s.commands.push_back(at(26, story_commands::Toggle{true}));
    s.commands.push_back(at(30, story_commands::Caption{"line", 40}));
    s.commands.push_back(at(40, story_commands::HidePicture{2}));
    s.commands.push_back(at(50, story_commands::ClearCaption{}));
    s.commands.push_back(at(60, story_commands::ClearTint{}));
    s.commands.push_back(at(70, story_commands::Fade{8, true, true}));
    s.commands.push_back(at(80, story_commands::Cut{}));
    s.commands.push_back(at(90, story_commands::Caption{"held", story_commands::kCaptionHeld}));
    r.models[kStoryHero] = story_script::resources::Model{"hero", part_chain(12, {0, -100, 0}), {}};
    r.models[kStoryGuard] = story_script::resources::Model{"guard", part_chain(2, {0, -100, 0}), {}};
    r.sprites[kStoryGlow] = story_script::resources::Sprite{"glow", std::nullopt, kStoryGlowScale};
    r.sprites[286] = story_script::resources::Sprite{"lamp", std::nullopt, 8};
    r.sprites[287] = story_script::resources::Sprite{"torch", std::nullopt, 32};
    // Registered without a sprite: the number is known, but there is nothing to draw for it.
    r.sprites[288] = std::nullopt;
    r.faces[kStoryHero] = std::vector<story_script::faces::Patch>(26);
    r.area_value = int16_t(kStoryExitFade);
    return r;
}

// Borrows the blood stage's floor, so the effects of a scene land on floor, water or a slope
// depending on their x.
morvek_assets::morvek2::level::Level story_stage() {
    morvek_assets::morvek2::level::Level stage;
    stage.collision = BloodStage::blood_stage_grid();
    stage.draw_distance = kStoryDrawDistance;
    return stage;
}

// Numbers made from the index, so a wrong row shows: row 4 spreads by 5, -4, 8 and 12. The burn
// list has every part in order and the heal list only the even ones.
morvek_assets::morvek2::effects::Rules story_rules() {
    morvek_assets::morvek2::effects::Rules r;
    for (size_t k = 0; k < r.spread.size(); ++k) {
        r.spread[k] = {int32_t(k) + 1, -int32_t(k), 2 * int32_t(k), 16 - int32_t(k)};
        r.spread_shift[k] = 0xFFFFFF20u | uint32_t(k % 3);
    }
    r.burn_parts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    r.heal_parts = {0, 2, 4, 6, 8, 10};
    return r;
}

const morvek_core::morvek2::story::Basis& story_basis() { return synthetic_motion_basis(); }

}  // namespace morvek_test

// ---- Perception: the reactions record over a guard and the player ----------

namespace morvek_test {

// Joins a combat guard with a player on a chosen ground. The system is made from the stage's
// ranges, so the stage has to be declared before it, as members are initialised in that order.
PerceptionStage::PerceptionStage(int16_t kind, CameraGround ground)
    : combat(CombatStage::create(kind)), stage(ground), system(morvek_core::morvek2::ai::runtime::System::create(stage.ranges)) {
    namespace actor = morvek_core::morvek2::actor;
    actor::Actor hero = actor::Actor::with_definition(kHumanoid, kHumanoid, humanoid_parts(), combat.resources).value();
    hero.position = stage.player_position;
    // Both bodies are 900 high, so their eyes are level and a line of sight between them isn't
    // tilted by their size.
    hero.dimensions[1] = 900;
    hero.health = 100;
    hero.max_health = 100;
    hero.rotation.y = 0;
    others.push_back(morvek_core::morvek2::ai::runtime::Agent::create(hero, 1, 0, {}));
    combat.guard.actor.dimensions[1] = 900;
}

void PerceptionStage::allow_sidesteps(bool right, bool left) {
    for (auto& record : combat.resources.registry.actors) {
        if (record.kind != combat.guard.actor.kind) continue;
        // Motions 275 and 276 are 0x0113 and 0x0114, the steps to the right and left. Both are
        // removed first, so repeated calls don't add up and a side that isn't allowed is really
        // gone.
        std::erase_if(record.motions, [](const registry::Registration& r) { return r.motion == 275 || r.motion == 276; });
        if (right) record.motions.push_back({275, kWalkClip});
        if (left) record.motions.push_back({276, kWalkClip});
    }
}

// Sets everything a guard needs before it will dodge: weapon out, ready and standing still in
// action 256, a target, a fighting program, both sidesteps and a player in the middle of a throw.
void PerceptionStage::arm_for_evasion() {
    namespace actor = morvek_core::morvek2::actor;
    auto& a = combat.guard.actor;
    a.flags |= 0x40;
    a.state = actor::State::Ready;
    a.motion.action = 256;
    a.target = 1;
    combat.guard.behavior.programs.combat = morvek_core::morvek2::ai::Program::Combat;
    allow_sidesteps(true, true);
    throwing = true;
    dodge_yaw = 0;
}

}  // namespace morvek_test

// ---- A scripted fight through whole actor frames --------------------------

#include "core/morvek2/world/update/actor.h"

namespace morvek_test {

namespace {
constexpr size_t kFightBladeJoint = 11;
}  // namespace

// The damage resources with one more body, which also has the falling and rising motions 0x0A23 to
// 0x0A26, so a blow can be followed to its end over many frames.
morvek_core::morvek2::actor::Resources fight_resources() {
    morvek_core::morvek2::actor::Resources resources = damage_resources();
    std::vector<registry::Registration> moves = damage_moves(true);
    moves.insert(moves.end(), {{0x0A23, 243}, {0x0A24, 243}, {0x0A25, 244}, {0x0A26, 242}});
    resources.registry.actors.push_back(world_definition(kFightBody, moves));
    return resources;
}

// A world for fights in whole frames: the guard holds a weapon that strikes on demand, and the
// hero and the civilian have bodies that can react.
ControlWorld fight_world() {
    namespace m2 = morvek_core::morvek2;
    ControlWorld w = hit_world();
    w.assets.resources = fight_resources();
    // Must come after the resources have been replaced, as it writes its attack row into them.
    weapon_slot(w, kControlGuardSlot, 10);
    w.world.difficulty = 3;
    for (const size_t slot : {kControlHeroSlot, kControlCivilianSlot}) {
        m2::actor::Actor& a = w.actor(slot);
        m2::actor::Override body;
        body.kind = kFightBody;
        a.definition_override = body;
        a.health = 100;
        a.max_health = 100;
        a.skill = 0;
    }
    m2::sheathing::State sheathing;
    sheathing.settings.enabled = true;
    w.actor(kControlHeroSlot).sheathing = sheathing;
    // The player's pad drives its hero, as in a mission.
    w.world.agents[kControlHeroSlot].behavior.programs.idle = m2::ai::Program::PlayerOne;
    // Every actor decides in its frame, which reads the record of its own
    // kind: give the kinds the fight's body where the registry has none.
    auto& registry = w.assets.resources.registry;
    for (const auto& agent : w.world.agents)
        if (!registry.actor(agent.actor.kind)) {
            // The record is copied before it is pushed, because adding to the list may move the
            // one it came from. Each missing kind then gets the fight's body under its own number.
            registry::Actor record = *registry.actor(kFightBody);
            record.kind = agent.actor.kind;
            registry.actors.push_back(record);
        }
    return w;
}

// Lets the guard's blade touch the victim in the next frame: the blade is set to strike, the
// victim's body gets it as its only contact, and the power goes into the one attack row.
void blow(ControlWorld& w, size_t victim, uint8_t power) {
    namespace m2 = morvek_core::morvek2;
    m2::collision::Collision& table = w.world.collision;
    const size_t blade = *table.index(w.world.instances[kControlGuardSlot].rig.joints[kFightBladeJoint]);
    const size_t body = *table.index(w.world.instances[victim].rig.joints[0]);
    table.slots[blade].flags = m2::collision::kStriking;
    table.slots[body].contacts = {blade};
    w.assets.resources.weapons.attacks[0].power = power;
}

// One frame of the hero and the civilian; the guard is never updated, so it does nothing but hold
// the blade. The contacts are worked out afterwards from the new matrices, for the next frame.
morvek_assets::Status fight_frame(ControlWorld& w, FrameRecord& sink, uint16_t pad) {
    press(w.actor(kControlHeroSlot).pad, pad);
    MORVEK_TRY(w.world.update_actor(kControlHeroSlot, pad, w.assets, sink));
    MORVEK_TRY(w.world.update_actor(kControlCivilianSlot, 0, w.assets, sink));
    MORVEK_TRY(w.world.collision.compute([&w](size_t model) { return w.world.scene.world(model); }));
    w.world.tick += 1;
    return {};
}

}  // namespace morvek_test

// ---- Spawning and replacing actors ------------------------------------------

namespace morvek_test {

namespace {

// The session disc with one more layout, whose slots hold the same kind under different programs.
// The files are taken again, since the copy still has those of the shared disc.
SessionDisc make_spawning_disc() {
    SessionDisc s = SessionDisc::shared();
    s.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                      morvek_assets::morvek2::layout::file_name(kSpawnLayoutSequence),
                      layout_file({.start = {100, -20, 300},
                                   .slots = {{.slot = 0, .kind = kAreaGuard, .program = 0x0001},
                                             {.slot = 1, .kind = kSpawnGuard, .program = 0x0002},
                                             {.slot = 2, .kind = kSpawnGuard, .program = kSpawnGuardWord},
                                             {.slot = 3, .kind = kSpawnGuard, .program = 0x3333}}}));
    s.files = s.game.files();
    return s;
}

}  // namespace

const SessionDisc& spawning_disc() {
    static const SessionDisc disc = make_spawning_disc();
    return disc;
}

// Both records are copied before either is pushed; a push may move the list and with it the
// records the pointers lead to.
void add_spawn_kinds(morvek_assets::morvek2::registry::Registry& registry) {
    morvek_assets::morvek2::registry::Actor guard = *registry.actor(kAreaGuard);
    guard.kind = kSpawnGuard;
    morvek_assets::morvek2::registry::Actor animal = *registry.actor(kAreaHound);
    animal.kind = kSpawnAnimal;
    registry.actors.push_back(guard);
    registry.actors.push_back(animal);
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// The decision frame: an area of guards in every awareness

#include "core/morvek2/world/decision.h"

namespace morvek_test {

// Lets every actor that is awake decide once, in slot order, and gives the buttons each presses.
// Sleeping actors keep 0, so the result always has one entry for each agent.
morvek_assets::Result<std::vector<uint16_t>> DecisionArea::pass(uint32_t input) {
    using morvek_core::morvek2::world::activation::kInactive;
    std::vector<uint16_t> pressed(world.agents.size(), 0);
    for (size_t slot = 0; slot < world.agents.size(); ++slot) {
        if (world.agents[slot].actor.flags & kInactive) continue;
        pressed[slot] = MORVEK_TRY(world.decide_actor(slot, input, assets, sink));
    }
    return pressed;
}

// Picks the voice numbers out of the log and keeps their order; actions does the same for the
// motions asked for.
std::vector<uint16_t> DecisionArea::voices() const {
    std::vector<uint16_t> out;
    for (const auto& [what, value] : sink.calls)
        if (what == "voice") out.push_back(value);
    return out;
}

std::vector<uint16_t> DecisionArea::actions() const {
    std::vector<uint16_t> out;
    for (const auto& [what, value] : sink.calls)
        if (what == "action") out.push_back(value);
    return out;
}

namespace {

struct DecisionPlaced {
    std::array<int32_t, 3> at;
    uint16_t program;
    int16_t slot = 0;
};

// The playable area's World of the player and `placed`, over the decision
// stage, every actor awake, its data and ranges as `decision_area` gives.
// The decision area's floor: open at 0 but for the wall cell (column 1,
// row 0), in cells of 10,000 from (-5,000, -5,000); the cell `flagged`
// names (column, row) carries its attributes word beside kPlainFloor.
morvek_assets::morvek2::collision::Collision decision_floor(
    std::optional<std::pair<std::array<size_t, 2>, uint16_t>> flagged) {
    // Ten cells in two rows of five. Cell (1, 0) has no floor and is left out even when flagged
    // names it, since there is no surface to carry the attributes.
    std::vector<std::vector<Node>> cells;
    for (int16_t row = 0; row < 2; ++row)
        for (int16_t column = 0; column < 5; ++column) {
            const int16_t x0 = int16_t(-500 + 1000 * column), z0 = int16_t(-500 + 1000 * row);
            uint16_t attributes = kPlainFloor;
            if (flagged && flagged->first == std::array<size_t, 2>{size_t(column), size_t(row)})
                attributes |= flagged->second;
            if (row == 0 && column == 1)
                cells.push_back({});
            else
                cells.push_back({flat_node(x0, z0, int16_t(x0 + 1000), int16_t(z0 + 1000), 0, attributes)});
        }
    return stage_grid({.x = -500, .z = -500, .columns = 5, .rows = 2, .cell_size = 1000, .cells = cells});
}

// Makes the decision world in a fixed order: assets from the disc, math tables, registry records,
// the floor, then waking the guards, and last the ranges and timing. Waking reads what comes
// before it.
DecisionArea decision_world(const std::vector<DecisionPlaced>& placed) {
    using morvek_core::morvek2::world::activation::kInactive;
    const Morvek2Area area = playable_area();
    morvek_assets::morvek2::layout::Layout layout = area.layout();
    layout.start = kPlayerStart;
    layout.facing = 0;
    for (const DecisionPlaced& p : placed) {
        auto guard = placed_actor(kAreaGuard, p.at);
        guard.program = p.program;
        guard.slot = uint16_t(p.slot);
        guard.value_6 = facing_toward(p.at, kPlayerStart);
        // Only the program 0x2128 gets a route, two points 3,000 to the side and then 3,000 toward
        // -z; guards with other programs have none.
        if (p.program == 0x2128)
            guard.waypoints = {{.x = p.at[0] - 3000, .z = p.at[2], .code = 1, .wait = 30},
                               {.x = p.at[0] - 3000, .z = p.at[2] - 3000}};
        layout.actors.push_back(guard);
    }
    DecisionArea d{area.assets().value(), area.world(layout).value(), {}};
    d.assets.resources.math = synthetic_math();
    // The guard puts its weapon away and taunts on the still clip; kinds 20
    // and 96 wear its record.
    auto& registry = d.assets.resources.registry.actors;
    auto& guard_record =
        *std::find_if(registry.begin(), registry.end(), [](const auto& r) { return r.kind == kAreaGuard; });
    guard_record.motions.push_back({0x0701, kAreaStillClip});
    guard_record.motions.push_back({0x070D, kAreaStillClip});
    // The reference above leads into the list that is about to grow, so the record is copied
    // before the first push.
    const auto copied = guard_record;
    for (const int16_t kind : {kDecideAllyKind, kDecideQuietKind}) {
        auto record = copied;
        record.kind = kind;
        registry.push_back(record);
    }

    morvek_core::morvek2::world::World& w = d.world;
    w.stage_collision = decision_floor(std::nullopt);
    for (size_t slot = 0; slot < w.agents.size(); ++slot)
        if (w.agents[slot].actor.flags & kInactive) {
            const morvek_assets::Status woken = w.activate_actor(slot, d.assets);
            if (!woken.ok()) morvek_assets::detail::bad_result_access(woken.error());
        }
    // A crouched player is noticed at seven tenths of the standing distance; recognising and
    // forgetting have shorter ranges of their own.
    w.ai.ranges = {.standing = {.notice = kDecideNotice, .recognize = 2000, .forget = 10000},
                   .crouched = {.notice = kDecideNotice * 7 / 10, .recognize = 1000, .forget = 6000}};
    w.tick = 32;
    w.difficulty = 2;
    // Slot 0 is the player, so agent n belongs to entry n - 1 of the list. The slots are set here
    // because they decide in which frame an agent thinks.
    for (size_t slot = 1; slot < w.agents.size() && slot <= placed.size(); ++slot) {
        w.agents[slot].sight_range = kDecideNotice;
        w.agents[slot].slot = placed[slot - 1].slot;
    }
    return d;
}

}  // namespace

void flag_decision_floor(DecisionArea& d, const std::array<int32_t, 3>& at, uint16_t code) {
    // Turns a place into a cell: x 12,000 gives (1,200 + 500) / 1,000 = 1. The place must lie on
    // the floor, at -5,000 or beyond on both axes, or the number isn't a valid column.
    const std::array<size_t, 2> cell{size_t((at[0] / 10 + 500) / 1000), size_t((at[2] / 10 + 500) / 1000)};
    // Builds the whole floor again, so only one cell is flagged at a time; a second call takes
    // back the first.
    d.world.stage_collision = decision_floor(std::pair{cell, code});
}

// Six guards to a row and four rows: guard 7 stands at x -1,500 and z 8,000. From guard 24 on the
// places repeat, so large crowds stand inside each other.
DecisionArea decision_crowd(size_t guards, bool same_frame) {
    std::vector<DecisionPlaced> placed;
    for (size_t i = 0; i < guards; ++i)
        placed.push_back({{int32_t(-4000 + 2500 * int32_t(i % 6)), 0, int32_t(6000 + 2000 * int32_t(i / 6 % 4))},
                          0x2128,
                          int16_t(same_frame ? 0 : i % 32)});
    // With same_frame all guards think in the same update, the worst case for time; otherwise
    // their slots spread the work over 32.
    return decision_world(placed);
}

// One guard in each state of mind, in the order of the kDecide slots: entry 0 of the list becomes
// slot 1, the watcher. A guard put in between would shift every slot after it.
DecisionArea decision_area() {
    DecisionArea d = decision_world({{kDecideWatcherAt, 0x2123},
                                     {kDecideDoubterAt, 0x2123},
                                     {kDecideFighterAt, 0x2123},
                                     {kDecideSearcherAt, 0x2123},
                                     {kDecideSimpleAt, 0x0003},
                                     {kDecideAllyAt, 0x2123},
                                     {kDecideCorpseAt, 0x2123},
                                     {kDecideQuietAt, 0x2123},
                                     {kDecidePatrollerAt, 0x2128}});
    morvek_core::morvek2::world::World& w = d.world;
    const auto aware = [&](size_t slot, uint32_t awareness, bool weapon) {
        auto& a = w.agents[slot].actor;
        // Clears the two awareness bits and the weapon bit before setting them, so what waking
        // left there doesn't mix with the value wanted.
        a.flags = (a.flags & ~0x43u) | awareness | (weapon ? 0x40u : 0u);
    };
    aware(kDecideDoubter, 1, false);
    aware(kDecideFighter, 2, true);
    aware(kDecideSearcher, 3, true);
    w.agents[kDecideFighter].actor.target = kDecidePlayer;
    w.agents[kDecideWatcher].actor.target = kDecidePlayer;
    w.agents[kDecideDoubter].actor.target = kDecidePlayer;
    w.agents[kDecideSearcher].actor.target = kDecidePlayer;
    w.agents[kDecideAlly].actor.kind = kDecideAllyKind;
    w.agents[kDecideAlly].actor.target.reset();
    w.agents[kDecideQuiet].actor.kind = kDecideQuietKind;
    auto& corpse = w.agents[kDecideCorpse].actor;
    // Dead with no health and a loop counter at its lowest, so the body counts as one that has
    // long been lying there and not as one still falling.
    corpse.state = morvek_core::morvek2::actor::State::Dead;
    corpse.health = 0;
    corpse.motion.loops = -32768;  // at rest
    return d;
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// A 3-D cutscene on the session disc

#include "assets/morvek2/characters.h"
#include "assets/morvek2/story/resources.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/level/grid.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/volume.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace {

// A 15-joint chain whose feet part as cutscene_feet_rig()'s, its first
// vertex carrying `tag`: a flat body on the root facing -z, textured from
// the two texels at (u, 0) of the first 15-bit page. The second foot lies
// towards x times `side`.
Bytes story_model(int16_t tag, uint8_t u, int16_t side = 1) {
    // The root has five vertices, the tagged one and the four corners of the body. Each further
    // joint has a single vertex, numbered from 5, so all fifteen exist without anything else to
    // draw.
    Mdl m;
    constexpr int16_t kHalf = kStoryBodyHalf, kTop = kStoryBodyTop;
    m.joints.push_back({.vertices = {{{tag, 0, 0}, 0}, {{-kHalf, kTop, 0}, 1}, {{kHalf, kTop, 0}, 2},
                                     {{-kHalf, 0, 0}, 3}, {{kHalf, 0, 0}, 4}}});
    constexpr int16_t kSpread = 200;
    for (int16_t j = 1; j < 15; ++j) {
        std::array<int16_t, 3> offset{0, 5, 0};
        // The offsets add up along the chain. Joints 8 to 10 end at z -100, joint 11 at +100, and
        // those from 12 on at -100 again and 200 to one side, so the feet stand apart on both
        // axes.
        if (j == 8) offset = {0, 5, int16_t(-kSpread / 2)};
        if (j == 11) offset = {0, 5, kSpread};
        if (j == 12) offset = {int16_t(side * kSpread), 5, int16_t(-kSpread)};
        m.joints.push_back({.parent = int16_t(j - 1), .offset = offset, .vertices = {{{0, 0, 0}, uint16_t(4 + j)}}});
    }
    MdlFace body = MdlFace::quad(1, 2, 3, 4, 0x100);
    body.uv = {{{u, 0}, {uint8_t(u + 1), 0}, {u, 0}, {uint8_t(u + 1), 0}}};
    body.grey = {128, 128, 128, 128};
    m.faces = {body};
    return mdl(m);
}

// The second game's math tables where its executable keeps them.
void plant_story_math(Morvek2Disc& game) { plant_morvek2_math(game); }

// The story's stage: the session area's, its floor a mid-grey square and a
// collision grid at kStoryFloorY.
StageFiles story_stage(const StageFiles& from) {
    // Keeps the session's files and replaces the ground: one visible square, and a collision grid
    // at the same height, so that what is drawn and what shadows land on agree.
    StageFiles stage = from;
    Mdl floor;
    constexpr int16_t kY = kStoryFloorY;
    floor.joints = {{.vertices = {{{-4000, kY, -2000}, 0}, {{4000, kY, -2000}, 1}, {{-4000, kY, 6000}, 2},
                                  {{4000, kY, 6000}, 3}}}};
    MdlFace face = MdlFace::quad(0, 2, 1, 3, 0x10A);
    face.uv = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
    face.grey = {128, 128, 128, 128};
    floor.faces = {face};
    // One cell whose centre is the world's origin: a cell's piece stands at
    // its centre.
    constexpr int16_t kCellHalf = morvek_assets::morvek2::level::grid::kCellWidth / 2;
    stage.grid = {.origin = {-kCellHalf, kCellHalf, -kCellHalf}, .occupied = {0}};
    stage.scenery = {{0, mdl(floor)}};
    stage.textures.push_back(
        tim(2, {{.x = 640, .y = 0, .width = 64, .height = 64, .words = std::vector<uint16_t>(64 * 64, 0x4210)}}));
    constexpr int16_t kFrom = -1000, kCell = 500;  // tenths
    // Sixteen cells of 5,000 units, from -10,000 to 10,000 on both axes, so the grid reaches past
    // the drawn square on every side.
    Mcd grid{.x = kFrom, .z = kFrom, .columns = 4, .rows = 4, .cell_size = kCell};
    for (int16_t row = 0; row < 4; ++row)
        for (int16_t column = 0; column < 4; ++column) {
            const int16_t x = int16_t(kFrom + column * kCell), z = int16_t(kFrom + row * kCell);
            grid.cells.push_back({.surfaces = {flat_node(x, z, int16_t(x + kCell), int16_t(z + kCell),
                                                         int16_t(kStoryFloorY / 10), kPlainFloor)}});
        }
    stage.collision["map.mcd"] = mcd(grid);
    return stage;
}

// The effect archive with a blob shadow that darkens: image 28 a 16 × 16
// grey, semi-transparent (only such texels blend), alone in the image's
// last corner, which the stage leaves empty (where the stage has texels
// they are drawn instead); the rest as the area writes them.
Bytes story_effects(size_t count) {
    // All three colours have the same strength, and bit 15 marks the texel as semi-transparent.
    constexpr uint16_t kGrey = kStoryShadowGrey;
    constexpr uint16_t kShadow = 0x8000 | kGrey | (kGrey << 5) | (kGrey << 10);
    std::vector<Bytes> entries;
    for (size_t i = 0; i < count; ++i) {
        if (i == kStoryShadowImage) {
            entries.push_back(tim(
                2, {{.x = 1008, .y = 496, .width = 16, .height = 16, .words = std::vector<uint16_t>(16 * 16, kShadow)}}));
            continue;
        }
        // Each small picture is 4 wide and 2 high, 256 to a row: picture 300 lies at x 1,200 -
        // 1,024 = 176 in the second row, at y 2.
        entries.push_back(tim(2, {{.x = uint16_t(4 * i % 1024), .y = uint16_t(2 * (4 * i / 1024)), .width = 4,
                                   .height = 2, .fill = uint16_t(0x4000 + 8 * i)}}));
    }
    return arc(entries);
}

// Starts from a copy of the session disc and adds a scene: shadow picture, stage, campaign record
// and the scene's files. The area in the copy is kept in step, so the sequence table can be
// written again from it.
SessionDisc make_story_disc() {
    SessionDisc s = SessionDisc::shared();
    plant_story_math(s.game);
    namespace fx = morvek_assets::morvek2::effects;
    const auto hashes = std::pair{morvek_assets::morvek2::volume::hash(std::string(fx::kEffectArchive.folder)),
                                  morvek_assets::morvek2::volume::hash(std::string(fx::kEffectArchive.name))};
    // Finds the archive by the hashes of its folder and name, as the volume keeps no names, and
    // replaces the bytes where they are so that no second file of that name arises.
    for (auto& resource : s.game.volume.resources)
        if (resource.hashes == hashes) resource.data = story_effects(s.area.effect_counts[0]);
    s.game.add_stage(uint32_t(kStoryMap), story_stage(s.area.stage));
    s.area.campaign.sequences[kStorySequence] = {.code = 0x10, .value = kStoryEvent, .next = uint16_t(kSessionResults)};
    s.area.campaign.starts[3] = uint16_t(kStorySequence);
    // The table's last record a gameplay one.
    s.area.campaign.sequences.resize(kStoryTableRecords);
    s.area.campaign.sequences.back() = {.code = 0x36, .value = 3, .next = uint16_t(kSessionResults)};
    // Written after both changes to the table, over the one the session disc was made with.
    s.game.poke_ranges(sequence_table(s.area.campaign));
    add_story_scene_files(s.game, kStoryMap);
    s.files = s.game.files();
    return s;
}

}  // namespace

// Adds one event to any disc: two actors, a camera, a caption, faces and textures. The story disc
// and the campaign disc both use it, each with its own map.
void add_story_scene_files(Morvek2Disc& game, int16_t map) {
    const std::string actor(morvek_assets::morvek2::characters::kActorFolder);
    const std::string scene(morvek_assets::morvek2::story::resources::kSceneFolder);
    std::vector<FacePatch> patches;
    for (size_t i = 0; i < kStoryFacePatches; ++i)
        patches.push_back({.x = uint16_t(2 * i), .y = 3, .width = 2, .height = 1, .fill = uint16_t(0x100 * (i + 1))});
    // Every segment linear, so that poses do not hang on the disc's spline
    // basis.
    const auto at = [](int16_t frame) { return uint16_t(frame | 0x2000); };
    // Sets the bit for a straight line between keys: frame 20 becomes 0x2014.
    const auto animation = [&](int16_t model, int32_t x) {
        StoryAnimation a{.origin = {x, 0, 0},
                         .model = model,
                         .duration = 40,
                         .root = {{0, 0, 0, 0}, {40, 0, 0, at(20)}, {80, 0, 0, at(40)}},
                         .joints = {{{0, 0, 0, 0}, {0, 64, 0, at(20)}, {0, 128, 0, at(40)}},
                                    {{0, 0, 0, 0}, {0, 32, 0, at(40)}}}};
        // Two joints are animated above; the remaining thirteen get a track that stays at rest, to
        // make up the fifteen joints of the model.
        a.joints.resize(15, {{0, 0, 0, 0}, {0, 0, 0, at(40)}});
        return a;
    };
    const int16_t pitch = kStoryPitch;
    const StoryAnimation camera{.origin = kStoryEye,
                                .duration = uint16_t(kStoryFrames),
                                .root = {{0, 0, 0, 0}, {0, 0, 0, at(int16_t(kStoryFrames))}},
                                .joints = {{{pitch, 0, 0, 0}, {pitch, 0, 0, at(int16_t(kStoryFrames))}}}};
    Bytes caption(kStoryCaption.begin(), kStoryCaption.end());
    // The text ends with two zero bytes, added by hand because the constant holds only the
    // letters.
    caption.insert(caption.end(), {0, 0});
    StoryScript script{.duration = kStoryFrames,
                       .animations = {camera, animation(kStoryVenda, kStoryVendaX), animation(kStoryQuira, kStoryQuiraX)},
                       .expressions = {{kStoryExpressionFrames[0], kStoryVenda, 1, 2},
                                       {kStoryExpressionFrames[1], kStoryVenda, 3, 255}},
                       .commands = {{.time = 4, .opcode = 37, .h = 1}},
                       .text = caption};
    const auto tim16 = [](TimBlock block) { return tim(2, {block}); };
    // Three textures next to each other, 8 apart. The actors' models read theirs at u 16 and 24,
    // so venda shows the second colour and quira the third; moving a texture changes an actor's
    // colour.
    game.add_story_scene(
        kStoryEvent,
        {.script = morvek_test::story_script(script),
         .members = {{actor, "venda.mdl", story_model(20, 16)},
                     {actor, "quira.mdl", story_model(21, 24, -1)},
                     {scene, "venda.arc", face_archive(patches)}},
         .textures = story_texture_groups(
             {.groups = {{.kind = 0, .textures = {tim16({.x = 8, .width = 2, .height = 1, .fill = 0x0202})}},
                         {.kind = 1, .textures = {tim16({.x = 16, .width = 2, .height = 1, .fill = 0x03E0})}},
                         {.kind = 5, .textures = {tim16({.x = 24, .width = 2, .height = 1, .fill = 0x7C00})}}}})});
    game.add_event_module(event_module({.face_origin = {512, 256},
                                        .names = {{kStoryVenda, "VENDA"}, {kStoryQuira, "QUIRA"}},
                                        .scenes = {{int16_t(kStoryEvent), map}}}));
}

const SessionDisc& story_disc() {
    static const SessionDisc disc = make_story_disc();
    return disc;
}

}  // namespace morvek_test

// ---- The native campaign ---------------------------------------------------

#include "assets/morvek2/frontend.h"

namespace morvek_test {

namespace {

// Turns the session disc into one with a whole campaign: an introduction, a movie, a story, two
// areas and results, along with the title, menus, music and banks these need.
CampaignDisc make_campaign_disc(bool training) {
    CampaignDisc c{SessionDisc::shared()};
    SessionDisc& s = c.session;
    CampaignTables& table = s.area.campaign;
    // Only ever makes the table longer, so the session's own records keep their places.
    table.sequences.resize(std::max<size_t>(table.sequences.size(), kCampaignUnreached + 1));
    table.sequences[kCampaignIntroduction] = {
        .code = 0x00, .value = kCampaignIntroductionNumber, .next = uint16_t(kCampaignMovie)};
    table.sequences[kCampaignMovie] = {.code = 0x20, .value = kCampaignMovieNumber, .next = uint16_t(kCampaignStory)};
    table.sequences[kCampaignStory] = {.code = 0x10, .value = kStoryEvent, .next = uint16_t(kCampaignFirstArea)};
    table.sequences[kCampaignFirstArea] = {.code = 0x36, .value = 0, .next = uint16_t(kCampaignSecondArea)};
    table.sequences[kCampaignSecondArea] = {.code = 0x36, .value = 1, .next = uint16_t(kCampaignResults)};
    table.sequences[kCampaignResults] = {.code = 0x40};
    table.sequences[kCampaignSharedStart] = {
        .code = 0x00, .value = kCampaignSharedIntroduction, .next = uint16_t(kCampaignIntroduction)};
    table.sequences[kCampaignUnreached] = {.code = 0x00, .value = 0};
    table.starts[3] = uint16_t(kCampaignIntroduction);
    table.starts[11 + 2] = uint16_t(kCampaignSharedStart);
    // Takes the training away from the first hero: 0xFFFF is no record of the table, so the first
    // mission leads nowhere.
    if (!training) table.starts[0] = 0xFFFF;
    s.game.poke_ranges(sequence_table(table));
    FrontendFiles frontend;
    // The training's narration table and stream stay SessionDisc's.
    frontend.game_cues = {{.number = 7, .channel = 1, .start = 0, .end = 1},
                          {.number = 8, .channel = 1, .start = 1, .end = 2},
                          {.number = 9, .channel = 1, .start = 2, .end = 3},
                          {.number = 1, .channel = 2, .start = 0, .end = 1},
                          {.number = 2, .channel = 3, .start = 1, .end = 2}};
    frontend.narration_bytes = 450 * 2048;
    // The session disc has the results screen's sheets already (the two
    // button icons lie inside its sheet).
    for (const char* name : {"result.tim", "rsltnum.tim", "rank.tim"})
        frontend.replace[{std::string(morvek_assets::morvek2::frontend::kGameImageFolder), name}] = std::nullopt;
    frontend.movie_lengths[kCampaignMovieNumber] = kCampaignMovieFrames;
    frontend.movies[kCampaignMovieNumber] = 4 * 2048;
    s.game.add_frontend_files(frontend);
    // The title's and the selection's files and the menu bank; every hero
    // is offered mission 0, without texts (the title's tables lie after the
    // slots). The session's own "vendaryo", "quira" and "brenomar" are the
    // menu models.
    MenuRules rules;
    for (auto& row : rules.rows) row[0] = 1;
    // The button sequences that unlock something are set to a word the tests never press, so
    // nothing opens by accident.
    rules.first_sequence.fill(0x0100);
    rules.second_sequence.fill(0x0200);
    s.game.add_menu_files({.rules = rules, .rigs = false});
    // The equipment screen of a level-3 area, or of a hosted stage (area 8).
    add_equipment_files(s.game, false, 36, {8});
    s.game.add_sound_banks({.menu = program_bank(9, 5)});
    add_story_scene_files(s.game);
    // The second area's layout comes with the session disc, while the first is new here and has no
    // guards, so the player can walk through it undisturbed.
    s.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                      morvek_assets::morvek2::layout::file_name(kCampaignFirstArea),
                      layout_file({.start = {100, -20, 300}, .facing = 0x345, .slots = {}}));
    s.files = s.game.files();
    return c;
}

}  // namespace

const CampaignDisc& CampaignDisc::shared() {
    static const CampaignDisc disc = make_campaign_disc(true);
    return disc;
}

const CampaignDisc& CampaignDisc::without_training() {
    static const CampaignDisc disc = make_campaign_disc(false);
    return disc;
}

}  // namespace morvek_test

#include <gtest/gtest.h>

#include "pc/morvek2/native/campaign/playback.h"
#include "tests/support/native_sessions.h"

namespace morvek_test {

// Opens the campaign at any sequence with difficulty 2 and the seed the session tests use, so both
// can be compared.
morvek_pc::morvek2::native::campaign::Playback campaign_playback(
    size_t sequence, std::optional<morvek_core::morvek2::progress::Inventory> loadout) {
    auto playback = morvek_pc::morvek2::native::campaign::Playback::create(
        CampaignDisc::shared().input(), true, sequence, 2, kNativeSessionSeed, loadout, std::nullopt);
    EXPECT_TRUE(playback.ok()) << playback.error();
    return std::move(playback).value();
}

// Wraps a session the test has made into a playback. Campaign and run stay empty, so there is no
// table to go on from; it serves what happens within the one area.
morvek_pc::morvek2::native::campaign::Playback session_playback(morvek_assets::morvek2::DiscInput disc,
                                                                morvek_pc::morvek2::native::Session session) {
    namespace campaign = morvek_pc::morvek2::native::campaign;
    return campaign::Playback{
        .campaign = {},
        .run = {},
        .runtime = {},
        .hold = {},
        .disc = std::move(disc),
        .save = std::nullopt,
        .dravel = std::nullopt,
        .action = std::nullopt,
        .content = campaign::Content{campaign::content::Gameplay{std::move(session)}},
        .generation = 0,
        .loadout = std::nullopt,
        .bleeding = {},
        .previous_pad = 0,
        .water_depth = 4000,
        .keep_enemies_active = false,
        .origin = campaign::Origin::Sequence,
        .circle_action = morvek_core::input::CircleAction::Moveset,
    };
}

// Changes the player's body so that a costume can be put on it: a humanoid rig under its model's
// name, and, when asked, clips for standing armed and crouched.
morvek_assets::Status wearable_player(morvek_pc::morvek2::native::Session& session, bool idles) {
    auto& registry = session.assets.resources.registry;
    const auto* player = session.world.player();
    if (!player) return morvek_assets::fail("The session has no player");
    auto own = std::find_if(registry.actors.begin(), registry.actors.end(),
                            [&](const auto& a) { return a.kind == player->kind; });
    if (own == registry.actors.end()) return morvek_assets::fail("The player has no registry record");
    // Both motions are removed even when idles is false, which gives a player without them;
    // otherwise they come back with the wearer's clips.
    std::erase_if(own->motions, [](const auto& m) { return m.motion == 0x100 || m.motion == 0x200; });
    if (idles) own->motions.insert(own->motions.end(), {{0x100, kWearerDrawnClip}, {0x200, kWearerCrouchedClip}});
    const auto rig = session.assets.rigs.find(own->model);
    if (rig == session.assets.rigs.end()) return morvek_assets::fail("The player's model has no rig");
    // The rig in the assets is shared and can't be changed, so it is copied, given other parts and
    // put back under the same name.
    morvek_assets::morvek2::characters::Rig humanoid = *rig->second;
    humanoid.parts = humanoid_parts();
    session.assets.rigs.insert_or_assign(own->model, std::move(humanoid));
    return {};
}

}  // namespace morvek_test

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include "tests/support/dravel_disc.h"
#include "tests/support/native_sessions.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/randomizer.h"
#include "pc/randomizer/generate.h"

// ---- Randomizer runs: a playback in gameplay with its native catalog -------

namespace morvek_test {

namespace {

namespace native = morvek_pc::morvek2::native;
using morvek_pc::visuals::appearance::library::Body;
using morvek_pc::visuals::appearance::library::Native;

// A second-game body of one of the area's models.
Body area_body(const native::Session& s, const std::string& key, int16_t kind, const std::string& model) {
    // A body for the library, taken from the session's own rig. The parts are stored twice, once
    // for drawing and once as the native body that belongs to the actor kind.
    Body body;
    body.key = key;
    body.label = key;
    body.model_path = "morvek2/actors/" + model;
    body.parts = s.assets.rigs.at(model)->parts;
    body.native = Native{.parts = s.assets.rigs.at(model)->parts, .actor = kind};
    return body;
}

}  // namespace

// The folder is a static too and made first, so it outlives the path and the files stay until the
// program ends. The disc is written only once.
const std::filesystem::path& dravel_disc_path() {
    static const TempDir folder;
    static const std::filesystem::path cue = [] {
        const DravelDisc game;
        return game.write(folder.path(), game.files(), SectorFormat::Mode2).cue;
    }();
    return cue;
}

// A small catalogue for the randomiser: three bodies, two stages and the destinations that follow
// from them. Each step reads the one before it, so the order of the lines matters.
native::randomizer::Resources campaign_catalog() {
    const native::Session& s = native_session(kSessionSequences[0]);
    native::randomizer::Resources r;
    // The bodies are put in as c, a, b, and two of them share a model, so code that sorts by key
    // or looks for doubles has something to do.
    for (Body b : {area_body(s, "morvek2:c", kAreaCaptain, "captain"), area_body(s, "morvek2:a", kAreaGuard, "guard"),
                   area_body(s, "morvek2:b", kAreaCaptain, "captain")}) {
        r.library.index[b.key] = r.library.bodies.size();
        r.library.bodies.push_back(std::move(b));
    }
    r.entries = native::randomizer::catalog_entries(r.library, s.assets.resources.registry, *s.assets.resources.clips);
    r.stages.resize(2);
    r.stages[0].index = 0;
    r.stages[0].title = "Dojo";
    r.stages[1].index = 5;
    r.stages[1].mission = 5;
    r.stages[1].title = "Castle";
    r.campaign = morvek_assets::morvek2::campaign::Campaign::load(SessionDisc::shared().input()).value();
    r.destinations = native::randomizer::catalog_destinations(r.campaign, r.stages);
    r.catalog = {.entries = r.entries, .stages = r.destinations, .source = morvek_pc::randomizer::Source::morvek2()};
    r.disc_path = dravel_disc_path();
    return r;
}

// Loading is slow, so one playback is made and every caller gets a copy to change. The origin is
// set to the menu afterwards, as the randomiser begins there.
native::campaign::Playback randomizer_playback() {
    static const native::campaign::Playback base = [] {
        native::campaign::Loadout hook{};
        hook[0] = 1;
        auto loaded = native::campaign::Playback::load(SessionDisc::shared().input(), kSessionSequences[0],
                                                       kCampaignDifficulty, kCampaignSeed, hook, std::nullopt);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        native::campaign::Playback p = std::move(loaded).value();
        EXPECT_EQ(p.content.tag(), 5);
        // The loadout was only needed to load the area; it is cleared so that a run begins without
        // one.
        p.loadout.reset();
        p.origin = native::campaign::Origin::Menu;
        p.runtime.resources = campaign_catalog();
        return p;
    }();
    return base;
}

morvek_pc::randomizer::generate::Run seed_run(uint32_t round) {
    morvek_pc::randomizer::generate::Run run;
    run.document.format = "morvek2-jp-randomizer";
    run.document.seed = "5EED";
    run.document.rules.language = morvek_pc::randomizer::config::Language::Japanese;
    run.round = round;
    return run;
}

// Entry 4 has 255, the most a byte holds, and the entries not named stay at 0.
morvek_pc::randomizer::generate::Plan mission_plan(uint32_t mission) {
    morvek_pc::randomizer::generate::Plan plan;
    plan.mission = mission;
    plan.difficulty = 1;
    plan.inventory.assign(native::randomizer::kLoadoutEntries, 0);
    plan.inventory[0] = 1;
    plan.inventory[4] = 255;
    plan.inventory[6] = 3;
    plan.seed = 9;
    return plan;
}

}  // namespace morvek_test

// ---- Story host: a one-actor cutscene whose face patches a model ------------

#include "core/morvek2/story/playback.h"

namespace morvek_test {

// Each texel names its place: frame 1, column 1, row 1 is 0x2011. A face drawn from the wrong
// frame or shifted by one texel therefore shows in the number.
uint16_t host_texel(size_t frame, size_t column, size_t row) {
    return uint16_t(0x1000 * (frame + 1) + 16 * row + column);
}

// Cuts the cutscene down to a single actor with a face of two frames, for tests that look at the
// pixels written into its texture.
morvek_assets::morvek2::story::resources::Resources story_host_resources(uint16_t length) {
    namespace story = morvek_assets::morvek2::story;
    story::resources::Resources r = story_resources(length);
    r.script.actors.resize(1);
    r.script.actors[0].model = kHostFaced;
    // Eyes 14 stops the blinking and shows the eyes' last patch, 0.
    r.script.expressions = {{1, kHostFaced, 14, 255},
                            {int16_t(kHostSecondFrame + 1), kHostFaced, 1, 255},
                            {int16_t(kHostTwoEvents + 1), kHostFaced, 0, 255},
                            {int16_t(kHostTwoEvents + 1), kHostFaced, 1, 255}};
    r.models.clear();
    r.models[kHostPlain] = story::resources::Model{"plain", part_chain(2, {0, -100, 0}), {}};
    r.models[kHostFaced] = story::resources::Model{"faced", part_chain(12, {0, -100, 0}), {}};
    r.faces.clear();
    auto& frames = r.faces[kHostFaced];
    for (size_t f = 0; f < 2; ++f) {
        story::faces::Patch p{.pixels = {}, .x = kHostFrameAt[0], .y = kHostFrameAt[1], .width = 2, .height = 2};
        for (size_t row = 0; row < 2; ++row)
            for (size_t column = 0; column < 2; ++column) p.pixels.push_back(host_texel(f, column, row));
        frames.push_back(p);
    }
    return r;
}

// The playback is made last, since it reads the resources; whoever changes them afterwards has to
// make it again, as cutscene_host does.
morvek_pc::morvek2::native::story::Story story_host(uint16_t length) {
    morvek_pc::morvek2::native::story::Story s;
    s.resources = story_host_resources(length);
    s.stage = story_stage();
    s.rules = story_rules();
    s.math = synthetic_math();
    s.basis = story_basis();
    s.playback = morvek_core::morvek2::story::playback::Playback::create(s.resources, 7);
    return s;
}

}  // namespace morvek_test

// ---- The kit's mission as a hosted main-game stage -------------------------

#include <gtest/gtest.h>

#include "pc/morvek2/native/dravel_source.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

// Writes the main game's kit once and keeps it open, for each test that hosts its stage. The
// folder is static so that the disc's path stays valid.
const morvek_pc::morvek2::native::dravel::Source& kit_stage_source() {
    static const TempDir folder;
    static const morvek_pc::morvek2::native::dravel::Source source = [] {
        const DravelDisc game = MissionKit().dravel();
        const DravelDisc::Files files = game.files();
        const WrittenDisc disc = game.write(folder.path(), files, SectorFormat::Mode2);
        auto assets = game.open(files);
        EXPECT_TRUE(assets.ok()) << assets.error();
        return morvek_pc::morvek2::native::dravel::Source{.assets = std::move(assets).value(),
                                                          .path = disc.cue,
                                                          .flag = false,
                                                          .stage = kKitStage,
                                                          .layout = 0,
                                                          .character = 0,
                                                          .language = morvek_assets::script::Language::English};
    }();
    return source;
}

}  // namespace morvek_test


// ---------------------------------------------------------------------------
// A campaign playback over the cutscene's session disc

#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_test {

namespace {

// The fixture cannot go on without it.
template <class T>
T need(morvek_assets::Result<T> result) {
    // Without this value no test can run, so it prints the error and aborts instead of going on
    // with an empty fixture.
    if (!result.ok()) {
        std::fprintf(stderr, "campaign playback fixture: %s\n", result.error().c_str());
        std::abort();
    }
    return std::move(result).value();
}

morvek_pc::morvek2::native::campaign::Playback playback_at(size_t sequence,
                                                           morvek_pc::morvek2::native::campaign::Content content) {
    namespace campaign = morvek_pc::morvek2::native::campaign;
    const SessionDisc& disc = story_disc();
    auto table = need(morvek_assets::morvek2::campaign::Campaign::load(disc.input()));
    // The run is created while the table is still here; the table itself is moved into the
    // playback only afterwards.
    auto run = need(m2::campaign::Run::create(table, 0, sequence, 2, kPlaybackSeed));
    return campaign::Playback{
        .campaign = std::move(table),
        .run = std::move(run),
        .runtime = {},
        .hold = {},
        .disc = disc.input(),
        .save = std::nullopt,
        .dravel = std::nullopt,
        .action = std::nullopt,
        .content = std::move(content),
        .generation = 1,
        .loadout = std::nullopt,
        .bleeding = {},
        .previous_pad = 0,
        .water_depth = 4000,
        .keep_enemies_active = false,
        .origin = campaign::Origin::Sequence,
        .circle_action = morvek_core::input::CircleAction::Moveset,
    };
}

}  // namespace

// The area has to be prepared in the run before the session is made from it, since the session
// takes its start from what the run has set.
morvek_pc::morvek2::native::campaign::Playback session_playback(size_t sequence) {
    namespace campaign = morvek_pc::morvek2::native::campaign;
    campaign::Playback playback = playback_at(sequence, {});
    need(playback.run.prepare_area(playback.campaign));
    playback.content.value =
        campaign::content::Gameplay{need(morvek_pc::morvek2::native::Session::for_run(playback.disc, playback.run))};
    return playback;
}

morvek_assets::Result<morvek_pc::morvek2::native::campaign::Playback> story_playback() {
    namespace campaign = morvek_pc::morvek2::native::campaign;
    campaign::Playback playback = playback_at(kStorySequence, {});
    // The story gets the run's seed, so the scene is the same in each test that uses this fixture.
    playback.content.value = campaign::content::Story{
        nullptr, MORVEK_TRY(morvek_pc::morvek2::native::story::Story::load(playback.disc, kStorySequence, kStoryEvent,
                                                                          playback.run.random.seed))};
    return playback;
}

}  // namespace morvek_test

// ---- Native sessions: the session area's floor ------------------------------

namespace morvek_test {

// The same sixteen cells as the story's floor, but at height 0, as the bytes of a collision file.
Bytes session_floor() {
    constexpr int16_t kFrom = -1000, kCell = 500;  // tenths
    Mcd grid{.x = kFrom, .z = kFrom, .columns = 4, .rows = 4, .cell_size = kCell};
    for (int16_t row = 0; row < 4; ++row)
        for (int16_t column = 0; column < 4; ++column) {
            const int16_t x = int16_t(kFrom + column * kCell), z = int16_t(kFrom + row * kCell);
            grid.cells.push_back(
                {.surfaces = {flat_node(x, z, int16_t(x + kCell), int16_t(z + kCell), 0, kPlainFloor)}});
        }
    return mcd(grid);
}

}  // namespace morvek_test

// ---- HUD primitives for the render tests ------------------------------------

namespace morvek_test {

morvek_core::morvek2::hud::Sprite hud_sprite(morvek_core::morvek2::hud::Image picture,
                                             std::array<int16_t, 2> position, int16_t scale) {
    morvek_core::morvek2::hud::Sprite s;
    s.image = picture;
    s.position = position;
    s.scale = scale;
    return s;
}

}  // namespace morvek_test

// ---- The render builder's model set ---------------------------------------

#include "assets/weapon/weapons.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"

namespace morvek_test {

// The checker page of stage_vram (the unity batches hold other pages of
// that name).
constexpr uint16_t kRenderTexturePage = 0x101;

// A square facing the viewer, moved to its centre, with every vertex tagged alike. The tag names
// the part it belongs to when several are drawn.
morvek_assets::model::Geometry render_square(int16_t half, std::array<int16_t, 3> centre, uint8_t tag) {
    morvek_assets::model::Geometry g;
    for (const auto& v : square_vertices(half))
        g.vertices.push_back({int16_t(v[0] + centre[0]), int16_t(v[1] + centre[1]), int16_t(v[2] + centre[2])});
    g.vertex_tags.assign(g.vertices.size(), tag);
    g.faces.push_back(textured_quad(kRenderTexturePage, {0, 1, 2, 3}));
    return g;
}

// A chain in which each part lies 10 below the one before, y being positive downwards, and part i
// carries the tag i. The first has no parent, -1, and no offset.
std::vector<morvek_assets::model::Part> render_rig(size_t parts) {
    std::vector<morvek_assets::model::Part> out(parts);
    for (size_t i = 0; i < parts; ++i) {
        out[i].number = int16_t(i);
        out[i].parent = int16_t(int(i) - 1);
        out[i].offset = i == 0 ? morvek_assets::model::Short3{} : morvek_assets::model::Short3{0, 10, 0};
        out[i].geometry.push_back(render_square(5, {}, uint8_t(i)));
    }
    return out;
}

// Assets for the model builder with one small square per model. Their sizes all tell where they
// belong: terrain from 100, props from 20, items from 10 and weapons from 40, so a mesh can be
// recognised by its size.
morvek_core::morvek2::world::assets::Assets render_assets() {
    namespace m2a = morvek_assets::morvek2;
    using morvek_assets::model::Part;
    morvek_core::morvek2::world::assets::Assets a;
    a.resources.math = synthetic_math();
    a.level.index = uint32_t(kRenderMap);
    a.level.vram = stage_vram();
    auto one_part = [](int16_t half) {
        Part p;
        p.geometry.push_back(render_square(half));
        return p;
    };
    std::vector<Part> terrain, props;
    for (size_t i = 0; i < kRenderTerrain; ++i) terrain.push_back(one_part(int16_t(100 + i)));
    for (size_t i = 0; i < kRenderProps; ++i) props.push_back(one_part(int16_t(20 + i)));
    a.level.scenery = std::move(terrain);
    a.level.object_models = std::move(props);
    a.level.stumps.emplace(kRenderStump, one_part(30));

    m2a::characters::Rig hero{.parts = render_rig(15), .vram = stage_vram()};
    m2a::characters::Rig cinematic{.parts = render_rig(16), .vram = stage_vram()};
    a.rigs.emplace(std::string(kRenderHeroRig), std::move(hero));
    a.rigs.emplace(std::string(kRenderCinematicRig), std::move(cinematic));
    a.model_sources[std::string(kRenderHeroRig)] = {"actors/0001/14", "actors/0001/15", "morvek2/custom/2"};

    a.weapon_textures = stage_vram();
    a.weapon_models["blade"] = {one_part(40)};
    a.weapon_models["bow"] = {one_part(41)};
    // The flail has two parts, the second hanging from the first, so a weapon of more than one
    // part is covered.
    Part chain = one_part(42);
    chain.number = 1;
    chain.parent = 0;
    a.weapon_models["flail"] = {one_part(43), chain};
    // The imported bow has a square of the same size as the game's own, so the two differ by where
    // they come from and by their key, not by shape.
    a.imported_models["bow"] = std::make_shared<const morvek_assets::weapon::ImportedModel>(
        morvek_assets::weapon::ImportedModel{.key = "dravel:weapons/0003",
                                             .name = "weapons/0003",
                                             .geometry = {render_square(41)},
                                             .vram = std::make_shared<const morvek_assets::texture::Vram>(stage_vram())});
    // The first set has two parts with different models on different joints, the flail a set to
    // itself.
    a.resources.weapons.parts = {
        {.id = kRenderWeaponSet, .model = "blade", .joint = 11, .kind = 2, .radius = 10},
        {.id = kRenderWeaponSet, .model = "bow", .joint = 3, .kind = 0, .radius = 0},
        {.id = kRenderFlailSet, .model = "flail", .joint = 11, .kind = 1, .radius = 0},
    };
    m2a::registry::Actor hero_definition{};
    hero_definition.kind = kRenderHero;
    hero_definition.model = std::string(kRenderHeroRig);
    hero_definition.set_weapon(kRenderWeaponSet);
    a.resources.registry.actors.push_back(std::move(hero_definition));

    a.items.vram = stage_vram();
    for (const uint8_t m : {0, 4, 7, 22}) a.items.models[m] = {one_part(int16_t(10 + m))};
    for (size_t i = 0; i < 16; ++i)
        a.sprites.effects.push_back({.page = kRenderTexturePage, .uv = {uint8_t(i * 4), 0}, .width = 8, .height = 16});
    return a;
}

// Only what the drawing asks for: one actor, its kind and the two nodes its weapons hang on. The
// scene stays empty, so nothing here may look up those nodes.
morvek_core::morvek2::world::World render_world(const morvek_core::morvek2::world::assets::Assets&) {
    morvek_core::morvek2::world::World world;
    world.area = kRenderMap;
    world.agents.emplace_back();
    world.agents[0].actor.kind = kRenderHero;
    world.instances.emplace_back();
    world.instances[0].rig.attachments[0] = kRenderFirstWeaponNode;
    world.instances[0].rig.attachments[1] = kRenderSecondWeaponNode;
    world.player_id = 0;
    return world;
}

}  // namespace morvek_test

// ---- Render builder: a drawn cast ------------------------------------------

#include "tests/support/mesh_builder.h"

namespace morvek_test {

namespace {

namespace cast_model = morvek_assets::model;
using morvek_core::math::Matrix;

// A cube of the cast's part size in one colour, as the model set would
// build it, and the model part it stands for: its triangles as unlit faces
// of that colour, so that a model set built from the assets draws it too.
meshes::PartMesh cast_cube(float half, float red, int16_t number, int16_t parent, cast_model::Short3 offset) {
    // Makes the mesh and the part from the same corners, so the tests can draw either. The cube is
    // a plain list of corners, three to a triangle.
    meshes::Mesh corners = meshes::cube(half);
    for (auto& v : corners) v.color = {red, 0.5f, 0.5f};
    meshes::PartMesh cube = meshes::part_mesh(std::move(corners), number, parent, offset);
    auto& geometry = cube.part.geometry.front();
    for (size_t i = 0; i + 2 < geometry.vertices.size(); i += 3) {
        cast_model::Face face = polygon_face(0b000, {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        // The mesh has colours from 0 to 1 and the part bytes: 0.5 becomes 128, so both give the
        // same colour.
        for (auto& corner : face.corners) corner.colour = {uint8_t(std::lround(red * 255.0f)), 128, 128};
        geometry.faces.push_back(std::move(face));
    }
    return cube;
}

std::vector<cast_model::Part> cast_body(float red) {
    std::vector<cast_model::Part> parts;
    for (int16_t j = 0; j < int16_t(kCastJoints); ++j)
        parts.push_back(cast_cube(float(kCastPartHalf), red, j, int16_t(j - 1),
                                  {0, int16_t(j == 0 ? 0 : -kCastPartRise), 0})
                            .part);
    return parts;
}

Matrix at(const std::array<int32_t, 3>& p) { return Matrix{morvek_core::math::kIdentityRotation, {p[0], p[1], p[2]}}; }

struct CastActor {
    int16_t kind = 0;
    std::array<int32_t, 3> position{};
    uint32_t flags = 0;
    int16_t health = 0;
};

// One actor in the next slot: its root, a chain of joints rising from it,
// feet at its sides on the floor and a rest pose of the rig.
void add_cast_actor(DrawnCast& cast, const CastActor& a) {
    // Adds an actor, its rig and its instance at the next slot. The first joint is at the root and
    // each further one kCastPartRise above the one before.
    auto& world = cast.world;
    m2::world::Instance instance;
    instance.rig.root = world.scene.add(0, at(a.position));
    size_t parent = instance.rig.root;
    for (size_t j = 0; j < kCastJoints; ++j) {
        parent = world.scene.add(parent, at({0, j == 0 ? 0 : -kCastPartRise, 0}));
        instance.rig.joints.push_back(parent);
    }
    instance.feet = {m2::world::Foot{{a.position[0] - 100, 0, a.position[2]}, 0},
                     m2::world::Foot{{a.position[0] + 100, 0, a.position[2]}, 0}};
    m2::ai::runtime::Agent agent;
    agent.actor.kind = a.kind;
    agent.actor.flags = a.flags;
    agent.actor.health = a.health;
    agent.actor.position = {a.position[0], a.position[1], a.position[2]};
    agent.actor.dimensions = {200, 900};
    agent.actor.motion.pose.rotations.assign(kCastJoints, {});
    agent.actor.motion.pose.translations.assign(kCastJoints, {0, -kCastPartRise, 0});
    // The rig's chain, as cast_body links its parts.
    auto& parents = agent.actor.motion.pose.parents;
    // The first joint has no parent and each other one the joint before it, as in cast_body; the
    // pose and the model have to agree on this or the limbs come apart.
    parents.assign(1, std::nullopt);
    for (size_t j = 1; j < kCastJoints; ++j) parents.push_back(j - 1);
    world.agents.push_back(std::move(agent));
    world.instances.push_back(std::move(instance));
}

// A weapon held below the joint: its instance node, then its part's node.
size_t add_cast_weapon(DrawnCast& cast, size_t joint) {
    // Two nodes: the weapon itself, which the instance refers to, and below it the part that is
    // drawn, 40 along y. The name is kept under the first.
    const size_t w = cast.world.scene.add(joint, at({0, 0, 0}));
    cast.world.scene.add(w, at({0, 40, 0}));
    cast.weapon_names[w] = kCastSword;
    return w;
}

}  // namespace

// Four actors in a fixed order of slots (player, guard, corpse, hidden), then the crowd. Each has
// a shadow, and the hidden one an extra flag that keeps it from being drawn.
DrawnCast drawn_cast(size_t crowd) {
    DrawnCast cast;
    auto& assets = cast.assets;
    assets.resources.math = synthetic_math();
    assets.level.draw_distance = 40000;
    const std::array<std::pair<int16_t, const char*>, 4> kinds{{{kCastPlayerKind, "cast_player"},
                                                                {kCastGuardKind, "cast_guard"},
                                                                {kCastCorpseKind, "cast_corpse"},
                                                                {kCastHiddenKind, "cast_hidden"}}};
    for (const auto& [kind, name] : kinds) {
        morvek_assets::morvek2::registry::Actor definition;
        definition.kind = kind;
        definition.model = name;
        assets.resources.registry.actors.push_back(definition);
        morvek_assets::morvek2::characters::Rig rig;
        rig.parts = cast_body(kind == kCastPlayerKind ? kCastPlayerRed : kCastGuardRed);
        assets.rigs.emplace(name, morvek_assets::Frozen<morvek_assets::morvek2::characters::Rig>(std::move(rig)));
    }
    assets.weapon_models[kCastSword] = {cast_cube(10.0f, kCastGuardRed, 0, -1, {}).part};
    assets.items.models[0] = {cast_cube(20.0f, kCastPlayerRed, 0, -1, {}).part};
    assets.items.models[kCastHeldItem] = {cast_cube(15.0f, kCastPlayerRed, 0, -1, {}).part};
    // Tables as long as the HUD needs (31 effect and 64 item images).
    for (size_t i = 0; i < 31; ++i)
        assets.sprites.effects.push_back({.page = 0x10, .clut = 0x40, .uv = {0, 0}, .width = 16, .height = 16});
    for (size_t i = 0; i < 64; ++i)
        assets.sprites.items.push_back({.page = 0x10, .clut = 0x40, .uv = {0, 0}, .width = 16, .height = 16});

    auto& world = cast.world;
    constexpr uint32_t kShadow = 0x100000;
    add_cast_actor(cast, {kCastPlayerKind, kCastPlayerAt, kShadow, 100});
    add_cast_actor(cast, {kCastGuardKind, kCastGuardAt, kShadow, 100});
    add_cast_actor(cast, {kCastCorpseKind, kCastCorpseAt, kShadow, 0});
    add_cast_actor(cast, {kCastHiddenKind, {0, 0, 800}, kShadow | 0x08, 100});
    // A reference into the list of instances, so it may only be used up to the crowd loop, which
    // adds to that list and can move it.
    const auto& guard = world.instances[kCastGuard];
    cast.guard_sword = add_cast_weapon(cast, guard.rig.joints[11]);
    cast.guard_stowed = add_cast_weapon(cast, guard.rig.joints[4]);
    world.instances[kCastGuard].rig.attachments[0] = cast.guard_sword;
    world.instances[kCastGuard].rig.attachments[3] = cast.guard_stowed;
    const size_t hidden_sword = add_cast_weapon(cast, world.instances[kCastHidden].rig.joints[11]);
    world.instances[kCastHidden].rig.attachments[0] = hidden_sword;

    for (size_t i = 0; i < crowd; ++i) {
        // Eight to a row, 300 apart and 400 between rows: guard 9 of the crowd stands at x -750
        // and z 2,400.
        const int32_t x = int32_t(i % 8) * 300 - 1050, z = 2000 + int32_t(i / 8) * 400;
        add_cast_actor(cast, {kCastGuardKind, {x, 0, z}, kShadow, 100});
        auto& extra = world.instances.back();
        extra.rig.attachments[0] = add_cast_weapon(cast, extra.rig.joints[11]);
    }

    // The corpse has lost a part: the index names the joint where it was cut, and what hangs from
    // it is drawn apart from the body.
    auto& corpse = world.agents[kCastCorpse].actor;
    corpse.death.emplace();
    corpse.death->part.emplace();
    corpse.death->part->index = kCastCutJoint;

    world.player_id = kCastPlayer;
    world.camera.view = at({0, 0, kCastCameraDepth});
    world.view_distance = 20000;
    m2::items::grapple::Grapple grapple;
    grapple.owner = kCastPlayer;
    grapple.transform = at(kCastHookAt);
    // The rope's last point is the hook's own place, so rope and hook meet.
    grapple.rope = {{-400, -1300, 0}, {kCastHookAt[0], kCastHookAt[1], kCastHookAt[2]}};
    m2::items::Entry entry;
    entry.state = grapple;
    world.items.entries.push_back(std::move(entry));
    world.items.held = kCastHeldItem;
    return cast;
}

// Meshes are filed under the identity of the geometry list in these very assets. Ask for them with
// the assets the drawing will use; a part that lives elsewhere isn't found.
CastMeshes cast_meshes(const m2::world::assets::Assets& assets) {
    CastMeshes out;
    const auto add = [](morvek_pc::visuals::models::Meshes& set, const std::vector<cast_model::Part>& parts,
                        float red) {
        for (const auto& part : parts) {
            meshes::Mesh corners;
            for (const auto& g : part.geometry)
                for (const auto& p : g.vertices) {
                    morvek_pc::render_mesh::Vertex v;
                    v.position = {float(p[0]), float(p[1]), float(p[2])};
                    v.color = {red, 0.5f, 0.5f};
                    corners.push_back(v);
                }
            set.meshes[morvek_pc::visuals::models::identity(part.geometry)] = meshes::part_mesh(corners).mesh;
        }
    };
    for (const auto& [name, rig] : assets.rigs)
        add(out.actors[name], rig->parts, name == "cast_player" ? kCastPlayerRed : kCastGuardRed);
    for (const auto& [name, parts] : assets.weapon_models) add(out.weapons, parts, kCastGuardRed);
    for (const auto& [number, parts] : assets.items.models) add(out.items, parts, kCastPlayerRed);
    return out;
}

// Takes the meshes and the weapons' names from one cast, so the cast has to stay as it is while
// the models are in use.
CastModels::CastModels(const DrawnCast& cast) {
    CastMeshes meshes = cast_meshes(cast.assets);
    models.actors = std::move(meshes.actors);
    models.weapons = std::move(meshes.weapons);
    models.items = std::move(meshes.items);
    models.weapon_names = cast.weapon_names;
}

}  // namespace morvek_test

// ---- Render builder: wounds over the drawn cast ----------------------------

namespace morvek_test {

// The drawn cast with a radius for the sword and, unless asked otherwise, an undamaged corpse, so
// wounds can be looked at with and without a missing limb.
DrawnCast wound_cast(size_t crowd, bool severed) {
    DrawnCast cast = drawn_cast(crowd);
    if (!severed) cast.world.agents[kCastCorpse].actor.death.reset();
    morvek_assets::morvek2::weapons::Part sword;
    sword.id = kWoundWeaponSet;
    sword.model = kCastSword;
    sword.joint = 11;
    sword.radius = kWoundSwordValue;
    cast.assets.resources.weapons.parts.push_back(sword);
    return cast;
}

}  // namespace morvek_test

// ---- The kit's hosted stage as a session, built once ------------------------

namespace morvek_test {

// Hosting a stage takes long, so the session is made once. It is allocated and never freed, which
// keeps it alive for tests that run until the program ends. On failure an empty session is kept
// and the test reports the error.
const morvek_pc::morvek2::native::Session& hosted_stage_session() {
    using morvek_pc::morvek2::native::Session;
    static const Session* session = [] {
        static const HostStageDisc disc = HostStageDisc::create(0, kStageVoicedKinds);
        morvek_core::morvek2::world::Start start;
        start.seed = 11;
        start.difficulty = 2;
        auto made = kit_stage_source().session(disc.input(), start, false, 4000);
        EXPECT_TRUE(made.ok()) << made.error();
        // The host map's rigs are short; one kind gets a body of the main
        // game's fifteen parts for the cinematic cast to be drawn with.
        if (made.ok())
            made.value().assets.rigs.insert_or_assign(
                std::string(kHostedCastRig),
                morvek_assets::Frozen(
                    morvek_assets::morvek2::characters::Rig{.parts = render_rig(15), .vram = stage_vram()}));
        return new Session(made.ok() ? std::move(made.value()) : Session{});
    }();
    return *session;
}

}  // namespace morvek_test


// ---------------------------------------------------------------------------
// Stages of the visual environment and the lighting

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "tests/support/mesh_builder.h"

namespace morvek_test {

namespace {

morvek_pc::render_mesh::Vertex environment_corner(float x, float y, float z, uint32_t flags) {
    morvek_pc::render_mesh::Vertex v;
    v.position = {x, y, z};
    v.flags = flags;
    return v;
}

// Registers the mesh under the part as it is stored (its own geometry list).
void register_part(morvek_pc::visuals::models::Meshes& meshes, const morvek_assets::model::Part& part,
                   const morvek_pc::visuals::models::Mesh& mesh) {
    meshes.meshes[morvek_pc::visuals::models::identity(part.geometry)] = mesh;
}

}  // namespace

morvek_assets::morvek2::level::objects::Static code_static(uint16_t code, std::array<int32_t, 3> position) {
    morvek_assets::morvek2::level::objects::Static s;
    s.position = position;
    s.source = morvek_assets::morvek2::level::objects::Code{code};
    return s;
}

// One piece of scenery and one prop. The piece's nine corners are three triangles: the ground, a
// waterfall and the sky, so each way of drawing is present in a single part.
VisualStage::VisualStage() : math(synthetic_math()) {
    namespace rm = morvek_pc::render_mesh;
    const auto piece = meshes::part_mesh(
        {environment_corner(0, 0, 0, 0), environment_corner(100, 0, 0, 0), environment_corner(0, 0, 100, 0),
         environment_corner(0, 0, 0, rm::WATER | rm::WATERFALL), environment_corner(100, 0, 0, rm::WATER | rm::WATERFALL),
         environment_corner(0, -600, 0, rm::WATER | rm::WATERFALL), environment_corner(0, -900, 0, rm::SKY),
         environment_corner(100, -900, 0, rm::SKY), environment_corner(0, -900, 100, rm::SKY)},
        0, -1, {10, 0, 20});
    const auto prop = meshes::part_mesh(
        {environment_corner(0, 0, 0, 0), environment_corner(50, 0, 0, 0), environment_corner(0, 0, 50, 0)});
    level.scenery = morvek_assets::morvek2::level::Parts{piece.part};
    level.object_models = morvek_assets::morvek2::level::Parts{prop.part};
    morvek_assets::morvek2::level::objects::Static placed;
    placed.position = {500, 0, 0};
    placed.source = morvek_assets::morvek2::level::objects::Model{0};
    level.objects.statics.push_back(placed);
    // Filed after the parts have been moved into the level, because the key belongs to the
    // geometry where it is stored; the local copy would give another.
    register_part(meshes, level.scenery->front(), piece.mesh);
    register_part(meshes, level.object_models->front(), prop.mesh);
    // The textures differ only in u, so the one a quad was given can be read from its coordinate.
    for (uint8_t i = 0; i < 5; ++i) {
        morvek_pc::render_effects::QuadTexture t;
        t.width = 16;
        t.height = 16;
        t.u = i;
        textures.push_back(t);
    }
}

// Holds pointers to this stage's level, meshes and math and a view of its textures, so the stage
// has to outlive the inputs.
morvek_pc::morvek2::native::render::environment::Inputs VisualStage::inputs(
    uint64_t tick, const morvek_pc::morvek2::native::contact::History* history) const {
    morvek_pc::morvek2::native::render::environment::Inputs in;
    // The up direction is -y because the game's y grows downwards; with the usual +y the picture
    // would stand on its head.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, -1000, -3000), glm::vec3(0, -1000, 0), glm::vec3(0, -1, 0));
    in.view_projection = glm::perspective(1.0f, 4.0f / 3.0f, 50.0f, 250000.0f) * view;
    in.tick = tick;
    in.history = history;
    in.level = &level;
    in.meshes = &meshes;
    in.math = &math;
    in.effect_textures = textures;
    return in;
}

}  // namespace morvek_test

// ---- The gameplay drawing: a drawn session ---------------------------------

#include "tests/support/lit_frame.h"

namespace morvek_test {

// The drawn cast as a session, with a visible floor, the textures and a tilted camera, ready for
// whole pictures.
morvek_pc::morvek2::native::Session drawn_session(size_t crowd) {
    DrawnCast cast = drawn_cast(crowd);
    // The swords the guards hold, named by their definitions' weapon set
    // (the model set names held weapons from these records): two, for the
    // guard that holds two.
    for (int i = 0; i < 2; ++i) {
        morvek_assets::morvek2::weapons::Part sword;
        // Record 1 is the guard's, by the order of kinds in drawn_cast. Both swords are the same
        // part twice over.
        sword.id = cast.assets.resources.registry.actors[1].weapon();
        sword.model = kCastSword;
        sword.joint = 11;
        cast.assets.resources.weapons.parts.push_back(sword);
    }
    auto& level = cast.assets.level;
    level.vram = stage_vram();
    morvek_assets::model::Geometry floor;
    floor.vertices = {{-4000, 0, -2000}, {4000, 0, -2000}, {-4000, 0, 6000}, {4000, 0, 6000}};
    auto face = textured_quad(kCheckerPage, {0, 1, 2, 3}, 63, {kDrawnFloorGrey, kDrawnFloorGrey, kDrawnFloorGrey});
    face.double_sided = true;
    floor.faces.push_back(face);
    morvek_assets::model::Part piece;
    piece.geometry.push_back(floor);
    level.scenery = std::vector<morvek_assets::model::Part>{piece};
    // The floor's grey is an index into the shade table, so its real colour is the ramp planted
    // here and not the grey itself.
    level.shading.entries[kDrawnFloorGrey] = kDrawnFloorRamp;
    level.draw_distance = 20000;

    // Rows right, down and forward of a camera pitched 20 degrees down.
    morvek_core::math::Matrix view;
    view.rotation = {{{4096, 0, 0}, {0, 3849, -1401}, {0, 1401, 3849}}};
    for (size_t r = 0; r < 3; ++r) {
        // The translation is the eye turned by the rotation, with its sign changed. The products
        // are added up in 64 bits before the division by 4,096, so nothing is lost or runs over.
        int64_t sum = 0;
        for (size_t c = 0; c < 3; ++c) sum += int64_t(view.rotation[r][c]) * kDrawnEye[c];
        view.translation[r] = int32_t(-sum / 4096);
    }
    cast.world.camera.view = view;
    auto session = morvek_pc::morvek2::native::Session::from_parts(
        std::move(cast.world), std::move(cast.assets), std::make_shared<const morvek_pc::morvek2::native::Bank>());
    session.frame = std::move(cast.frame);
    return session;
}

// Gives the place on the screen where the session's camera shows a point, so a test knows which
// pixel to read. The point has to lie in front of the camera, as its depth is divided by.
std::array<float, 2> drawn_pixel(const morvek_core::math::Matrix& view, std::array<float, 3> point, uint32_t width,
                                 uint32_t height) {
    std::array<float, 3> camera{};
    for (size_t r = 0; r < 3; ++r) {
        float sum = float(view.translation[r]);
        for (size_t c = 0; c < 3; ++c) sum += float(view.rotation[r][c]) / 4096.0f * point[c];
        camera[r] = sum;
    }
    // The game's screen is 240 lines high: at 480 the scale is 2, and a point 100 to the right at
    // depth 1,000 lies 300 * 0.1 * 2 = 60 pixels right of the centre. The width only moves the
    // centre.
    const float scale = float(height) / 240.0f;
    return {float(width) / 2.0f + 300.0f * camera[0] / camera[2] * scale,
            float(height) / 2.0f + 300.0f * camera[1] / camera[2] * scale};
}

}  // namespace morvek_test

// ---- The drawn session in motion: a clip table its actors play -------------

namespace morvek_test {

// The drawn session with two clips for each actor, one standing and one walking to the side, so
// pictures of two updates differ by a known step.
morvek_pc::morvek2::native::Session moving_drawn_session(size_t crowd) {
    namespace motions = morvek_assets::morvek2::motions;
    auto session = drawn_session(crowd);
    const auto clip = [](int16_t id, int16_t speed) {
        motions::Clip c;
        c.id = id;
        c.frames = 30;
        c.root = still(30, 0, 4096, 0);
        c.joints.assign(kCastJoints, still(30, 0, 0, 0));
        c.value_8 = speed;
        return c;
    };
    motions::Clips clips;
    clips.emplace(kDrawnStandClip, clip(kDrawnStandClip, 0));
    clips.emplace(kDrawnWalkClip, clip(kDrawnWalkClip, kDrawnWalkSpeed));
    auto& resources = session.assets.resources;
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));
    for (auto& definition : resources.registry.actors)
        definition.motions = {{kIdle, kDrawnStandClip}, {kWalk, kDrawnWalkClip}};
    for (auto& agent : session.world.agents) {
        // The pose of the actor's rig, as a spawned actor has it.
        const auto* definition = resources.registry.actor(agent.actor.definition_kind());
        // A new pose from the rig's parts takes the place of the one the cast was given by hand,
        // so the number of joints and the links come from the model.
        auto pose = morvek_core::motion::Pose::create(session.assets.rigs.at(definition->model)->parts);
        EXPECT_TRUE(pose.ok()) << pose.error();
        if (pose.ok()) agent.actor.motion.pose = std::move(pose).value();
        agent.actor.max_health = kDrawnMaxHealth;
        const auto selected = agent.actor.motion.select_clip(kIdle, kDrawnStandClip, *resources.clips);
        EXPECT_TRUE(selected.ok()) << selected.error();
    }
    return session;
}

}  // namespace morvek_test

// ---- Cutscene drawing: the story host with a drawable model table ---------

namespace morvek_test {

// A scene where a coat and the body that wears it are two actors, with a weapon, a face, clothes
// and event models, so the drawing has each kind of model to handle.
morvek_pc::morvek2::native::story::Story cutscene_host() {
    namespace story = morvek_assets::morvek2::story;
    morvek_pc::morvek2::native::story::Story s = story_host();
    auto& r = s.resources;
    const auto checker = stage_vram();
    const auto solid = vram_with({{.x = 64, .y = 0, .width = 64, .height = 64, .words = std::vector<uint16_t>(64 * 64, kCutsceneProxyWord)}});
    r.models[kCutsceneBody] = story::resources::Model{"body", render_rig(15), checker};
    // Moves one joint away from the chain, so the body reaches a known distance to the side and
    // its extent isn't the same on all sides.
    r.models[kCutsceneBody].parts[1].offset = {kCutsceneReach[0], 10, kCutsceneReach[1]};
    r.models[kCutsceneShadowless] = story::resources::Model{"plain", r.models[kCutsceneBody].parts, checker};
    r.models[kCutsceneWeaponRange] = story::resources::Model{"rod", render_rig(1), solid};
    r.models[kCutsceneExtraActor] = story::resources::Model{"extra", render_rig(2), solid};
    r.models[kCutsceneProxy] = story::resources::Model{"coat", render_rig(15), solid};
    r.models[kCutsceneLoneProxy] = story::resources::Model{"cape", render_rig(2), solid};
    r.models[kCutsceneEvent] = story::resources::Model{"lamp", render_rig(1), solid};
    r.faces[kCutsceneBody] = {story::faces::Patch{
        .pixels = {0x1111, 0x2222, 0x3333, 0x4444}, .x = kCutscenePatchAt[0], .y = kCutscenePatchAt[1], .width = 2, .height = 2}};
    // Copied out before the list is replaced, as both new actors are made from it. The first wears
    // the coat and names the body as its owner; the second is that body.
    auto first = r.script.actors.at(0);
    first.model = kCutsceneProxy;
    first.clothing_owner = kCutsceneBody;
    auto second = first;
    second.model = kCutsceneBody;
    second.clothing_owner = 0;
    r.script.actors = {first, second};
    r.weapon_models[std::string(kCutsceneWeapon)] =
        story::resources::Model{std::string(kCutsceneWeapon), render_rig(1), checker};
    r.attachments = {story::resources::Attachment{std::string(kCutsceneWeapon), 0, 1, 0}};
    auto gear = std::make_shared<morvek_assets::weapon::ImportedModel>();
    gear->key = "gear";
    gear->name = std::string(kCutsceneGear);
    gear->geometry = {render_square(4)};
    gear->vram = std::make_shared<const morvek_assets::texture::Vram>(checker);
    s.player_model.attachments[1] = {morvek_pc::morvek2::native::models::story::Attachment{2, {1, 2, 3}, gear}};
    s.stage.index = uint32_t(kRenderMap);
    s.stage.vram = checker;
    morvek_assets::model::Part ground, prop;
    ground.geometry.push_back(render_square(100));
    prop.geometry.push_back(render_square(20));
    s.stage.scenery = std::vector<morvek_assets::model::Part>{ground};
    s.stage.object_models = std::vector<morvek_assets::model::Part>{prop};
    for (size_t i = 0; i < kCutsceneEffectSprites; ++i)
        s.sprites.effects.push_back({.page = 0x101, .uv = {uint8_t(i), 0}, .width = 8, .height = 8});
    // The playback from story_host belongs to the script it had then, so it is made again after
    // the last change.
    s.playback = morvek_core::morvek2::story::playback::Playback::create(s.resources, 7);
    return s;
}

}  // namespace morvek_test

// ---- Films and results: STR movies, XA narration and result sheets ----------

#include <random>

#include "assets/morvek2/tutorial.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/sector_builder.h"
#include "tests/support/xa_track.h"

namespace morvek_test {

namespace {

constexpr uint8_t kStereoFull = 0x01;

// A picture in one even tone. The first two of the six blocks in a macroblock stay at 0 and the
// other four get the picture's level: picture 3 has -200 + 90 = -110, so each picture is brighter
// than the last.
mdec::Picture flat_picture(uint32_t number) {
    mdec::Picture p{.version = 2, .scale = 1, .macroblocks = {}};
    const size_t count = size_t(kFilmWidth / 16) * (kFilmHeight / 16);
    for (size_t m = 0; m < count; ++m) {
        mdec::Macroblock mb{};
        for (size_t b = 2; b < 6; ++b) mb[b].dc = -200 + 30 * int32_t(number);
        p.macroblocks.push_back(mb);
    }
    return p;
}

}  // namespace

// Each picture's sectors are followed by one of sound, as in a film that is played while it is
// read. The random sound is seeded with the number of pictures, so equal lengths give equal films.
std::vector<RawSector> film_sectors(uint32_t pictures) {
    std::mt19937 rng(pictures);
    std::vector<RawSector> out;
    const Subheader video{1, 1, uint8_t(kSubmodeData | kSubmodeRealTime), 0};
    for (uint32_t n = 1; n <= pictures; ++n) {
        for (mdec::Bytes& s : mdec::video_sectors(mdec::encode(flat_picture(n)), n, kFilmWidth, kFilmHeight))
            out.push_back(RawSector::form1(std::move(s), video));
        out.push_back(xa_audio(1, 1, kStereoFull, xa_groups(rng)));
    }
    return out;
}

// Puts the film on a small disc and cuts it out again, so its sectors have the full 2,352 bytes
// with headers that a plain list of data wouldn't have.
morvek_assets::Bytes raw_film(const std::vector<RawSector>& sectors) {
    const BuiltIso iso = IsoBuilder().add_sectors("FILM.STR", sectors).build_iso();
    const morvek_assets::Bytes image = to_layout(iso, SectorFormat::Mode2);
    const size_t first = size_t(iso.at("FILM.STR").extent) * 2352;
    return morvek_assets::Bytes(image.begin() + ptrdiff_t(first),
                                image.begin() + ptrdiff_t(first + sectors.size() * 2352));
}

// Writes the game's files with some of them as raw sectors. Sound and film need their subheaders,
// which a file of plain data bytes can't carry.
morvek_assets::Bytes film_image(const Morvek2Disc& game, const Morvek2Disc::Files& f,
                                const std::map<std::string, std::vector<RawSector>>& raw) {
    IsoBuilder b;
    b.volume_id(game.edition == Edition::Europe ? "MORVEK2_EU" : "MORVEK2_JP");
    b.add("SYSTEM.CNF", f.system_cnf);
    b.add("MORVEK2/GAME.EXE", f.game_exe);
    b.add("MORVEK2/VOLUME.DAT", f.volume_dat);
    if (f.menu_exe) b.add(std::string(morvek_assets::morvek2::selection::kMenuPath), *f.menu_exe);
    // A path that also comes as raw sectors is left out here, so the disc holds each path only
    // once.
    for (const auto& [path, data] : game.extra_files)
        if (!raw.contains(path)) b.add(path, data);
    for (const auto& [path, sectors] : raw) b.add_sectors(path, sectors);
    return to_layout(b.build_iso(), SectorFormat::Mode2);
}

morvek_assets::morvek2::DiscInput film_input(const Morvek2Disc& game, const Morvek2Disc::Files& files,
                                             const std::map<std::string, std::vector<RawSector>>& raw) {
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(film_image(game, files, raw));
    return {morvek_assets::disc::Disc::open(std::move(source), SectorFormat::Mode2, 0).value(), game.profile(files)};
}

// The films and sounds of the campaign disc, made once. The narration runs its channels side by
// side: sector k belongs to channel k modulo the number of channels, and a line is heard by
// picking one of them.
const std::map<std::string, std::vector<RawSector>>& campaign_films() {
    static const std::map<std::string, std::vector<RawSector>> films = [] {
        namespace fe = morvek_assets::morvek2::frontend;
        std::map<std::string, std::vector<RawSector>> out;
        out["MORVEK2/MOVIE/MOV04S.STR"] = film_sectors();
        out[std::string(fe::kTitleMovie)] = film_sectors();
        out[std::string(fe::kOpeningMovie)] = film_sectors();
        std::mt19937 rng(5);
        std::vector<RawSector> narration;
        for (uint32_t k = 0; k < 450; ++k)
            narration.push_back(xa_audio(1, uint8_t(k % kNarrationChannels), kStereoFull, xa_groups(rng)));
        out[std::string(morvek_assets::morvek2::tutorial::kNarrationPath)] = std::move(narration);
        // add_menu_files' cue: channel 5, 150 sectors.
        out[std::string(morvek_assets::morvek2::selection::kMusicPath)] = xa_sectors(150, 5);
        return out;
    }();
    return films;
}

// A sheet with sixteen colours and four texels to each word, so the width has to be a multiple of
// 4. The pattern moves on by 3 with each row, which makes rows and columns easy to tell apart.
morvek_assets::Bytes result_sheet(uint16_t width, uint16_t height) {
    std::vector<uint16_t> palette(16);
    for (uint16_t i = 0; i < 16; ++i) palette[i] = uint16_t(0x0421 * i);
    const size_t row_words = width / 4;
    std::vector<uint16_t> words(row_words * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t w = 0; w < row_words; ++w) {
            uint16_t word = 0;
            // The first texel lies in the lowest four bits: the first word of row 1 has the texels
            // 3, 4, 5 and 6 and so is 0x6543.
            for (size_t k = 0; k < 4; ++k) word = uint16_t(word | ((4 * w + k + 3 * y) % 16) << (4 * k));
            words[y * row_words + w] = word;
        }
    return tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                   {.x = 64, .y = 0, .width = uint16_t(row_words), .height = height, .words = words}});
}

// The images are kept by the disc's address and made on the first call, so a disc has to be
// finished before that; a change made later isn't seen. Each caller gets a copy of the bytes.
morvek_assets::morvek2::DiscInput CampaignDisc::input() const {
    // Written once per disc; each input reads its own copy.
    static std::map<const CampaignDisc*, morvek_assets::Bytes> images;
    morvek_assets::Bytes& image = images[this];
    if (image.empty()) image = film_image(session.game, session.files, campaign_films());
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(image);
    return {morvek_assets::disc::Disc::open(std::move(source), SectorFormat::Mode2, 0).value(),
            session.game.profile(session.files)};
}

}  // namespace morvek_test

// ---- The selection and equipment screens: their front-end files on a disc

#include "assets/morvek2/math.h"
#include "assets/morvek2/volume.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/sector_builder.h"
#include "tests/support/xa_track.h"

namespace morvek_test {

namespace {

// Writes the file in place of any written before.
void replace_file(Morvek2Disc& game, const std::string& folder, const std::string& name, Bytes data) {
    // The volume finds files by hash, and two with the same hash would leave it open which is
    // read. The old one is taken out before the new one goes in.
    const std::pair<uint32_t, uint32_t> hashes{morvek_assets::morvek2::volume::hash(folder),
                                               morvek_assets::morvek2::volume::hash(name)};
    auto& resources = game.volume.resources;
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const VolumeResource& r) { return r.hashes == hashes; }),
                    resources.end());
    game.volume.add(folder, name, std::move(data));
}

}  // namespace

MenuRules screens_rules() {
    MenuRules rules;
    for (size_t m = 0; m < kScreensOffered; ++m) rules.rows[0][m] = uint8_t(10 + m);
    rules.rows[1][0] = 20;
    rules.rows[1][1] = 21;
    rules.rows[2][0] = 30;
    // Sequences no script presses by chance.
    rules.first_sequence.fill(0x0100);
    rules.second_sequence.fill(0x0200);
    for (size_t e = 0; e < 33; ++e)
        for (size_t line = 0; line < 3; ++line) {
            const std::string text = "e" + std::to_string(e) + "." + std::to_string(line);
            rules.texts[{e, line}] = Bytes(text.begin(), text.end());
        }
    return rules;
}

// The files the equipment screen reads: its pictures, the item icons when asked for, the effect
// pictures with the small digits, and banks for the given maps. It can be used on a disc that has
// some of them already.
void add_equipment_files(Morvek2Disc& game, bool icons, size_t effects, const std::vector<uint32_t>& maps) {
    game.poke_module(equipment_tables({}));
    const auto picture = [](uint16_t width, uint16_t height, uint16_t fill, uint16_t x = 0, uint16_t y = 0) {
        return tim(2, {{.x = x, .y = y, .width = width, .height = height, .fill = fill}});
    };
    replace_file(game, "o:\\cdimage\\game\\image", "items.arc",
                 picture_archive(7, {{0, picture(320, 240, 0x0100)},
                                     {1, picture(40, 20, 0x0200)},
                                     {2, picture(8, 50, 0x0300)},
                                     {3, std::nullopt},
                                     {4, picture(8, 8, 0x0400)},
                                     {5, picture(8, 8, 0x0500)},
                                     {6, picture(8, 8, 0x0600)}}));
    if (icons) {
        // The 65 pictures the gameplay's item textures need.
        std::map<size_t, std::optional<Bytes>> pictures;
        // The icon of item kind k is picture 42 + k, so the 21 kinds fill 42 to 62, each in a
        // colour of its own; the other pictures stay empty.
        for (size_t kind = 0; kind < 21; ++kind) pictures[42 + kind] = picture(16, 16, uint16_t(0x1000 + 0x40 * kind));
        replace_file(game, "o:\\cdimage\\game\\item", "item.arc", picture_archive(65, pictures));
    }
    // effect_archive's entries, entry 27 the small digits away from the others.
    std::vector<Bytes> entries;
    // Entry 27 is wider than the rest and would cover its neighbours in the row, so it goes to a
    // corner of its own. With 27 effects or fewer there are no digits.
    for (size_t i = 0; i < effects; ++i)
        entries.push_back(i == 27 ? picture(40, 5, 0x0700, 512, 400)
                                  : picture(4, 2, uint16_t(0x4000 + 8 * i), uint16_t(4 * i % 1024),
                                            uint16_t(2 * (4 * i / 1024))));
    replace_file(game, "o:\\cdimage\\game\\effect", "effect.arc", arc(entries));
    SoundFiles sound{.letters = "VQB"};
    uint8_t tag = 1;
    for (const uint32_t map : maps)
        for (char letter : {'V', 'Q', 'B'}) sound.stage_banks[{letter, map}] = program_bank(tag++, 8);
    game.add_sound_banks(sound);
}

// Goes by the list of known stems, so a stem that isn't in it is passed over. The tag is the place
// in that list, whichever of them are asked for.
void add_menu_rigs(Morvek2Disc& game, const std::vector<std::string>& stems) {
    namespace selection = morvek_assets::morvek2::selection;
    for (size_t h = 0; h < selection::kRigStems.size(); ++h)
        if (std::find(stems.begin(), stems.end(), selection::kRigStems[h]) != stems.end())
            game.add_actor(std::string(selection::kRigStems[h]), tagged_model(int16_t(h + 1)),
                           texture_archive(small_tims(1)));
}

// The disc as film_image writes it, but with only the music as raw sectors; the plain music file
// is left out in favour of them.
morvek_assets::morvek2::DiscInput xa_music_input(const Morvek2Disc& game, const Morvek2Disc::Files& files) {
    namespace selection = morvek_assets::morvek2::selection;
    IsoBuilder b;
    b.volume_id("MORVEK2_JP");
    b.add("SYSTEM.CNF", files.system_cnf);
    b.add("MORVEK2/GAME.EXE", files.game_exe);
    b.add("MORVEK2/VOLUME.DAT", files.volume_dat);
    if (files.menu_exe) b.add(std::string(selection::kMenuPath), *files.menu_exe);
    for (const auto& [path, data] : game.extra_files)
        if (path != selection::kMusicPath) b.add(path, data);
    // add_menu_files' cue: channel 5, 150 sectors.
    b.add_sectors(std::string(selection::kMusicPath), xa_sectors(150, 5));
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(to_layout(b.build_iso(), SectorFormat::Mode2));
    return {morvek_assets::disc::Disc::open(std::move(source), SectorFormat::Mode2, 0).value(), game.profile(files)};
}

// One disc for the tests of the selection and equipment screens, made once. The raw image is built
// from the finished files, so it comes last.
const ScreensDisc& ScreensDisc::shared() {
    static const ScreensDisc disc = [] {
        ScreensDisc d;
        // Seven sheets told apart by their pixels; sheet 1 the name panel.
        std::vector<Bytes> sheets;
        for (uint16_t i = 0; i < 7; ++i)
            sheets.push_back(
                tim(2, {{.width = uint16_t(i == 1 ? 16 : 8), .height = 4, .fill = uint16_t(0x0101 + 0x0400 * i)}}));
        d.game.add_menu_files({.rules = screens_rules(), .sheets = sheets});
        // The synthetic tables where the second game's math reads them.
        const auto& tables = synthetic_math_tables();
        plant_morvek2_math(d.game);
        Bytes basis;
        for (const auto& row : tables.motion_basis)
            for (const int16_t weight : row) {
                // Each weight goes in as two bytes, the lower one first, the order the executable
                // keeps its numbers in.
                basis.push_back(uint8_t(uint16_t(weight)));
                basis.push_back(uint8_t(uint16_t(weight) >> 8));
            }
        d.game.plant_spline_basis(basis);
        d.game.add_sound_banks({.menu = program_bank(9, 5)});
        add_equipment_files(d.game, true, 28, {kScreensArea});
        d.files = d.game.files();
        d.raw = xa_music_input(d.game, d.files);
        return d;
    }();
    return disc;
}

}  // namespace morvek_test

// ---- Cutscene shadows: a raised floor with a hole and a slope, rigs whose feet part ----

#include "pc/morvek2/native/render/sources.h"

namespace morvek_test {

// The offsets add up along the chain, so in z joint 8 ends half a spread behind, joint 11 half a
// spread in front and joint 12 half behind again and a full spread to the side.
std::vector<morvek_assets::model::Part> cutscene_feet_rig() {
    auto rig = render_rig(15);
    rig[8].offset = {0, 10, int16_t(-kCutsceneFootSpread / 2)};
    rig[11].offset = {0, 10, kCutsceneFootSpread};
    rig[12].offset = {kCutsceneFootSpread, 10, int16_t(-kCutsceneFootSpread)};
    return rig;
}

// The cutscene with a floor that has a low cell and a slope in it, and a chosen actor standing at
// x, so that shadows can be seen falling on each kind of ground.
morvek_pc::morvek2::native::story::Story cutscene_shadow_host(int16_t model, int32_t x) {
    namespace story = morvek_assets::morvek2::story;
    morvek_pc::morvek2::native::story::Story s = cutscene_host();
    auto& r = s.resources;
    const auto checker = r.models.at(kCutsceneBody).vram;
    r.models[kCutsceneShortLegged] = story::resources::Model{"short", cutscene_feet_rig(), checker};
    r.models[kCutsceneLongLegged] = story::resources::Model{"long", cutscene_feet_rig(), checker};
    r.script.actors.at(1).model = model;
    r.script.actors.at(1).origin = {x, 0, kCutsceneShadowZ};

    constexpr int16_t kCell = 200;  // tenths
    constexpr int16_t kFloor = int16_t(kCutsceneFloorY / 10);
    std::vector<std::vector<morvek_assets::terrain::Node>> cells;
    // Fourteen cells of 2,000 units from x -3,000. The one at the edge constant lies at height 0
    // instead of the floor's, and the one after it slopes by 500; the rest are level.
    for (int16_t x0 = -300; x0 < 2500; x0 = int16_t(x0 + kCell)) {
        const bool hole = x0 == kCutsceneHoleEdgeX / 10;
        const bool slope = x0 == int16_t(kCutsceneHoleEdgeX / 10 + kCell);
        cells.push_back({flat_node(x0, kCell, int16_t(x0 + kCell), 2 * kCell, hole ? int16_t(0) : kFloor,
                                   slope ? kSlopeAlongX : kPlainFloor, 0xFFFF, slope ? int16_t(50) : int16_t(0))});
    }
    s.stage.collision = stage_grid({.x = -300, .z = kCell, .columns = cells.size(), .cell_size = kCell, .cells = cells});

    morvek_assets::model::Geometry floor;
    constexpr int16_t kHalf = 1500;
    constexpr int16_t kY = int16_t(kCutsceneFloorY);
    constexpr int16_t kZ = int16_t(kCutsceneShadowZ);
    floor.vertices = {{-kHalf, kY, int16_t(kZ - kHalf)},
                      {kHalf, kY, int16_t(kZ - kHalf)},
                      {-kHalf, kY, int16_t(kZ + kHalf)},
                      {kHalf, kY, int16_t(kZ + kHalf)}};
    auto face = textured_quad(kCheckerPage, {0, 1, 2, 3}, 63, {kDrawnFloorGrey, kDrawnFloorGrey, kDrawnFloorGrey});
    face.double_sided = true;
    floor.faces.push_back(face);
    morvek_assets::model::Part ground;
    ground.geometry.push_back(floor);
    s.stage.scenery = std::vector<morvek_assets::model::Part>{ground};
    s.stage.shading.entries[kDrawnFloorGrey] = kDrawnFloorRamp;

    // The shadow's sprite: semi-transparent dark grey, as the game's.
    morvek_assets::texture::Vram vram = *s.stage.vram;
    // Fills an 8 by 8 block from column 192 of the texture memory, 1,024 words to a row, in a copy
    // that then replaces the stage's.
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) vram.pixels.set(y * 1024 + 192 + x, kCutsceneShadowTexel);
    s.stage.vram = std::move(vram);
    s.sprites.effects.at(28) = {.page = kCutsceneShadowPage, .uv = {0, 0}, .width = 8, .height = 8};

    s.playback = morvek_core::morvek2::story::playback::Playback::create(s.resources, 7);
    // One step puts the actors into their first pose; without it there would be nothing to cast a
    // shadow. The playback just above has to be new, as the script was changed.
    const auto stepped = s.step(true);
    if (!stepped.ok()) std::fprintf(stderr, "cutscene shadow host: %s\n", stepped.error().c_str());
    return s;
}

// Makes a drawable body from a rig for one of the scene's models. The meshes are prepared from the
// parts held in the body, as they are filed under those, and then let go of their textures.
morvek_assets::Result<morvek_pc::morvek2::native::render::custom::Player> cutscene_body(
    const morvek_pc::morvek2::native::story::Story& story, int16_t model,
    std::vector<morvek_assets::model::Part> joints, const morvek_pc::settings::Graphics& graphics,
    morvek_pc::renderer::Renderer& renderer) {
    namespace render = morvek_pc::morvek2::native::render;
    morvek_pc::visuals::appearance::Appearance body;
    body.parts = std::move(joints);
    body.meshes = MORVEK_TRY(render::prepare(*story.stage.vram, render::sources("actors/body", body.parts, render::kActorKind), graphics));
    body.meshes.detach_textures();
    return render::custom::Player::from_appearance(std::move(body), story.resources.models.at(model).parts, renderer);
}

}  // namespace morvek_test

// ---- The second game's math tables ----

namespace morvek_test {

// The quarter wave's last third shares its words with the square root's
// first piece and the fourth table's start, so it is planted after them;
// the square root's second piece, past the wave, then overwrites the fourth
// table's middle with the same values, as in the main game's executable.
void plant_morvek2_math(Morvek2Disc& game) {
    namespace m2math = morvek_assets::morvek2::math;
    namespace exe = morvek_assets::executable;
    // The two editions keep these tables at different places but in the same arrangement, so only
    // the addresses differ and the order of the lines below holds for both.
    const bool europe = game.edition == Edition::Europe;
    const uint32_t root_at = europe ? m2math::kEuropeSquareRoot : m2math::kJapanSquareRoot;
    const exe::MathTables& t = synthetic_math_tables();
    const std::span<const int16_t> root(t.square_root);
    game.game.poke_i16s(morvek_assets::morvek2::edition::addresses(game.edition).second_math_table, t.arctangent);
    game.game.poke_i16s(europe ? m2math::kEuropeFourthTable : m2math::kJapanFourthTable, t.inverse_square_root);
    // The square root is written in two pieces of equal length, the first at its own start, before
    // the wave goes over its beginning.
    game.game.poke_i16s(root_at, root.first(exe::kSquareRootPiece));
    std::vector<int16_t> quarter(m2math::kQuarterWaveEntries);
    // The wave is the sine of the first quarter turn only, taken from the full table.
    for (size_t a = 0; a < quarter.size(); ++a) quarter[a] = t.sin_cos[a][0];
    game.plant_quarter_wave(quarter);
    // The second piece ends where the table ends: it starts that many entries in, at two bytes
    // each. Writing it last puts back what the pieces before it have covered.
    game.game.poke_i16s(uint32_t(root_at + 2 * (exe::kSquareRootEntries - exe::kSquareRootPiece)),
                        root.last(exe::kSquareRootPiece));
}

}  // namespace morvek_test
