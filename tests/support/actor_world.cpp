#include "tests/support/actor_world.h"

#include <array>

namespace morvek_test {

namespace actor = morvek_core::actor;
namespace game = morvek_core::game;
namespace ai = morvek_core::ai;
using morvek_core::math::Matrix;

// ---------------------------------------------------------------------------
// Actor records

namespace {

actor::trail::Trail swung_trail(size_t model, int16_t seed) {
    morvek_assets::weapon::Hitbox hitbox;
    hitbox.trail_from = {seed, int16_t(-seed), 10};
    hitbox.trail_to = {int16_t(seed + 5), -400, 120};
    actor::trail::Trail t = actor::trail::Trail::make(model, hitbox);
    t.count = 3;
    t.depth = 900;
    for (size_t i = 0; i < 3; ++i) {
        const auto k = int16_t(seed + i);
        t.screen[i] = {actor::trail::ScreenPoint{k, int16_t(-k)}, actor::trail::ScreenPoint{int16_t(k + 1), 7}};
        t.world[i] = {morvek_core::math::Vector3<int32_t>{k, -1000, 3000 + k},
                      morvek_core::math::Vector3<int32_t>{k, -1400, 3120}};
    }
    return t;
}

}  // namespace

actor::Actor full_actor(size_t parts) {
    actor::Actor a;
    a.id = 3;
    a.root_model = 9;
    for (size_t i = 0; i < parts; ++i) {
        a.models.push_back(10 + i);
        Matrix m;
        m.translation = {int32_t(i), int32_t(-100 * i), 7};
        a.part_matrices.push_back(m);
    }
    a.render_mask = 0x000F'F00F;
    a.draw_fog = true;
    a.kind = 21;
    a.script_kind = 40;
    a.sound_kind = 2;
    a.mesh_kind = 5;
    a.drawn_mesh_kind = 4;
    a.definition = 6;
    a.position = {1200, -350, -4000};
    a.previous = {1190, -350, -3990};
    a.velocity = {-3, 0, 12};
    a.rotation = {0, 2048, -5};
    a.health = 80;
    a.invulnerable = true;

    game::sheathing::State sheathing;
    sheathing.settings.enabled = true;
    sheathing.settings.speed = 150;
    sheathing.weapon_program = 3;
    sheathing.motions = {31, 32, 33, 34};
    sheathing.attacks = {{0x0700, 35, {std::nullopt, std::nullopt}}, {0x0701, 36, {size_t(8), size_t(11)}}};
    sheathing.loaded_style = game::sheathing::UnarmedStyle::Brennomar;
    sheathing.attack_rest_yaw = -1024;
    sheathing.requested = true;
    a.sheathing = sheathing;

    game::bleeding::State bleeding;
    bleeding.settings.enabled = true;
    bleeding.bandages = 2;
    bleeding.active = true;
    bleeding.remaining = 250;
    bleeding.phase = 12;
    bleeding.random = morvek_core::random::Random(0xC0FFEE);
    bleeding.random.calls = 5;
    a.bleeding = bleeding;

    a.severed = game::dismemberment::Part{4, size_t(12), {3, -40, 8}, {100, 0, -100}, true};
    a.moveset_variant = true;
    a.pose_swap = true;
    a.motion_table = {{0x0703, 50}, {0x0100, 51}, {0x0702, 52}};
    a.max_health = 100;
    a.attribute = 0x0444;
    a.status = morvek_core::actor::state::State::Attack;
    a.scripted = true;
    a.map.level = -350;
    a.map.height = 12;
    a.map.attributes = 0x0004;
    a.map.walls = 3;
    a.map.node = 160;
    a.map.row = 2;
    a.pad = {0x0020, 0x0000, 0x0020, 1, {0x0020, 0x1000, 0, 0}, 0x0020'0005};
    a.motion.action = 0x0701;
    a.motion.clip = 36;
    for (size_t i = 0; i < parts; ++i) {
        a.motion.pose.translations.push_back({0, int32_t(-120 * i), 10});
        a.motion.pose.rotations.push_back({int16_t(i), int16_t(-3 * i), 0});
        a.motion.pose.parents.push_back(i == 0 ? std::nullopt : std::optional<size_t>(i - 1));
    }
    a.motion.pose.root_height = -120;
    a.hit_actor = 1;
    a.home = {1000, -3800};
    a.target_model = 2;
    a.think = {ai::programs::Idle::Watch, ai::programs::Notice::Turn, ai::programs::Combat::Chase,
               ai::programs::Search::Pursue};
    a.behavior_overrides.idle = ai::profiles::Idle::Patrol;
    a.brain = {{-500, 2500}, 2, 1, 9, 30};
    a.attack_clock = -4;
    a.evasion_clock = 60;
    a.recruitment = ai::Recruitment::Requested;
    a.heard_alert = true;
    a.encounters = {3, false};
    a.active_item = 11;
    for (size_t k = 0; k < a.inventory.size(); ++k) a.inventory[k] = uint8_t(k * 3);
    a.aiming = true;
    a.attack = 14;
    const std::array<std::array<int32_t, 4>, 3> waypoints = {{{0, 0, 2000, 0}, {3000, 0, 2000, 0}, {3000, 0, 0, 0}}};
    a.patrol = actor::patrol::Patrol::make(waypoints, a.position);
    a.patrol->next = 1;
    a.patrol->steer_delay = -29;

    actor::weapon::Weapon sword{7, 40, Matrix::identity(), actor::weapon::kAttachedGrip};
    actor::weapon::Weapon sheath{8, 41, Matrix::identity(), 0};
    sheath.offset.translation = {0, -120, 35};
    a.weapons[0] = sword;
    a.weapons[2] = sheath;
    a.draw_style = morvek_assets::weapon::Draw::Single;
    a.imported_moveset = true;
    a.hitboxes = {size_t(5), size_t(6)};
    a.trails = {swung_trail(40, 100), swung_trail(41, -200)};
    return a;
}

}  // namespace morvek_test
