#include "tests/support/morvek2_world.h"

#include <memory>

#include <algorithm>

#include "tests/support/acm_writer.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"

namespace morvek_test {

namespace registry = morvek_assets::morvek2::registry;
namespace motions = morvek_assets::morvek2::motions;

namespace {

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

registry::Registry morvek2_registry() {
    const std::vector<registry::Registration> own = {
        {kIdle, kIdleClip}, {kWalk, kWalkClip}, {kStill, kStillClip}, {kBlend, kBlendClip}};
    registry::Registry r;
    r.edition = morvek_assets::morvek2::edition::Edition::Japan;
    r.actors = {world_definition(kHumanoid, own), world_definition(kDog, {}), world_definition(kImmortal, own),
                world_definition(kSquare, own), world_definition(kLarge, own)};
    r.motions = {{kIdle, kSharedIdleClip}, {kWalk, kWalkClip}};
    r.casts.resize(registry::kMaps);
    return r;
}

motions::Clips morvek2_clips() {
    motions::Clips clips;
    const auto add = [&](motions::Clip c) { clips.emplace(c.id, std::move(c)); };
    add(humanoid_clip(kIdleClip, 30, 0, still(30, 0, 4096, 0), still(30, 0, 0, 0)));
    motions::Clip walk = humanoid_clip(kWalkClip, 30, 4, {key(0, 0, 4096, 0), key(30, 300, 4096, 600)},
                              {key(0, 0, 0, 0), key(15, 0, 256, 64), key(30, 0, 512, 0)});
    walk.value_8 = 0;
    walk.value_10 = -40;
    add(std::move(walk));
    add(humanoid_clip(kStillClip, 0, 0, {key(0, 10, 4096, 20)}, {key(0, 100, 200, 300)}));
    add(humanoid_clip(kBlendClip, 20, 12, still(20, 120, 4096, 240), still(20, 1200, -600, 36)));
    add(humanoid_clip(kSharedIdleClip, 30, 0, still(30, 0, 4096, 0), still(30, 0, 0, 0)));
    return clips;
}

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

namespace stage_collision = morvek_assets::morvek2::collision;
using morvek_assets::terrain::Node;

stage_collision::Collision stage_grid(const StageGrid& grid) {
    stage_collision::Collision out;
    out.x = grid.x;
    out.z = grid.z;
    out.columns = grid.columns;
    out.rows = grid.rows;
    out.cell_size = grid.cell_size;
    for (const std::vector<Node>& surfaces : grid.cells) {
        stage_collision::Cell& cell = out.cells.emplace_back();
        cell.surfaces = surfaces;
        if (surfaces.empty()) continue;
        // A surface reaches down to y + max(dy, 0) and up to y + min(dy, 0).
        auto bottom = [](const Node& n) { return int32_t(n.y) + std::max<int32_t>(n.dy, 0); };
        auto top = [](const Node& n) { return int32_t(n.y) + std::min<int32_t>(n.dy, 0); };
        int32_t low = top(surfaces[0]), high = bottom(surfaces[0]);
        for (const Node& n : surfaces) {
            low = std::min(low, top(n));
            high = std::max(high, bottom(n));
        }
        cell.low = int16_t(low);
        cell.high = int16_t(high);
        // Band q starts at the first surface reaching the band's top.
        const int32_t range = high - low;
        const int32_t tops[4] = {0, range / 4, range / 2, range * 3 / 4};
        for (size_t q = 0; q < 4; ++q) {
            size_t start = 0;
            while (start < surfaces.size() && bottom(surfaces[start]) < low + tops[q]) ++start;
            cell.bands[q] = start;
        }
    }
    return out;
}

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
    case TerrainStage::ZeroSize: {
        stage_collision::Collision grid = stage_grid({.cells = {{floor}}});
        grid.cell_size = 0;
        return grid;
    }
    case TerrainStage::Imported:
        return stage_collision::Collision::from_dravel(terrain_map({{0, {flat_node(0, 0, 100, 100, 0)}}})).value();
    }
    return {};
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// AI agents

namespace morvek_test {

namespace morvek2_ai = morvek_core::morvek2::ai;
namespace ai_active = morvek2_ai::behavior::active;
namespace ai_fighter = morvek2_ai::combat::tactics::fighter;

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

morvek2_ai::runtime::Agent agent_in(const morvek2_ai::behavior::Active& state) {
    const auto waypoints = ai_waypoints();
    morvek2_ai::runtime::Agent agent = morvek2_ai::runtime::Agent::create(ai_actor(), 3, 4000, waypoints);
    morvek2_ai::behavior::Behavior& b = agent.behavior;
    b.profile.overrides.idle = morvek_core::ai::profiles::Idle::Lookout;
    b.profile.selection = morvek2_ai::profiles::Selection{morvek_core::ai::profiles::Combat::Flanker,
                                                  morvek_core::ai::profiles::Idle::Patrol, 5, 9};
    b.profile.recruitment = morvek_core::ai::Recruitment::Requested;
    b.profile.recruited_by = 2;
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
    agent.sight = {2147483647, -2047, 2048, {-1, -2, -3}};
    agent.surroundings.ahead = {std::nullopt, 0};
    agent.surroundings.behind = {-900, 0x0200};
    agent.surroundings.left = {4500, 0x0F00};
    agent.surroundings.right = {12, 0x8001};
    return agent;
}

std::vector<morvek2_ai::behavior::Active> every_active_state() {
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
