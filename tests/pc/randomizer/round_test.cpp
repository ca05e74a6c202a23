/*
 * Checks generated rounds against the mission kit by working out each expected draw a second time.
 * The tests open the same labelled random stream as the round, keyed by round number, label and
 * slot or index, and compare its result with what the run left in the game. A `Run` pairs a rules
 * document with a round number: `reroll_pickups` and `enemies` change the object they are given,
 * while `load` returns a new game together with its plan. Tests of in-place changes therefore copy
 * the state first. The later tests load whole rounds, and some step two loads side by side and
 * compare their encodings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/randomizer/generate.h"
#include "tests/support/mission_kit.h"
#include "tests/support/randomizer_catalog.h"

namespace morvek_pc::randomizer::generate {
namespace {

namespace codec = morvek_assets::codec;
using config::Document;
using morvek_core::game::Game;
using morvek_test::MissionKit;

// Bodies of the kit's kinds; nothing imports them in these rounds.
visuals::appearance::library::Library kit_library() {
    return morvek_test::randomizer_library({{"disc:0", 0},
                                            {"disc:1", 1},
                                            {"disc:16", morvek_test::kGuardKind},
                                            {"disc:129", morvek_test::kBossKind}});
}

// A round of the kit's mission that rolls everything but the bodies.
Document kit_document() {
    // The seed is fixed, so any stream opened from this document gives the same values on each
    // run. Tests change single rules on their own copy.
    Document d;
    d.seed = "kit round";
    d.rules.mission = MissionKit::kMission;
    // Layouts count from 1 in the document but from 0 in the game: this 1 ends up as
    // `assets.layout` 0 in LoadSetsThePlanOnTheGame.
    d.rules.layout = 1;
    // An empty difficulty leaves the choice to the round, so tests read the value from the plan
    // instead of from here.
    d.rules.difficulty.reset();
    d.rules.health = config::Range{75, 150};
    d.rules.enemies = config::Enemies::Original;
    d.rules.random_facing = true;
    d.rules.enemy_health = config::Range{50, 300};
    d.rules.sight = config::Range{50, 300};
    d.rules.keep_active = true;
    d.rules.item_types = {6, 12};
    return d;
}

// The kit with a first layout whose pickups are of kinds 0, 3, 19 and 22.
const MissionKit& pickup_kit() {
    // Built once on first use and shared by reference, so it is const; a test that wants other
    // pickups edits its own copy of the assets.
    static const MissionKit kit = [] {
        MissionKit k;
        auto& pickups = k.disc.layouts[0].pickups;
        // Copied by value because the `clear` on the next line destroys the element a reference
        // would point to.
        const morvek_assets::stage::Pickup first = pickups.at(0);
        pickups.clear();
        for (const uint32_t kind : {0u, 3u, 19u, 22u}) {
            morvek_assets::stage::Pickup p = first;
            p.kind = kind;
            // The size is read before the push, so the four pickups are shifted by 0, 1000, 2000
            // and 3000. Distinct positions let a test notice pickups that trade places.
            p.position[0] += int32_t(1000 * pickups.size());
            pickups.push_back(p);
        }
        return k;
    }();
    return kit;
}

std::vector<uint32_t> kinds(const std::vector<morvek_assets::stage::Pickup>& pickups) {
    std::vector<uint32_t> out;
    for (const auto& p : pickups) out.push_back(p.kind);
    return out;
}

// Kinds 0 and 3 are rerolled while 19 and 22 stay. The expected kinds come from fresh streams, one
// for each index, so a roll depends on the round and the index but not on the draws before it.
TEST(RandomizerRound, PickupsBelowTheArmourAreRerolledByTheirIndex) {
    const MissionKit& kit = pickup_kit();
    auto assets = kit.mission_assets(1, 1).value();
    ASSERT_EQ(kinds(assets.pickups), (std::vector<uint32_t>{0, 3, 19, 22}));
    generate::Run run{kit_document(), 4};
    run.document.rules.blocked_items = {1, 2, 5};
    // The fifteen kinds from 3 to 18 without the blocked 5. Their order matters, because the draw
    // is an index into this list: a draw of 2 means kind 6.
    const std::vector<uint32_t> candidates = {3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const auto rolled = [&](size_t i) {
        // The 4 must equal the round given to `run` above, or the test would open a different
        // stream.
        return candidates[size_t(run.document.random(4, "pickup", uint32_t(i)).below(candidates.size()))];
    };
    auto rerolled = assets;
    run.reroll_pickups(rerolled);
    EXPECT_EQ(kinds(rerolled.pickups), (std::vector<uint32_t>{rolled(0), rolled(1), 19, 22}));
    for (size_t i = 0; i < rerolled.pickups.size(); ++i)
        EXPECT_EQ(rerolled.pickups[i].position, assets.pickups[i].position) << i;

    // A pickup turned into a mission object still counts for the others'
    // streams.
    auto edited = assets;
    edited.pickups[1].kind = 19;
    run.reroll_pickups(edited);
    EXPECT_EQ(kinds(edited.pickups), (std::vector<uint32_t>{rolled(0), 19, 19, 22}));
}

// The kit's full cast with a few actors dressed for the walk's cases.
struct Cast {
    // Each Cast holds its own game, so changes made by one case do not reach the next.
    Game game = MissionKit::shared(true);
    std::vector<size_t> others;  // the occupied slots but the player's, roster order
    Cast() {
        for (const size_t s : game.roster.live)
            if (s != game.player) others.push_back(s);
        // Clearing the story actors and the script events leaves no kind named by the story, so
        // story protection skips nobody unless a test adds names again.
        game.assets.story_actors.edit().clear();
        game.assets.scripts.edit().events.clear();
    }
    // Here `n` counts within `others`, not roster slots: `at(0)` is the first live actor that is
    // not the player. An `n` past the end throws.
    morvek_core::actor::Actor& at(size_t n) { return *game.roster.get_mut(others.at(n)); }
};

TEST(RandomizerRound, OriginalEnemiesStillRollFacingHealthAndReinforcements) {
    Cast cast;
    ASSERT_GE(cast.others.size(), 8u);
    // Taken before the run because `enemies` edits the game in place, and the expected values are
    // computed from the old health.
    const Game before = cast.game;
    generate::Run run{kit_document(), 6};
    ASSERT_TRUE(run.enemies(cast.game, kit_library(), {}).ok());
    const Document& d = run.document;
    size_t rolled = 0;
    for (const size_t s : cast.others) {
        SCOPED_TRACE(s);
        const auto& was = *before.roster.get(s);
        const auto& now = *cast.game.roster.get(s);
        EXPECT_EQ(now.kind, was.kind);
        EXPECT_EQ(now.definition, was.definition);
        // The mask accepts the sixteen low-byte values 0x90 to 0x9F, for example 0x93 & 0xF0 =
        // 0x90. These actors and the hidden kind must come out identical in their whole encoding,
        // not just in health and facing.
        if (was.kind == morvek_test::kHiddenKind || (was.kind & 0xF0) == 0x90) {
            EXPECT_EQ(codec::encode(now), codec::encode(was));
            continue;
        }
        ++rolled;
        // The stream index is the roster slot `s`, not the position within `others`, so skipped
        // actors do not shift the rolls of those after them.
        EXPECT_EQ(now.rotation[1], int16_t(d.random(6, "facing", uint32_t(s)).angle()));
        random::Random percent = d.random(6, "enemy-health", uint32_t(s));
        // Multiplying before dividing keeps the precision: 200 at 150% is 30000 / 100 = 300,
        // whereas 150 / 100 first would truncate to 1.
        const int32_t scaled = was.max_health * d.rules.enemy_health.draw(percent) / 100;
        const int32_t expected = std::clamp<int32_t>(scaled, 1, 32767);
        EXPECT_EQ(now.max_health, expected);
        // Negative health stays negative but is normalised to -1; any other value is filled up to
        // the new maximum.
        EXPECT_EQ(now.health, was.health < 0 ? -1 : expected);
    }
    EXPECT_GE(rolled, 8u);
    // With the original enemies a reinforcement gets no body and no spare kind, only a health
    // percentage. It is drawn under its own label, so slot 0 here does not share a stream with
    // roster slot 0.
    for (uint32_t slot = 0; slot < 2; ++slot) {
        const auto& made = cast.game.assets.reinforcements[slot];
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->actor, std::nullopt);
        EXPECT_EQ(made->spare_kind, std::nullopt);
        random::Random percent = d.random(6, "reinforcement-health", slot);
        EXPECT_EQ(made->health_percent, d.rules.enemy_health.draw(percent));
    }
    // The streams are the randomizer's own: the game's generator is untouched.
    EXPECT_EQ(cast.game.random, before.random);
    EXPECT_EQ(codec::encode(cast.game.player_actor()), codec::encode(before.player_actor()));
}

TEST(RandomizerRound, HealthIsScaledTruncatedAndClamped) {
    struct Case {
        int16_t max_health;
        int16_t health;
        uint16_t percent;
        int16_t new_max;
        int16_t new_health;
    };
    // Truncation: 99 at 101% is 9999 / 100 = 99. Lower clamp: 50 at 1% gives 0, raised to 1. Upper
    // clamp: 30000 at 400% gives 120000, cut to 32767. Current health is not scaled itself, so 10
    // of 99 becomes 99, and -3 becomes -1.
    const std::vector<Case> cases = {
        {200, 200, 150, 300, 300}, {200, 200, 1, 2, 2},   {50, 50, 1, 1, 1},      {0, 0, 100, 1, 1},
        {80, -3, 100, 80, -1},     {99, 10, 101, 99, 99}, {30000, 5, 400, 32767, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max_health << " at " << c.percent << "%");
        Cast cast;
        cast.at(0).max_health = c.max_health;
        cast.at(0).health = c.health;
        generate::Run run{kit_document(), 0};
        // Equal bounds leave one possible draw, which fixes the percentage whatever the stream
        // gives.
        run.document.rules.enemy_health = {c.percent, c.percent};
        run.document.rules.random_facing = false;
        // Read before the run: with random facing off, the rotation must stay as it was.
        const int16_t facing = cast.at(0).rotation[1];
        ASSERT_TRUE(run.enemies(cast.game, kit_library(), {}).ok());
        EXPECT_EQ(cast.at(0).max_health, c.new_max);
        EXPECT_EQ(cast.at(0).health, c.new_health);
        EXPECT_EQ(cast.at(0).rotation[1], facing);
    }
}

// Each case changes one rule or the story names from the defaults, so a differing result points to
// that one setting. Kind 169 is 0xA9, outside the 0x90 group, and it stays unrolled even where
// civilians are replaced.
TEST(RandomizerRound, TheWalkSkipsThePlayerKind169CiviliansAndTheStory) {
    struct Case {
        const char* name;
        bool protect_story;
        bool replace_civilians;
        bool story;  // the stage names kinds 60 and 61
        // Whether actors 0 (kind 169), 1 (kind 0x93), 2 (kind 60), 3 (kind
        // 61) and 4 (a guard) are rolled.
        std::vector<bool> rolled;
    };
    const std::vector<Case> cases = {
        {"defaults", true, false, true, {false, false, false, false, true}},
        {"story unprotected", false, false, true, {false, false, true, true, true}},
        {"no story named", true, false, false, {false, false, true, true, true}},
        {"civilians replaced", true, true, true, {false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cast cast;
        const std::vector<int16_t> kinds = {169, 0x93, 60, 61, morvek_test::kGuardKind};
        for (size_t n = 0; n < kinds.size(); ++n) cast.at(n).kind = kinds[n];
        if (c.story) {
            // Kind 60 is named by a story actor alone, and 61 by a story actor and two events.
            // Naming a kind more than once must change nothing, and neither must an event whose
            // actor is 255.
            cast.game.assets.story_actors.edit().push_back({.kind = 60});
            morvek_assets::script::Event named;
            named.actor = 61;
            morvek_assets::script::Event none;
            none.actor = 255;
            cast.game.assets.scripts.edit().events = {named, none, named};
            cast.game.assets.story_actors.edit().push_back({.kind = 61});
        }
        // Must follow the edits to kinds and story above; an earlier copy would count those edits
        // as changes made by the walk.
        const Game before = cast.game;
        generate::Run run{kit_document(), 2};
        run.document.rules.protect_story = c.protect_story;
        run.document.rules.replace_civilians = c.replace_civilians;
        // A fixed 200% changes the health of a rolled actor with a positive maximum below 32767,
        // so the comparison of encodings does not depend on a lucky draw.
        run.document.rules.enemy_health = {200, 200};
        ASSERT_TRUE(run.enemies(cast.game, kit_library(), {}).ok());
        for (size_t n = 0; n < kinds.size(); ++n) {
            const auto& was = *before.roster.get(cast.others[n]);
            const bool changed = codec::encode(cast.at(n)) != codec::encode(was);
            EXPECT_EQ(changed, c.rolled[n]) << "actor " << n;
            if (c.rolled[n]) { EXPECT_EQ(cast.at(n).max_health, std::min(2 * was.max_health, 32767)); }
        }
        EXPECT_EQ(codec::encode(cast.game.player_actor()), codec::encode(before.player_actor()));
    }
}

// A drawn body whose imported moves hold no initial motion stops the walk.
TEST(RandomizerRound, AFailedReplacementEndsTheWalkWithItsMessage) {
    Cast cast;
    generate::Run run{kit_document(), 0};
    run.document.rules.enemies = config::Enemies::Uniform;
    const Catalog catalog = Catalog::create(kit_library(), {});
    const auto status = run.enemies(cast.game, kit_library(), catalog.entries);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Actor has no initial motion");
    // An empty list of entries leaves nothing to draw from, and that is reported with a message of
    // its own.
    EXPECT_EQ(run.enemies(cast.game, kit_library(), {}).error(), "Allow at least one enemy model");
}

// Uniform rounds draw one body from slot 0's stream for every enemy and
// reinforcement; mixed rounds draw each slot's body from its own stream, so
// a slot's body does not depend on which others were eligible.
TEST(RandomizerRound, ReplacedEnemiesWearTheBodiesTheirStreamsDraw) {
    const auto& library = morvek_test::kit_body_library();
    const Catalog catalog = Catalog::create(library, {});
    for (const auto mode : {config::Enemies::Uniform, config::Enemies::Mixed}) {
        const bool mixed = mode == config::Enemies::Mixed;
        SCOPED_TRACE(mixed ? "mixed" : "uniform");
        for (const bool civilians : {true, false}) {
            SCOPED_TRACE(civilians);
            Cast cast;
            const Game before = cast.game;
            generate::Run run{kit_document(), 3};
            run.document.rules.enemies = mode;
            run.document.rules.replace_civilians = civilians;
            // The pointers in `choices` lead into `catalog.entries`, so the catalog has to outlive
            // them. Their order matters too, since a draw is an index into this list.
            const auto choices = run.document.rules.enemy_pool.choices_for(catalog.entries, true);
            ASSERT_GE(choices.size(), 2u);
            std::set<std::string> keys;
            // Repeats the draw the run should have made and notes the key. In uniform mode the
            // index is forced to 0, so every call gives the same body; `keys` ends up with the
            // distinct bodies, including those of reinforcements.
            const auto drawn = [&](const char* label, uint32_t b) -> const visuals::appearance::library::Body& {
                random::Random body = run.document.random(3, label, mixed ? b : 0);
                const std::string& key = choices[size_t(body.below(choices.size()))]->key;
                keys.insert(key);
                return *library.get(key);
            };
            const auto status = run.enemies(cast.game, library, catalog.entries);
            ASSERT_TRUE(status.ok()) << status.error();

            const auto& records = cast.game.assets.imported_model_records();
            const auto& models = cast.game.assets.character_models();
            std::set<int16_t> kinds;
            size_t replaced = 0;
            for (const size_t s : cast.others) {
                SCOPED_TRACE(s);
                const auto& was = *before.roster.get(s);
                const auto& now = *cast.game.roster.get(s);
                const bool civilian = (uint16_t(was.kind) & 0xF0) == 0x90;
                // Actors that are not eligible keep their mesh and make no draw here, so they add
                // nothing to `keys`.
                if (was.kind == morvek_test::kHiddenKind || (!civilians && civilian)) {
                    EXPECT_EQ(now.mesh_kind, was.mesh_kind);
                    continue;
                }
                const auto& body = drawn("enemy", uint32_t(s));
                ASSERT_TRUE(records.contains(now.mesh_kind));
                EXPECT_EQ(records.at(now.mesh_kind).vram, body.vram);
                EXPECT_EQ(models.at(now.mesh_kind).size(), body.parts.size());
                ASSERT_TRUE(body.character);
                EXPECT_EQ(now.kind, body.character->kind);
                EXPECT_TRUE(now.motion.clip.has_value());
                kinds.insert(now.mesh_kind);
                ++replaced;
            }
            ASSERT_GE(replaced, 2u);
            // One body for all means one mesh kind, however many actors were replaced.
            if (!mixed) { EXPECT_EQ(kinds.size(), 1u); }
            for (uint32_t slot = 0; slot < cast.game.assets.reinforcements.size(); ++slot) {
                const auto& made = cast.game.assets.reinforcements[slot];
                // Uniform reinforcements take the body of the "enemy" stream at index 0. The
                // "reinforcement" stream chooses bodies in mixed mode only.
                const auto& body = mixed ? drawn("reinforcement", slot) : drawn("enemy", 0);
                ASSERT_TRUE(made && made->actor) << slot;
                EXPECT_EQ(records.at(made->actor->model).vram, body.vram) << slot;
            }
            // Each body joins once, whatever the number of slots wearing it.
            EXPECT_EQ(records.size() - before.assets.imported_model_records().size(), keys.size());
        }
    }
}

TEST(RandomizerRound, AMixedRoundOfLibraryBodiesLoadsAndPlaysTheSameTwice) {
    const MissionKit& kit = pickup_kit();
    const auto assets = kit.game_assets().value();
    generate::Run run{kit_document(), 5};
    run.document.rules.enemies = config::Enemies::Mixed;
    auto first = run.load(assets, morvek_test::kit_body_library());
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = run.load(assets, morvek_test::kit_body_library());
    ASSERT_TRUE(second.ok()) << second.error();
    // References into the two results, which must stay alive while the games are stepped.
    Game& a = first.value().first;
    Game& b = second.value().first;
    // Comparing before the first step separates a difference made by loading from one made by
    // playing.
    ASSERT_EQ(codec::encode(a), codec::encode(b));
    EXPECT_GT(a.assets.imported_model_records().size(), 0u);
    for (size_t update = 0; update < 300; ++update) {
        const uint16_t pad = morvek_test::scripted_pad(update);
        ASSERT_TRUE(a.step(pad).ok()) << update;
        ASSERT_TRUE(b.step(pad).ok()) << update;
    }
    EXPECT_EQ(codec::encode(a), codec::encode(b));
}

TEST(RandomizerRound, LoadSetsThePlanOnTheGame) {
    const MissionKit& kit = pickup_kit();
    const auto assets = kit.game_assets().value();
    const auto library = kit_library();
    for (const uint32_t round : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(round);
        const generate::Run run{kit_document(), round};
        auto loaded = run.load(assets, library);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        const auto& [game, plan] = loaded.value();
        // The plan is computed again from a catalog that includes the stages of the assets, and
        // must equal the one `load` returned.
        EXPECT_EQ(plan, run.plan(Catalog::create(library, assets.stages().value())).value());
        EXPECT_EQ(game.assets.stage.mission, int32_t(MissionKit::kMission));
        EXPECT_EQ(game.assets.layout, 0u);
        EXPECT_EQ(uint8_t(game.intelligence.difficulty), plan.difficulty);
        EXPECT_EQ(game.intelligence.sight_percent, plan.sight);
        EXPECT_TRUE(game.roster.keep_all_active);
        // Inventory entry 19 of the plan becomes the armour flag in combat, which is why the slot
        // loop below stops at 18.
        EXPECT_EQ(game.combat.armor, plan.inventory[19] != 0);
        const auto& player = game.player_actor();
        EXPECT_EQ(player.kind, plan.character);
        for (size_t slot = 0; slot < 19; ++slot) EXPECT_EQ(player.inventory[slot], plan.inventory[slot]) << slot;
        ASSERT_TRUE(plan.health.has_value());
        EXPECT_EQ(player.health, int16_t(*plan.health));
        EXPECT_EQ(player.max_health, int16_t(*plan.health));

        // The expected pickups come from the same `reroll_pickups`, so this shows that `load`
        // applies it for the planned character; the rolls themselves are checked in the first
        // test.
        auto mission = kit.mission_assets(uint16_t(plan.character), 1).value();
        run.reroll_pickups(mission);
        EXPECT_EQ(kinds(game.assets.pickups), kinds(mission.pickups));
    }
}

TEST(RandomizerRound, ARoundLoadedTwicePlaysTheSame) {
    const MissionKit& kit = pickup_kit();
    const auto assets = kit.game_assets().value();
    const generate::Run run{kit_document(), 11};
    auto first = run.load(assets, kit_library()).value().first;
    auto second = run.load(assets, kit_library()).value().first;
    ASSERT_EQ(codec::encode(first), codec::encode(second));
    for (size_t update = 0; update < 300; ++update) {
        const uint16_t pad = morvek_test::scripted_pad(update);
        ASSERT_TRUE(first.step(pad).ok()) << update;
        ASSERT_TRUE(second.step(pad).ok()) << update;
    }
    // Shows that time moved on; otherwise two games that never advanced would also compare equal.
    EXPECT_GT(first.tick, 0u);
    EXPECT_EQ(codec::encode(first), codec::encode(second));
}

TEST(RandomizerRound, LoadFailuresKeepNothing) {
    const MissionKit& kit = pickup_kit();
    const auto assets = kit.game_assets().value();
    struct Case {
        const char* name;
        std::function<void(Document&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"an invalid document", [](Document& d) { d.rules.sight = {9, 3}; },
         "Detection percentage: use an ordered range within 0–400"},
        {"a failed replacement", [](Document& d) { d.rules.enemies = config::Enemies::Mixed; },
         "Actor has no initial motion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        generate::Run run{kit_document(), 0};
        c.edit(run.document);
        const auto loaded = run.load(assets, kit_library());
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.message);
    }
    // With the moveset switch a boss body's moves go onto the player.
    generate::Run boss{kit_document(), 0};
    boss.document.rules.player = config::Player::Models;
    // Limits the draw to the bosses among the bodies, so the moves taken over come from a boss.
    boss.document.rules.player_pool.groups = {Group::Bosses};
    const auto moved = boss.load(assets, kit_library());
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_TRUE(moved.value().second.player_model.has_value());
    EXPECT_TRUE(moved.value().first.moveset.key.has_value());
    // Without the moveset switch a models round keeps the hero's own moves.
    generate::Run models{kit_document(), 0};
    models.document.rules.player = config::Player::Models;
    models.document.rules.model_moveset = false;
    const auto loaded = models.load(assets, kit_library());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(loaded.value().second.player_model.has_value());
    EXPECT_FALSE(loaded.value().first.player_actor().imported_moveset);
}

}  // namespace
}  // namespace morvek_pc::randomizer::generate
