#include "tests/support/morvek2_world.h"

#include <memory>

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

}  // namespace morvek_test

namespace morvek_test {

namespace m2 = morvek_core::morvek2;

m2::terrain::Cursor busy_cursor() { return {m2::terrain::Surface{300, 2}, m2::terrain::Surface{299, 7}, 0xA203, 5}; }

m2::terrain::probe::Options busy_probe_options() { return {true, true}; }

m2::physics::Water busy_water() { return {m2::physics::Depth::Wading, -1200, 350}; }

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
    std::get<m2::hud::Sprite>(h.frame[3]).width = 57;
    h.frame.push_back(m2::hud::Breath{1200});
    h.pulse = 30;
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

m2::effects::Effects busy_effects() {
    namespace fx = m2::effects;
    namespace motion = fx::sprites::motion;
    fx::Effects e;
    const std::vector<fx::sprites::Motion> motions = {motion::Plain{}, motion::Dust{{-40, 80}}, motion::Smoke{},
                                                      motion::Disperse{}, motion::Burst{}, motion::Pulse{},
                                                      motion::Gas{}};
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
    b.node = 3;
    const fx::blood::State states[] = {fx::blood::State::Falling, fx::blood::State::Wall, fx::blood::State::Splat,
                                       fx::blood::State::Soak};
    for (size_t i = 0; i < b.drops.size(); ++i)
        b.drops[i] = {{-1, -2, int32_t(i)}, -600, {-3, 4, -5}, states[i], 12, {{10, -20}, {0, -5}}, -2, 7};
    b.lifetime = 90;
    b.gravity = -1;
    e.effects.emplace_back(b);
    e.effects.emplace_back(fx::blood::Pool{4, {{30, 40}, {-6, 0}}, {-700, 80, 900}, -5, 300});
    e.effects.emplace_back(fx::water::Ripple{std::nullopt, {}, {100, -50, -100}, -3, -1, 40});
    e.effects.emplace_back(fx::water::Ripple{8, {{2, 3}, {0, 1}}, {1, 2, 3}, 70000, 5, 6});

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
        paper.particles[0] = {{-1, 2, -3}, 80, {4095, -2048, 1}, {-7, 8, -9}};
        paper.particles[7] = {{1, 1, 1}, -80, {1, 2, 3}, {0, 0, -1}};
        e.effects.emplace_back(paper);
    }
    fx::paper::Leaves leaves{{8, -9, 10}, {}, 5, -1};
    leaves.particles[2] = {{-2, -2, -2}, 0, {100, -100, 0}, {3, -3, 3}};
    e.effects.emplace_back(leaves);

    e.rotations = {0, -4096, 90 * 4096, 7};
    e.alternate = true;
    return e;
}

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
