#include "tests/support/morvek2_world.h"

#include <array>
#include <memory>
#include <utility>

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

// --- Actor bodies ---------------------------------------------------------

namespace {

motions::Clip moving_clip(int16_t id, int16_t frames, int16_t speed_x, int16_t speed_z) {
    motions::Clip c = humanoid_clip(id, frames, 0, still(frames, 0, 4096, 0), still(frames, 0, 0, 0));
    c.value_8 = speed_x;
    c.value_10 = speed_z;
    return c;
}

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

morvek_core::morvek2::actor::Resources morvek2_body_resources() {
    morvek_core::morvek2::actor::Resources resources = morvek2_resources();
    const std::vector<registry::Registration> armed = {{kIdle, kIdleClip}, {kWalk, kWalkClip},
                                                       {kRun, kRunClip},   {kSlash, kSlashClip},
                                                       {kBeyondStates, kWalkClip}, {kStunHurt, kBlendClip},
                                                       {kPoisonHurt, kSlashClip},  {kDazeHurt, kSlashClip},
                                                       {kPoisonDeath, kIdleClip}};
    std::vector<registry::Registration> swordsman = armed;
    swordsman.push_back({kBlend, kBlendClip});
    const std::array<std::pair<int16_t, int16_t>, 3> weapons = {
        {{kSwordsman, kOneHandedWeapon}, {kDualWielder, kTwoHandedWeapon}, {kBadJoint, kBadJointWeapon}}};
    for (const auto& [kind, weapon] : weapons) {
        registry::Actor a = world_definition(kind, kind == kSwordsman ? swordsman : armed);
        a.set_weapon(weapon);
        resources.registry.actors.push_back(std::move(a));
    }

    motions::Clips clips = *resources.clips;
    for (motions::Clip c : {moving_clip(kRunClip, 30, 0, 40), moving_clip(kSlashClip, 10, 0, 12),
                            moving_clip(kJabClip, 8, 8, 0)})
        clips.emplace(c.id, std::move(c));
    resources.clips = std::make_shared<const motions::Clips>(std::move(clips));

    auto& parts = resources.weapons.parts;
    for (const uint16_t joint : {11, 5, 10, 4}) parts.push_back(blade(kTwoHandedWeapon, joint, 30));
    parts.push_back(blade(kTwoHandedWeapon, 6, 0));
    parts.push_back(blade(kBadJointWeapon, 20, 25));
    return resources;
}

BodyStage BodyStage::create(const morvek_core::morvek2::actor::Resources& resources) {
    BodyStage stage;
    stage.scene.add(std::nullopt, morvek_core::math::Matrix{});
    const std::array<int16_t, 2> kinds = {kSwordsman, kDualWielder};
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto a = morvek_core::morvek2::actor::Actor::with_definition(kinds[i], kinds[i], humanoid_parts(), resources)
                     .value();
        a.position = {int32_t(i) * 3000, 0, 1000};
        morvek_core::morvek2::rig::Rig rig = morvek_core::morvek2::rig::Rig::bind(a, stage.scene, resources.math);
        for (const size_t slot : {size_t(3), size_t(4)})
            rig.attachments[slot] = stage.scene.add(rig.root, morvek_core::math::Matrix{});
        stage.rigs.push_back(std::move(rig));
        stage.actors.push_back(std::move(a));
    }
    return stage;
}

}  // namespace morvek_test
