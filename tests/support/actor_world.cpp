#include "tests/support/actor_world.h"

#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"

namespace morvek_test {

namespace effects = morvek_core::effects;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// ---------------------------------------------------------------------------
// World parts

morvek_assets::terrain::AreaMap world_terrain() {
    // One layer (key 102: points down to y 1,020 find it); terrain units are
    // world units / 10.
    return terrain_map({{100,
                         {flat_node(0, 0, 199, 999, 0), flat_node(200, 0, 399, 999, 0, kWaterAttribute),
                          flat_node(400, 0, 599, 999, kRaisedY / 10)}}});
}

EffectWorld::EffectWorld(uint32_t seed)
    : math(synthetic_math()), terrain(world_terrain()), cursor(terrain), random(seed) {
    Matrix part;
    part.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    part.translation = {0, -1000, 3000};
    body = scene.add(0, part);
}

effects::View EffectWorld::view() const { return {camera.view, camera.position}; }

effects::AdvanceContext EffectWorld::context() { return {terrain, cursor, update, player, camera_target}; }

morvek_assets::Status EffectWorld::advance(bool all_kinds) {
    return effects.advance(random, view(), scene, context(), all_kinds);
}

morvek_assets::Status EffectWorld::tick(bool all_kinds) {
    effects.begin_tick();
    ++update;
    return advance(all_kinds);
}

effects::Effects effects_with(const std::vector<std::pair<size_t, effects::Effect>>& placed) {
    effects::Effects table;
    for (const auto& [slot, effect] : placed) table.slots.at(slot) = effect;
    return table;
}

std::vector<effects::Effect> every_kind() {
    effects::blood::Blood blood;
    blood.floor = flat_node(0, 0, 199, 999, 0);
    blood.position = {100, -200, 3000};
    blood.velocity = {-3, -70, 12};
    blood.scale = 9000;
    blood.rotation = 45 * 4096;
    blood.timer = 11;
    blood.shade = 128;
    blood.image = 1;
    blood.state = 0;
    blood.trail = 1;

    effects::explosion::Explosion explosion{{-400, -50, 6000}, {1, -2, 3}, 409600, 12288, 4, 0};
    effects::explosion::Ember ember;
    ember.position = {400, -60, 6100};
    ember.velocity = {5, -40, -5};
    ember.rotation = 8192;
    ember.scale = 5000;
    ember.life = 20;
    ember.phase = 1;

    effects::wire::FlyWire rope;
    rope.from = {0, -1000, 1000};
    rope.to = {0, -3000, 4000};
    rope.control = {-20, -2100, 2480};
    rope.middle = {0, -2000, 2500};
    rope.progress = 2048;
    rope.duration = 3;
    rope.landed = 0;
    rope.sections = 12;
    rope.rotation = {{{4096, 0, 0}, {0, 3547, -2048}, {0, 2048, 3547}}};

    return {
        effects::smoke::Smoke{{10, -20, 3000}, {4, -25, -6}, 8192, 30, 12, 1, 90 * 4096},
        effects::splash::Splash{{kWaterX, 0, 3000}, 200, 80, 4, 2, 1},
        effects::blood::Bleed{{-5, -100, 2500}, {2, -9, 1}, {127, 16, 23}, 9, 0},
        effects::impact::Flash{1, {10, 20, 30}, 300, 5, 1},
        blood,
        effects::impact::Impact{std::nullopt, {0, -500, 2000}, 4096, 0, {128, 128, 128}, {255, 0, 9}, 3, 120, 7, 2,
                                15},
        rope,
        explosion,
        ember,
        effects::fade::Fade{{255, 10, 0}, 7, 100, 105, 0},
        effects::snow::Snow{{300, -4000, 5000}, {1, 30, -1}, 0, -12000, 3000},
        effects::texture::TextureScroll{{16, 0}, {16, -16}, {64, 0, 64, 32}, {512, 256}},
    };
}

std::vector<effects::Graphic> every_graphic() {
    return {effects::Plain{55, 2},       effects::SmokeImage{1},
            effects::FireImage{2},       effects::RingImage{},
            effects::Particle{},         effects::GlowImage{-3},
            effects::BloodImage{3, true, 1, false}, effects::ImpactImage{7},
            effects::GunImpactImage{8},  effects::GunParticle{}};
}

}  // namespace morvek_test
