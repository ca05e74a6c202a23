// The main game's blood update as scripts of updates over the posed kit
// game: following, resynchronising, retained spots, stains, the per-actor
// maps, the cinematic purge and the refused broken states.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/game/game.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/blood_pages.h"
#include "tests/support/mission_kit.h"

namespace blood_tick_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace fx = morvek_core::effects;
namespace part = morvek_pc::visuals::interpolation::part;
using morvek_core::game::Game;
using morvek_pc::settings::blood::Style;

// Keeps one game and one blood layer alive across calls, so a test reads as a sequence of updates.
// The floor is declared before the surfaces because members are built in declaration order and the
// surfaces are made from its vertices.
struct Script {
    Game game = morvek_test::posed_game();
    morvek_pc::visuals::models::Models models;
    morvek_test::ReceiverFloor floor;
    morvek_pc::visuals::surfaces::Surfaces surfaces = morvek_pc::visuals::surfaces::Surfaces::make(floor.vertices);
    morvek_pc::settings::blood::Blood settings;
    blood::Blood blood;

    Script() {
        // Gives the live actors distinct roots (slot 2 becomes 7002), since the blood layer's
        // per-actor maps are keyed by root.
        for (const size_t slot : game.roster.live) game.roster.slots.at(slot)->root_model = 7000 + slot;
        // Empties the effect table, so a sample or stain seen later comes from an effect the test
        // placed itself.
        for (auto& slot : game.effects.slots) slot.reset();
    }

    // A blood effect in `slot`, in `phase`, at (x, y, z).
    void effect(size_t slot, uint8_t phase, std::array<int32_t, 3> at, int16_t timer = 10) {
        // Replaces whatever the slot held. Scripts that carry an effect on pass the same slot with
        // a lower timer, as in 10, 9, 8.
        fx::blood::Blood b;
        b.position = {at[0], at[1], at[2]};
        b.state = phase;
        b.timer = timer;
        b.scale = 4096;
        game.effects.slots.at(slot) = fx::Effect{b};
    }
    void clear(size_t slot) { game.effects.slots.at(slot).reset(); }

    // Runs one update under an absolute number, so a script can repeat a number or skip one; both
    // cases matter to the layer.
    morvek_assets::Status at(uint64_t update) {
        game.tick = update;
        return blood.tick(game, models, surfaces, settings, nullptr);
    }
};

// The numbers run 10, 11, 11, 13: a first update, its successor, a repeat, then a jump over 12.
TEST(BloodTick, TheSameUpdateTwiceChangesNothingAndAJumpStartsAfresh) {
    Script s;
    s.settings.ground = Style::Modern;
    s.effect(3, 2, {0, 0, 0});
    ASSERT_TRUE(s.at(10).ok());
    // Afresh: the effects seen are marked and leave nothing.
    EXPECT_EQ(s.blood.last_tick, 10u);
    // Samples are indexed by effect slot, so the effect placed in slot 3 is found at index 3.
    ASSERT_EQ(s.blood.samples.size(), 200u);
    ASSERT_TRUE(s.blood.samples[3].has_value());
    EXPECT_TRUE(s.blood.samples[3]->marked);
    EXPECT_EQ(s.blood.seed, 0u);

    ASSERT_TRUE(s.at(11).ok());
    // Planted by hand so the repeated update has something to lose: running 11 again must leave
    // the whole state equal, pending sounds included.
    s.blood.sound_requests = {{{1, 2, 3}, 55}};
    const blood::Blood before = s.blood;
    ASSERT_TRUE(s.at(11).ok());
    EXPECT_EQ(s.blood, before);
    EXPECT_EQ(s.blood.sounds(11), before.sound_requests);

    // The mark and the pool give the jump something to discard. Going from 11 to 13 counts as a
    // fresh start, which drops marks, pools and sounds and marks the current effects again.
    s.blood.marks.insert(morvek_test::MarkBuilder().patch(3, 1.0f).build(), 100);
    s.blood.pools[1] = {};
    ASSERT_TRUE(s.at(13).ok());
    EXPECT_EQ(s.blood.marks.count, 0u);
    EXPECT_TRUE(s.blood.pools.empty());
    EXPECT_TRUE(s.blood.samples[3]->marked);
    EXPECT_TRUE(s.blood.sounds(13).empty());
}

TEST(BloodTick, RetainedSpotsAreKeptOnceAndAJumpIsANewEffect) {
    Script s;
    s.settings.ground = Style::Original;
    s.settings.retain_original = true;
    s.settings.conform_retained = false;  // kept as billboards
    // An update before any effect exists. Effects present in the first update are marked and leave
    // nothing, so the spots below must arrive later.
    ASSERT_TRUE(s.at(10).ok());
    // Seen first in phase 3: kept in that update, once.
    s.effect(4, 3, {10, 0, 10});
    ASSERT_TRUE(s.at(11).ok());
    EXPECT_EQ(s.blood.billboards.size(), 1u);
    // The same spot carries on in phase 3 and then vanishes; neither step may keep it a second
    // time.
    s.effect(4, 3, {10, 0, 10}, 9);
    ASSERT_TRUE(s.at(12).ok());
    s.clear(4);
    ASSERT_TRUE(s.at(13).ok());
    EXPECT_EQ(s.blood.billboards.size(), 1u);

    // A resting spot that jumps 1,000 units is another effect: the first is kept.
    s.effect(5, 0, {0, 0, 0});
    // Phase 0, then phase 1 at the same place: the spot is followed but not yet kept, so the count
    // is still 1 until the jump.
    ASSERT_TRUE(s.at(14).ok());
    s.effect(5, 1, {0, 0, 0});
    ASSERT_TRUE(s.at(15).ok());
    s.effect(5, 1, {1000, 0, 0}, 9);
    ASSERT_TRUE(s.at(16).ok());
    EXPECT_EQ(s.blood.billboards.size(), 2u);
    // The kept billboard lies where the old spot rested, not at the new position 1,000 units away.
    EXPECT_EQ(s.blood.billboards.back().position, (morvek_core::math::Vector3<int32_t>{0, 0, 0}));
    // Moving less than that, it continues.
    s.effect(5, 1, {1999, 0, 0}, 8);
    ASSERT_TRUE(s.at(17).ok());
    // From x 1000 to x 1999 is 999 units, one short of a jump, so no further billboard is added.
    EXPECT_EQ(s.blood.billboards.size(), 2u);
}

TEST(BloodTick, AtMostTwelveStainsAreMadeInOneUpdate) {
    Script s;
    s.settings.ground = Style::Modern;
    ASSERT_TRUE(s.at(10).ok());
    // Twenty effects in a row, x from -80 to 72 in steps of 8, at y -100. Y points down, so they
    // hang above the floor and make no stain yet.
    for (size_t i = 0; i < 20; ++i) s.effect(i, 0, {int32_t(i * 8) - 80, -100, 0});
    ASSERT_TRUE(s.at(11).ok());
    EXPECT_EQ(s.blood.marks.count, 0u);
    // Landing (phase 0 to 1): cast straight down through the floor at y 0.
    for (size_t i = 0; i < 20; ++i) s.effect(i, 1, {int32_t(i * 8) - 80, -5, 0});
    ASSERT_TRUE(s.at(12).ok());
    EXPECT_EQ(s.blood.marks.count, 12u);
    size_t marked = 0;
    // Adds 1 for a sample that exists and is marked; an empty sample adds 0.
    for (const auto& sample : s.blood.samples) marked += sample && sample->marked;
    EXPECT_EQ(marked, 12u);
    // Sliding through the floor, the other eight stain in the next update;
    // the marked keep their mark and make no more.
    for (size_t i = 0; i < 20; ++i) s.effect(i, 1, {int32_t(i * 8) - 80, 5, 0}, 9);
    ASSERT_TRUE(s.at(13).ok());
    // 12 stains from the last update and 8 from this one. A total of 24 would mean that marked
    // effects had stained again.
    EXPECT_EQ(s.blood.marks.count, 20u);
}

TEST(BloodTick, ACinematicStopsTheGushesAndTakesTheirDrops) {
    Script s;
    s.settings.death = Style::Modern;
    s.settings.death_gush = 100;
    ASSERT_TRUE(s.at(10).ok());
    const uint64_t root = s.game.roster.slots.at(s.game.roster.live.at(1))->root_model;
    // A gush already flowing, planted directly so no death or contact has to be staged. It must
    // end as a Stopped entry, not disappear from the map.
    s.blood.gushes[root] = blood::gush::Flowing{part::Actor{1, 2, 3, false}, {0, 0, 0}, 0};
    // Both drops start a million units above the floor, so one update cannot land them. The gush
    // drop can then go by its origin alone, while the wound drop stays.
    s.blood.drops.push_back({blood::DropOrigin::Gush, {0, -1e6f, 0}, {0, -1e6f, 0}, {}, 90});
    s.blood.drops.push_back({blood::DropOrigin::Wound, {0, -1e6f, 0}, {0, -1e6f, 0}, {}, 90});
    s.game.cinematic.active = true;
    ASSERT_TRUE(s.at(11).ok());
    ASSERT_EQ(s.blood.gushes.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<blood::gush::Stopped>(s.blood.gushes.at(root)));
    ASSERT_EQ(s.blood.drops.size(), 1u);
    EXPECT_EQ(s.blood.drops[0].origin, blood::DropOrigin::Wound);
}

TEST(BloodTick, TheActorMapsFollowTheRosterAndDepartedActorsLoseTheirMarks) {
    Script s;
    s.settings.model_stains = true;
    ASSERT_TRUE(s.at(10).ok());
    const size_t second = s.game.roster.live.at(1);
    // The reference stays valid to the end, because the later removal touches the live list and
    // not the slot that holds the actor.
    auto& actor = *s.game.roster.slots.at(second);
    actor.health = 0;
    // One entry belongs to a listed dead actor, the other to root 99, which no actor has. The
    // update keeps the first and drops the second.
    s.blood.pooled[actor.root_model] = false;
    s.blood.pooled[99] = false;
    s.blood.pending = {actor.root_model, 98};
    // The mark is tied to the actor's first body model, so it must last as long as the actor is
    // listed.
    s.blood.marks.insert(morvek_test::MarkBuilder(blood::storage::kind::Model{})
                             .patch(3, 1.0f, part::Actor{actor.id, actor.models.at(0), 0, false})
                             .build(),
                         100);
    ASSERT_TRUE(s.at(11).ok());
    EXPECT_EQ(s.blood.pooled, (std::map<uint64_t, bool>{{actor.root_model, false}}));
    EXPECT_EQ(s.blood.marks.attached.size(), 1u);
    // Revived, it may pool again; gone, its marks go.
    actor.health = 40;
    ASSERT_TRUE(s.at(12).ok());
    EXPECT_TRUE(s.blood.pooled.empty());
    // Takes the actor off the live list but leaves its slot filled: being listed is what keeps its
    // marks.
    s.game.roster.live.erase(s.game.roster.live.begin() + 1);
    ASSERT_TRUE(s.at(13).ok());
    EXPECT_TRUE(s.blood.marks.attached.empty());
    EXPECT_EQ(s.blood.marks.count, 0u);
}

TEST(BloodTick, BrokenTablesAreMessages) {
    {
        Script s;
        s.settings.ground = Style::Modern;
        // The live list still names this slot, so the update must return an error with the slot
        // number instead of reading an empty actor.
        s.game.roster.slots.at(s.game.roster.live.at(1)).reset();
        const auto status = s.at(10);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), "Missing listed actor " + std::to_string(s.game.roster.live.at(1)));
    }
    {
        Script s;
        s.settings.ground = Style::Modern;
        // 150 slots are fewer than the 200 blood samples the layer follows, so the update refuses
        // the table.
        s.game.effects.slots.resize(150);
        const auto status = s.at(10);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), "Missing blood effect slots");
    }
    // Nothing asked of the layer: nothing read.
    Script off;
    // With amount 0 the layer returns before it looks at the effects: the short table refused
    // above passes here, and no last update is recorded.
    off.settings.amount = 0;
    off.game.effects.slots.resize(150);
    EXPECT_TRUE(off.at(10).ok());
    EXPECT_FALSE(off.blood.last_tick.has_value());
}

}  // namespace
}  // namespace blood_tick_test
