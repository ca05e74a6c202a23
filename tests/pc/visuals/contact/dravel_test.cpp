// The main game's effect table answered by the contact layer: splashes,
// clash sparks, metal strikes and arriving hooks once each; the actors'
// list for the footstep tracker; and a whole mission's run, repeatable and
// leaving the game as it was.
#include "pc/visuals/contact/dravel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "assets/codec.h"
#include "core/effects/effects.h"
#include "core/game/game.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/weather/weather.h"
#include "tests/support/mission_kit.h"
#include "tests/support/vertex_builder.h"

namespace contact_dravel_test {

namespace fx = morvek_core::effects;
using morvek_core::game::Game;
using morvek_core::math::Vector3;
using morvek_pc::settings::Graphics;
using morvek_pc::visuals::surfaces::Surfaces;
using morvek_pc::visuals::weather::WeatherSample;
using Sample = WeatherSample;
using namespace morvek_pc::visuals::contact;

// The layer answers a bleed of this colour with a flash. The clash test puts {0, 127, 255} in a
// second slot, and that one gets neither a flash nor an entry in clash_slots.
constexpr fx::Colour kClash = {0xFF, 0x7F, 0x00};

// Leaves stay off here despite the name, so no falling leaves are mixed into the particle counts
// of these tests. Mission::play switches them on for itself.
Graphics all_on() {
    Graphics g;
    g.effects.sparks = true;
    g.effects.spark_density = 100;
    g.effects.splashes = true;
    g.effects.scatter = true;
    g.effects.leaves = false;
    return g;
}

// A game's effect table and the layer beside it, one update at a time.
struct TableRun {
    Game game;
    Contact contact;
    Graphics graphics = all_on();
    Surfaces surfaces;
    Point eye{0, 0, 0};

    // The game's tick moves on by exactly one before the layer runs. The layer compares it with
    // its own last_tick: an unchanged tick is skipped and a jump of two clears the state, so the
    // test of those cases calls contact.tick directly.
    void update() {
        ++game.tick;
        contact.tick(game, surfaces, graphics, Sample{}, eye);
    }
    std::optional<fx::Effect>& slot(size_t i) { return game.effects.slots[i]; }
    void splash(size_t i, Vector3<int32_t> at, int16_t width = 8192) {
        slot(i) = fx::splash::Splash{at, width, width, 6, 0, 0};
    }
    void clash(size_t i, Vector3<int32_t> at, uint8_t life, fx::Colour colour = kClash) {
        slot(i) = fx::blood::Bleed{at, {0, 0, 0}, colour, life, 0};
    }
    void strike(size_t i, Vector3<int32_t> at, uint8_t counter, uint8_t image = 1, uint8_t duration = 9) {
        fx::impact::Impact impact;
        impact.offset = at;
        impact.image = image;
        impact.counter = counter;
        impact.duration = duration;
        slot(i) = impact;
    }
    void hook(size_t i, Vector3<int32_t> from, Vector3<int32_t> to, uint8_t landed) {
        fx::wire::FlyWire rope;
        rope.from = from;
        rope.to = to;
        rope.landed = landed;
        rope.duration = 10;
        slot(i) = rope;
    }
    size_t sparks() const {
        return size_t(std::count_if(contact.particles.begin(), contact.particles.end(),
                                    [](const Particle& p) { return p.kind == ParticleKind::Spark; }));
    }
};

TEST(ContactTriggers, ARepeatedUpdateDoesNothingAndAGapClearsAllButTheCanopies) {
    TableRun run;
    run.contact.canopies = {{{0, -100, 0}, {10, 0, 10}, {1, 1, 1}, true}};
    run.splash(4, {100, 0, 200});
    run.clash(5, {0, 0, 5000}, 20);
    run.update();
    ASSERT_EQ(run.contact.ripples.size(), 1u);
    const Contact once = run.contact;
    run.contact.tick(run.game, run.surfaces, run.graphics, Sample{}, run.eye);
    EXPECT_EQ(run.contact, once);

    // The table is emptied first. After the gap the layer has forgotten its slots, so a splash
    // still in slot 4 would count as new and leave a ripple in a state that should be bare.
    run.game.effects.slots.assign(fx::Effects::kEntries, std::nullopt);
    run.game.tick += 2;
    run.contact.tick(run.game, run.surfaces, run.graphics, Sample{}, run.eye);
    Contact fresh;
    fresh.last_tick = run.game.tick;
    fresh.canopies = once.canopies;
    EXPECT_EQ(run.contact, fresh);
}

TEST(ContactTriggers, ASplashAnswersOnceWhereItStaysAndAgainWhereItMoves) {
    TableRun run;
    run.splash(7, {100, 0, 200}, 16384);
    run.update();
    ASSERT_EQ(run.contact.ripples.size(), 1u);
    EXPECT_EQ(run.contact.ripples[0].strength, 2.0f) << "16,384 / 8,192";
    EXPECT_EQ(run.contact.ripples[0].position, (Point{100, 0, 200}));
    EXPECT_EQ(run.contact.particles.size(), 12u);
    EXPECT_EQ(run.contact.splash_slots, (std::map<size_t, Point>{{7, {100, 0, 200}}}));
    run.update();
    EXPECT_EQ(run.contact.ripples.size(), 1u) << "the same splash";
    run.splash(7, {101, 0, 200}, 16384);
    run.update();
    EXPECT_EQ(run.contact.ripples.size(), 2u) << "moved, it splashes again";

    // The scale is clamped; a far splash makes nothing but is remembered.
    struct Case {
        int16_t width;
        Vector3<int32_t> at;
        std::optional<float> strength;
    };
    // 1000 / 8192 is about 0.12 and is raised to 0.5; 32767 / 8192 is just under 4 and is lowered
    // to 3. The last two rows hold the distance limit: 34999 still answers, 35000 does not.
    for (const Case k : {Case{1000, {0, 0, 0}, 0.5f}, Case{32767, {0, 0, 0}, 3.0f},
                         Case{8192, {0, 0, 35000}, std::nullopt}, Case{8192, {0, 0, 34999}, 1.0f}}) {
        SCOPED_TRACE(k.width);
        TableRun r;
        r.splash(0, k.at, k.width);
        r.update();
        ASSERT_EQ(r.contact.ripples.size(), k.strength ? 1u : 0u);
        if (k.strength) { EXPECT_EQ(r.contact.ripples[0].strength, *k.strength); }
        EXPECT_EQ(r.contact.splash_slots.size(), 1u);
    }
}

TEST(ContactTriggers, SplashesOffRemembersNothingSoTurningThemOnSplashesOnce) {
    TableRun run;
    run.graphics.effects.splashes = false;
    run.graphics.effects.scatter = false;
    run.splash(3, {0, 0, 100});
    run.update();
    EXPECT_TRUE(run.contact.splash_slots.empty());
    EXPECT_TRUE(run.contact.particles.empty());
    // Slot 3 was not stored while the switches were off, so the splash waiting there is new to
    // this update. The next update finds it stored and adds nothing.
    run.graphics.effects.splashes = true;
    run.update();
    run.update();
    EXPECT_EQ(run.contact.ripples.size(), 1u);
}

// The remembered life counter tells old from new. Slot 9 goes 20, 19, 19: the first 19 is lower
// than 20, so it is the same spark; the second is not lower than 19, so it flashes again.
TEST(ContactTriggers, AClashSparkFlashesInItsFirstUpdateAndANewOneInTheSlotAgain) {
    TableRun run;
    run.clash(9, {0, 0, 1000}, 20);
    run.clash(10, {0, 0, 9000}, 20, {0, 127, 255});  // another colour: ignored
    run.update();
    ASSERT_EQ(run.contact.flashes.size(), 1u);
    EXPECT_EQ(run.contact.flashes[0].position, (Point{0, 0, 1000}));
    EXPECT_EQ(run.contact.clash_slots, (std::map<size_t, uint8_t>{{9, 20}}));
    run.clash(9, {0, 0, 1000}, 19);
    run.update();
    EXPECT_EQ(run.contact.flashes.size(), 1u) << "the same spark, one update older";
    run.clash(9, {0, 0, 1000}, 19);
    run.update();
    EXPECT_EQ(run.contact.flashes.size(), 2u) << "a counter not lower is a new spark";
    EXPECT_EQ(run.contact.particles.size(), 0u) << "clash sparks flash only";

    // Spacing and the cap; at density 0 the slot is still remembered.
    struct Case {
        const char* name;
        size_t sparks;
        int32_t apart;
        uint16_t density;
        size_t flashes;
    };
    // The second of two sparks 500 apart is dropped and at 700 it is kept, so the spacing limit
    // lies between. Nine well-spaced sparks give eight flashes, the cap for one update. Each row
    // still expects every slot in clash_slots, dropped sparks included.
    for (const Case k : {Case{"500 apart", 2, 500, 100, 1}, Case{"700 apart", 2, 700, 100, 2},
                         Case{"nine", 9, 1000, 100, 8}, Case{"density 0", 2, 1000, 0, 0}}) {
        SCOPED_TRACE(k.name);
        TableRun r;
        r.graphics.effects.spark_density = k.density;
        for (size_t i = 0; i < k.sparks; ++i) r.clash(i, {int32_t(i) * k.apart, 0, 100}, 20);
        r.update();
        EXPECT_EQ(r.contact.flashes.size(), k.flashes);
        EXPECT_EQ(r.contact.clash_slots.size(), k.sparks);
    }
}

TEST(ContactTriggers, AMetalStrikeFlashesOnlyWhenItsCounterReadsOne) {
    struct Case {
        uint8_t counter, image, duration;
        size_t flashes;
    };
    // Only {1, 1, 9} flashes, and each other row changes one field of it: the counter to 0 or 2,
    // the image to 2, or the duration to 15.
    for (const Case k : {Case{0, 1, 9, 0}, Case{1, 1, 9, 1}, Case{2, 1, 9, 0}, Case{1, 2, 9, 0}, Case{1, 1, 15, 0}}) {
        SCOPED_TRACE(testing::Message() << int(k.counter) << " " << int(k.image) << " " << int(k.duration));
        TableRun run;
        run.strike(20, {300, -200, 100}, k.counter, k.image, k.duration);
        run.update();
        EXPECT_EQ(run.contact.flashes.size(), k.flashes);
    }
    TableRun far;
    far.strike(0, {0, 0, 40000}, 1);
    far.update();
    EXPECT_TRUE(far.contact.flashes.empty());
}

TEST(ContactTriggers, AHookBurstsOnceWhenItArrivesAtAnyDistance) {
    TableRun run;
    run.eye = {0, 0, -60000};
    run.hook(12, {0, 0, 0}, {0, 0, 3000}, 0);
    run.update();
    EXPECT_TRUE(run.contact.particles.empty());
    EXPECT_EQ(run.contact.grapple_slots, (std::map<size_t, uint8_t>{{12, 0}}));
    run.hook(12, {0, 0, 0}, {0, 0, 3000}, 1);
    run.update();
    EXPECT_EQ(run.sparks(), 24u);
    EXPECT_EQ(run.contact.flashes.size(), 1u);
    for (const Particle& p : run.contact.particles) {
        EXPECT_EQ(p.origin, (Point{0, 0, 3000})) << "no surface: at the rope's end";
        EXPECT_EQ(p.colour, (Point{1.0f, 0.64f, 0.2f}));
    }
    // Slot 12 is now remembered as landed, so this update starts nothing. The spark count may only
    // fall as sparks age.
    run.update();
    EXPECT_EQ(run.contact.flashes.size(), 1u);
    EXPECT_LE(run.sparks(), 24u) << "still landed: no second burst";

    TableRun none;
    none.graphics.effects.spark_density = 0;
    none.hook(3, {0, 0, 0}, {0, 0, 3000}, 1);
    none.update();
    EXPECT_TRUE(none.contact.particles.empty());
    EXPECT_TRUE(none.contact.flashes.empty());
    EXPECT_EQ(none.contact.grapple_slots, (std::map<size_t, uint8_t>{{3, 1}}));
}

TEST(ContactTriggers, AHookThatMeetsAWallSparksOffItAlongItsNormal) {
    TableRun run;
    morvek_test::VertexBuilder b;
    // The builder's flags apply to what is added after them: this quad at 2000 is a plain wall and
    // the next one, at 1000, is foliage. The rope crosses the foliage first, so a hit that did not
    // skip it would start at 960.
    b.quad({-500, -500, 2000}, {500, -500, 2000}, {500, 500, 2000}, {-500, 500, 2000});
    b.flags(morvek_pc::render_mesh::FOLIAGE);
    b.quad({-500, -500, 1000}, {500, -500, 1000}, {500, 500, 1000}, {-500, 500, 1000});
    run.surfaces = Surfaces::make(b.build());
    run.hook(0, {0, 0, 0}, {0, 0, 3000}, 1);
    run.update();
    ASSERT_FALSE(run.contact.particles.empty());
    EXPECT_EQ(run.contact.particles[0].origin, (Point{0, 0, 1960})) << "the leaves skipped, 40 off the wall";
    for (const Particle& p : run.contact.particles) EXPECT_LT(p.velocity[2], 0.0f) << "thrown back off the wall";
}

TEST(ContactTriggers, TheActorsListKeysIndicesInTheGamesOrder) {
    Game game;
    game.roster.slots.resize(4);
    const auto actor = [](int32_t x, int16_t health, int32_t height) {
        morvek_core::actor::Actor a;
        a.position = {x, -10, 20};
        a.health = health;
        a.map.height = height;
        return a;
    };
    game.roster.slots[0] = actor(0, 10, 0);
    game.roster.slots[1] = actor(1, 0, 160);
    game.roster.slots[3] = actor(3, 5, -161);
    // The live order 3, 0, 1 decides the order of the list, while each entry keeps its slot index
    // as key. Slot 2 is given no actor and is not live.
    game.roster.live = {3, 0, 1};
    // In the expected entries the first flag follows the height by size, not sign: -161 sets it,
    // 160 and 0 do not. The second is health above zero, so 10 and 5 set it and 0 clears it.
    const std::vector<steps::Actor> list = steps::dravel::actors(game);
    const std::vector<steps::Actor> expected = {
        {3, {3, -10, 20}, true, true}, {0, {0, -10, 20}, false, true}, {1, {1, -10, 20}, false, false}};
    EXPECT_EQ(list, expected);
}

// ---------------------------------------------------------------------------
// A whole mission

struct Mission {
    Game game = morvek_test::MissionKit::shared(true);
    Contact contact;
    // Built from the game above, so it must stay declared after it: members are initialised in the
    // order they are declared.
    Surfaces surfaces = Surfaces::stage(game, game.math, nullptr);
    size_t made = 0;  // particles, ripples and flashes seen new

    // The first argument is the index into the scripted input, so a run that goes on must pass the
    // updates already played, as b does with 300 after its first 300. Without the layer the game
    // steps the same and contact stays untouched.
    void play(size_t from, size_t updates, bool layer) {
        Sample sample;
        sample.snow = 0.5f;
        Graphics g = all_on();
        g.effects.leaves = true;
        g.effects.leaf_density = 200;
        for (size_t i = from; i < from + updates; ++i) {
            ASSERT_TRUE(game.step(morvek_test::scripted_pad(i)).ok()) << "update " << i;
            if (!layer) continue;
            const Point eye = point(game.camera.position);
            const size_t before = contact.particles.size() + contact.ripples.size() + contact.flashes.size();
            contact.tick(game, surfaces, g, sample, eye);
            const size_t after = contact.particles.size() + contact.ripples.size() + contact.flashes.size();
            // Net growth per update: what expires in the same update hides as much that is new.
            // The total is a lower bound, good only for asking whether anything was made.
            if (after > before) made += after - before;
        }
    }
};

TEST(ContactTriggers, AMissionRunIsRepeatableRestorableAndLeavesTheGameAlone) {
    using morvek_assets::codec::encode;
    Mission a, b, plain;
    a.play(0, 600, true);
    b.play(0, 300, true);
    plain.play(0, 600, false);
    EXPECT_GT(a.made, 0u) << "the walk kicks up snow";
    EXPECT_FALSE(a.contact.steps.actors.empty());
    EXPECT_EQ(encode(a.game), encode(plain.game)) << "the layer never touches the game";
    // A layer that drew from the game's own random numbers would raise this count and change the
    // mission.
    EXPECT_EQ(a.game.random.calls, plain.game.random.calls);

    // Only the contact state goes through the codec; b's game carries on in memory. Since the
    // result must match the unbroken run byte for byte, whatever the layer's next update depends
    // on has to be stored.
    auto restored = morvek_assets::codec::decode<Contact>(encode(b.contact));
    ASSERT_TRUE(restored.ok()) << restored.error();
    b.contact = std::move(*restored);
    b.play(300, 300, true);
    EXPECT_EQ(encode(b.contact), encode(a.contact)) << "a restore continues the unbroken run";

    Mission again;
    again.play(0, 600, true);
    EXPECT_EQ(encode(again.contact), encode(a.contact));
}

}  // namespace contact_dravel_test
