/*
 * Steps whole passes over the effect table and checks what each one leaves behind: draw records,
 * sounds, emptied or refilled slots, and errors. The tests put effects straight into the slots of
 * an EffectWorld, or let script() spawn them, and then call tick(), or begin_tick() followed by
 * advance(). state_of() and restore() turn a world into bytes and back in one fixed field order,
 * which lets the last test compare two runs and resume one halfway.
 */
#include <gtest/gtest.h>

#include <functional>

#include "assets/codec.h"
#include "core/effects/effects.h"
#include "tests/support/actor_world.h"

namespace morvek_core::effects {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::EffectWorld;

smoke::Smoke puff(int32_t z, uint8_t life = 10) { return smoke::Smoke{{0, 0, z}, {0, -1, 0}, 4096, life, 200, 0, 0}; }

const smoke::Smoke& smoke_in(const Effects& e, size_t slot) { return std::get<smoke::Smoke>(*e.slots[slot]); }

TEST(EffectAdvance, LinkedSlotsOwnTheirRecordsAndSounds) {
    EffectWorld world;
    blood::Blood landing;
    landing.position = EffectWorld::floor_point(3000);
    landing.scale = 8192;
    landing.timer = 5;
    landing.shade = 128;
    // A trail makes blood shed a particle on even updates too, so the update number 2 set below
    // does not prevent it.
    landing.trail = 1;
    // With the table's cursor at 0 the particle goes to slot 1, which the pass has already left
    // behind when it reaches slot 3. It therefore adds no draw record of its own in this update.
    world.effects.slots[3] = landing;
    world.effects.links[3] = 9;
    world.effects.slots[5] = puff(2000);

    // begin_tick() empties the sound list, so it has to run before the actor's sound is pushed.
    // That is why this test calls advance() itself.
    world.effects.begin_tick();
    world.update = 2;
    world.effects.sounds.push_back({{1, 1, 1}, 7});  // an actor's, earlier in the update
    ASSERT_TRUE(world.advance().ok());

    const Effects& e = world.effects;
    ASSERT_EQ(e.sounds.size(), 2u);
    EXPECT_EQ(e.sounds[1], (Sound{EffectWorld::floor_point(3000), 55}));
    // The pair is the sound's index and the slot's link: index 1, because the actor's sound holds
    // index 0, and link 9. The actor's sound gets no owner entry.
    EXPECT_EQ(e.sound_owners, (std::vector<SoundOwner>{{1, 9}}));
    // The blood's records, then the smoke's.
    ASSERT_EQ(e.billboards.size(), 2u);
    ASSERT_EQ(e.drawings.size(), 2u);
    EXPECT_EQ(e.billboards[0].link, std::optional<size_t>(9));
    EXPECT_EQ(e.drawings[0].link, std::optional<size_t>(9));
    EXPECT_EQ(e.billboards[1].link, std::nullopt);
    EXPECT_EQ(e.drawings[1].link, std::nullopt);
    // Its trailing particle (slot 1) inherits the link; the table's own link is cleared.
    ASSERT_TRUE(e.slots[1]);
    EXPECT_TRUE(std::holds_alternative<blood::Bleed>(*e.slots[1]));
    EXPECT_EQ(e.links[1], std::optional<size_t>(9));
    EXPECT_EQ(e.link, std::nullopt);
    EXPECT_EQ(e.current_slot, std::nullopt);
}

TEST(EffectAdvance, GunshotSlotsDrawGunImages) {
    EffectWorld world;
    const GunEffect shot{GunPart::Miss, {0, 0, 4096}};
    const auto at = EffectWorld::floor_point(2000, -100);
    // Slots 2 and 6 hold equal particles and differ only in the gun effect, which alone turns
    // Particle into GunParticle.
    world.effects.slots[2] = blood::Bleed{at, {}, {255, 255, 0}, 5, 0};
    world.effects.gun_effects[2] = shot;
    world.effects.slots[4] = impact::Impact{std::nullopt, at, 4096, 0, {}, {}, 0, 90, 7, 0, 15};
    world.effects.gun_effects[4] = shot;
    world.effects.slots[6] = blood::Bleed{at, {}, {255, 255, 0}, 5, 0};
    world.effects.slots[8] = puff(2000);
    world.effects.gun_effects[8] = shot;
    ASSERT_TRUE(world.tick().ok());

    // In slot order 2, 4, 6, 8. The 7 is the impact's own image number carried over, and the smoke
    // keeps its usual image although its slot has a gun effect.
    const std::vector<Graphic> expected{GunParticle{}, GunImpactImage{7}, Particle{}, SmokeImage{0}};
    const Effects& e = world.effects;
    ASSERT_EQ(e.billboards.size(), expected.size());
    ASSERT_EQ(e.drawings.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(e.billboards[k].graphic, expected[k]) << k;
        EXPECT_EQ(e.drawings[k].graphic, expected[k]) << k;
    }
}

TEST(EffectAdvance, AFailingEffectEndsThePassOnceAndLeavesItsSlotEmpty) {
    struct Case {
        const char* what;
        Effect failing;
        std::function<void(EffectWorld&)> setup;
        std::string message;
    };
    blood::Blood flying;
    flying.position = EffectWorld::floor_point(3000, -3000);
    flying.timer = 20;
    // The last failure comes from the world rather than the effect, so it needs a setup. The
    // nullptr entries become empty functions, which test false in the loop.
    const Case cases[] = {
        {"impact of duration 0", impact::Impact{std::nullopt, {0, 0, 2000}, 1, 1, {}, {}, 0, 0, 0, 0, 0}, nullptr,
         "Zero impact duration"},
        {"splash of duration 0", splash::Splash{{0, 0, 2000}, 10, 10, 0, 0, 1}, nullptr, "Zero splash duration"},
        {"flash on a removed node", impact::Flash{99, {}, 100, 4, 0}, nullptr, "Missing coordinate"},
        {"blood over a broken terrain cursor", flying, [](EffectWorld& w) { w.cursor.row = 50; },
         "Invalid terrain row cursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectWorld world;
        world.effects.slots[1] = puff(2000);
        world.effects.slots[2] = c.failing;
        world.effects.slots[5] = puff(2000);
        if (c.setup) c.setup(world);

        const auto first = world.tick();
        ASSERT_FALSE(first.ok());
        EXPECT_EQ(first.error(), c.message);
        EXPECT_EQ(smoke_in(world.effects, 1).life, 9);  // advanced
        EXPECT_FALSE(world.effects.slots[2]);
        EXPECT_EQ(smoke_in(world.effects, 5).life, 10);  // not reached
        EXPECT_FALSE(world.effects.billboards.empty());  // what was drawn stays
        EXPECT_EQ(world.effects.current_slot, std::nullopt);

        // The second pass succeeds because the failed effect is gone. In the last case the cursor
        // row is still 50, but no blood is left to look up the terrain.
        const auto second = world.tick();
        EXPECT_TRUE(second.ok()) << second.error();
        EXPECT_EQ(smoke_in(world.effects, 1).life, 8);
        EXPECT_EQ(smoke_in(world.effects, 5).life, 9);
    }
}

TEST(EffectAdvance, AmbientStepLeavesScrollsInTheirSlots) {
    EffectWorld world;
    const texture::TextureScroll scroll{{0, 0}, {16, 0}, {0, 0, 64, 64}, {512, 0}};
    world.effects.slots[0] = scroll;
    world.effects.slots[1] = puff(2000);
    // With false the scroll neither changes nor emits a texture move, while the smoke next to it
    // still ages from 10 to 9.
    ASSERT_TRUE(world.tick(false).ok());
    EXPECT_EQ(world.effects.slots[0], (std::optional<Effect>{scroll}));
    EXPECT_TRUE(world.effects.texture_moves.empty());
    EXPECT_EQ(smoke_in(world.effects, 1).life, 9);
}

// ---------------------------------------------------------------------------
// Determinism

// Spawns of every kind these spawners make, keyed to the update count.
void script(EffectWorld& w, uint32_t u) {
    Effects& e = w.effects;
    // Depth runs from 1500 to 5100 in steps of 300, and x shifts by 0 to 400. Both depend on u
    // alone, so two worlds at the same update make the same calls.
    const int32_t z = 1500 + int32_t(u % 13) * 300;
    const auto floor = EffectWorld::floor_point(z, -400, morvek_test::kFloorX + int32_t(u % 5) * 100);
    // ASSERT_TRUE returns from this lambda only: a failed spawn is reported and the rest of the
    // script still runs.
    const auto check = [](const morvek_assets::Status& s) { ASSERT_TRUE(s.ok()) << s.error(); };
    if (u % 10 == 1) check(e.blood(floor, 2, 10, w.random, w.terrain, w.cursor));
    // Such an update also has u % 10 == 1, as 21 does, so blood is spawned twice: over the floor,
    // then over the hole.
    if (u % 40 == 21) check(e.blood(EffectWorld::floor_point(z, -400, morvek_test::kHoleX), 1, 6, w.random, w.terrain, w.cursor));
    if (u % 15 == 2) check(e.gore(w.body, {100, -50, 0}, {0, -60, 80}, int32_t(u), w.random, w.scene));
    if (u % 20 == 3) e.explosion(floor, {0, -4, 0}, w.random);
    if (u % 25 == 4) check(e.embers(floor, {100, 60, 40}, 3, w.random));
    if (u % 7 == 0) check(e.smoke(floor, {0, -30, 0}, 2, 8, w.random));
    if (u % 23 == 6) check(e.smoke_single(floor, {2, -10, 0}, 12, w.random));
    if (u % 9 == 5) e.smoke_burst(floor, 50, 4, 3, w.random);
    if (u % 11 == 6) e.splash({morvek_test::kWaterX, 0, z}, 300, 120, 5);
    // Odd updates such as 7 tie the flash to the body, even ones such as 20 leave it without a
    // node.
    if (u % 13 == 7) e.flash(u % 2 ? std::optional<size_t>(w.body) : std::nullopt, {50, 0, 0}, 200, 6);
    if (u % 17 == 8) e.impact(floor, 2048, 3, w.random);
    if (u % 50 == 9) e.fade({255, 128, 0}, int32_t(u), int32_t(u));
    if (u % 30 == 10) e.scatter_bleeds(floor, 40, {20, 50, 5, {200, 200, 200}}, w.random);
    if (u % 31 == 11) e.bleeds(floor, {0, -15, 0}, {16, 30, 4, {90, 90, 90}}, w.random);
    if (u % 19 == 12) e.bleed(floor, {3, -20, 1}, 12, {255, 0, 0});
    if (u % 60 == 13) e.rumble(0, RumbleAction::Hit, 200, 10, 20);
}

// Everything an update reads and writes, encoded.
std::vector<uint8_t> state_of(const EffectWorld& w) {
    // restore() reads these in the same order; a field added here must be added there at the same
    // place.
    codec::Writer out;
    codec::write(out, w.effects);
    codec::write(out, w.random);
    codec::write(out, w.cursor);
    codec::write(out, w.scene);
    codec::write(out, w.update);
    // `bytes` is a member, so a plain return would copy it.
    return std::move(out.bytes);
}

void restore(EffectWorld& w, const std::vector<uint8_t>& bytes) {
    codec::Reader in(bytes);
    ASSERT_TRUE(codec::read(in, w.effects).ok());
    ASSERT_TRUE(codec::read(in, w.random).ok());
    ASSERT_TRUE(codec::read(in, w.cursor).ok());
    ASSERT_TRUE(codec::read(in, w.scene).ok());
    ASSERT_TRUE(codec::read(in, w.update).ok());
    // Bytes left over would mean that a reader took less than its writer wrote.
    ASSERT_TRUE(in.at_end());
}

void run(EffectWorld& w, uint32_t until) {
    while (w.update < until) {
        // Emptying the lists comes before the script, so whatever a spawner adds to them is still
        // there after advance().
        w.effects.begin_tick();
        ++w.update;
        script(w, w.update);
        const auto status = w.advance();
        ASSERT_TRUE(status.ok()) << "update " << w.update << ": " << status.error();
    }
}

TEST(EffectAdvance, ScriptedRunIsDeterministicAndResumesFromItsSavedState) {
    EffectWorld first, second;
    run(first, 300);
    run(second, 300);
    EXPECT_EQ(state_of(first), state_of(second));
    // Two runs that drew nothing would also be equal; this rules out such an empty match.
    EXPECT_GT(first.random.calls, 1000u);

    // Every kind of these spawners was alive at some point of the run.
    EffectWorld probe;
    // Indexed by the variant's alternative number, 0 to 11.
    std::array<bool, 12> seen{};
    for (uint32_t u = 0; u < 300; u += 1) {
        // Going one update at a time lets effects that live only briefly be seen before they
        // expire.
        run(probe, u + 1);
        for (const auto& slot : probe.effects.active_slots())
            if (slot) seen[slot->index()] = true;
    }
    for (size_t kind : {0, 1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_TRUE(seen[kind]) << kind;

    EffectWorld resumed;
    run(resumed, 150);
    const std::vector<uint8_t> saved = state_of(resumed);
    EffectWorld restored(0);
    restore(restored, saved);
    // Checked before running on, so that a field lost in the bytes shows up here and not as a
    // difference 150 updates later.
    EXPECT_EQ(state_of(restored), saved);
    run(restored, 300);
    EXPECT_EQ(state_of(restored), state_of(first));
}

}  // namespace
}  // namespace morvek_core::effects
