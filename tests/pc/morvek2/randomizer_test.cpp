/*
 * Checks what one round of the randomizer does to a loaded session of the second game. Most tests
 * take a copy of one small area, build Resources from three handmade bodies and call apply with an
 * Active that holds a seed, a round and rules. They then repeat the expected draw with the same
 * label and index and compare it with the world. A draw depends on the seed, the round, the label
 * and the index alone, so the order of the agents and items in the world is part of the result.
 * The remaining tests cover the catalogue of entries and destinations, loading from the disc and
 * the saved form of Active.
 */
#include "pc/morvek2/native/randomizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/items/items.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::randomizer_tests {
namespace {

namespace codec = morvek_assets::codec;
namespace m2 = morvek_core::morvek2;
namespace m2a = morvek_assets::morvek2;
namespace config = morvek_pc::randomizer::config;
using randomizer::Active;
using randomizer::Entry;
using randomizer::Group;
using randomizer::Resources;
using visuals::appearance::library::Body;
using visuals::appearance::library::Library;

// The input is made on first use and lives until the program ends, so the reference stays valid
// for all the tests.
const m2a::DiscInput& disc() {
    static const m2a::DiscInput input = morvek_test::SessionDisc::shared().input();
    return input;
}

// The first area and its layout's guard.
Session guarded_area() {
    // The area is loaded once and returned by value. A test may therefore edit its own world
    // without changing what the next one receives.
    static const Session base = Session::load(disc(), morvek_test::kSessionSequences[0], 7).value();
    return base;
}

// Despite the name this takes any living agent but the player, whatever its kind, in ascending
// order of index. Those indexes are also the ones the draws use. An agent with no health is left
// out, so the list has to be taken before a test removes the health of one.
std::vector<size_t> guards(const Session& s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.world.agents.size(); ++i)
        if (i != s.world.player_id && s.world.agents[i].actor.health > 0) out.push_back(i);
    return out;
}

// Second-game bodies of the area's guard, captain and hound.
Body body_of(const Session& s, const std::string& key, int16_t kind, const std::string& model) {
    Body body;
    body.key = key;
    body.label = key;
    body.model_path = "morvek2/actors/" + model;
    // The parts must be set before the native description below, which copies them. A model that
    // is not installed in the session makes at throw.
    body.parts = s.assets.rigs.at(model)->parts;
    body.native = visuals::appearance::library::Native{.parts = body.parts, .actor = kind};
    return body;
}

// The bodies go in as c, a, b on purpose: the entries come out sorted by key, so entry 0 is a,
// entry 1 is b and entry 2 is c. The number of an entry is thus not the number of its body in the
// library. Two of the three share the captain's model and differ by key alone.
Resources resources_for(const Session& s) {
    Resources r;
    for (Body b : {body_of(s, "morvek2:c", morvek_test::kAreaCaptain, "captain"),
                   body_of(s, "morvek2:a", morvek_test::kAreaGuard, "guard"),
                   body_of(s, "morvek2:b", morvek_test::kAreaCaptain, "captain")}) {
        // The position is read before the body is added, when the size still equals the place it
        // is about to take. Swapping the two lines would make each index one too high, and the key
        // has to be read before the body is moved away.
        r.library.index[b.key] = r.library.bodies.size();
        r.library.bodies.push_back(std::move(b));
    }
    // The entries are derived from the library, so this must come after all the bodies are in.
    r.entries = randomizer::catalog_entries(r.library, s.assets.resources.registry, *s.assets.resources.clips);
    return r;
}

Active active_with(config::Rules rules, std::string seed = "11", uint32_t round = 2) {
    Active a;
    // The source decides the prefix of the labels in the draws, so a document for another game
    // would give other numbers from the same seed.
    a.run.document = config::Document::for_source(morvek_pc::randomizer::Source::morvek2());
    a.run.document.seed = std::move(seed);
    a.run.document.rules = std::move(rules);
    a.run.round = round;
    // This is the health the player brings into the area. It is unlike the other numbers in the
    // tests so that it can be recognised in the player afterwards.
    a.player_health = 90;
    return a;
}

// Nothing changed but what a test turns on, and no actor protected.
config::Rules keep_all() {
    config::Rules rules;
    rules.enemies = config::Enemies::Original;
    rules.pickups = false;
    // The rule is a range in percent, lowest and highest. With both at 100 the drawn value is
    // always 100 and the health keeps its maximum.
    rules.enemy_health = {100, 100};
    rules.protect_story = false;
    return rules;
}

// The entry a replaced actor shows, by its installed model's name.
std::string shown(const Session& s, size_t index) {
    const auto& a = s.world.agents[index].actor;
    // A replaced actor carries its new definition beside its own kind, so the override has to be
    // asked first. Reading the kind alone would show the old model.
    const int16_t kind = a.definition_override ? a.definition_override->kind : a.kind;
    const auto* actor = s.assets.resources.registry.actor(kind);
    // A kind that is not in the registry gives an empty name, so the comparison in the test fails
    // with a readable message instead of following a null pointer.
    return actor ? actor->model : "";
}

TEST(Morvek2Randomizer, DrawsAreTheDocumentsStreams) {
    const Active active = active_with(keep_all());
    // The second game's labels carry its prefix.
    const auto stream = morvek_pc::randomizer::random::Random::create("11", 2, "m2-area-185-enemy-health", 4);
    // label leaves out the game's prefix, and draw adds it. The two sides agree only if the name,
    // the index 4 and the bound 7 all reach the stream unchanged.
    EXPECT_EQ(randomizer::draw(active.run, randomizer::label(185, randomizer::kHealthDraw), 4, 7),
              morvek_pc::randomizer::random::Random(stream).below(7));
    EXPECT_EQ(randomizer::label(185, randomizer::kHealthDraw), "area-185-enemy-health");
    // Items 3 and 19 are never exchanged, while 20, right after the second of them, can be. The
    // pickup test below relies on both facts.
    EXPECT_FALSE(randomizer::randomizable_item(3));
    EXPECT_FALSE(randomizer::randomizable_item(19));
    EXPECT_TRUE(randomizer::randomizable_item(20));
}

// The values sit mostly at the edges of the ranges: 2 is still a player and 3 a boss, 15 is a boss
// and 0x10 a civilian, 0x9F an animal and 0xA0 a guard. The civilians are not one unbroken range,
// since 0x21 lies between 0x10 and 0x6A and is a guard.
TEST(Morvek2Randomizer, GroupsOfKinds) {
    const std::vector<std::pair<int16_t, Group>> cases = {
        {0, Group::Players},   {2, Group::Players},    {3, Group::Bosses},     {15, Group::Bosses},
        {0xE3, Group::Bosses}, {0xF0, Group::Bosses},  {0x10, Group::Civilians}, {0x6A, Group::Civilians},
        {0x70, Group::Animals}, {0x9F, Group::Animals}, {0x21, Group::Guards},  {0xA0, Group::Guards},
    };
    for (const auto& [kind, group] : cases) EXPECT_EQ(randomizer::group_of(kind), group) << kind;
}

TEST(Morvek2Randomizer, EntriesAreSortedStablyAndFlaggedAsEnemies) {
    const Session s = guarded_area();
    Resources r = resources_for(s);
    // A second body of key "morvek2:a" after the first, and one of the hound
    // whose clip the map lacks.
    Body again = body_of(s, "morvek2:a", morvek_test::kAreaCaptain, "captain");
    // The key stays equal to that of the first body and the label differs, which is how the
    // expected list can tell which of the two comes first.
    again.label = "second a";
    r.library.bodies.push_back(again);
    // The registry and the clips are copied, so the hound can be changed without touching the
    // session they came from.
    auto registry = s.assets.resources.registry;
    auto clips = *s.assets.resources.clips;
    for (auto& a : registry.actors)
        if (a.kind == morvek_test::kAreaHound) a.motions = {{.motion = 0, .clip = 999}};
    // The digit sorts before the letters, so this body would head the list if it were let in. Its
    // motion names clip 999, which the map lacks, and that keeps it out.
    r.library.bodies.push_back(body_of(s, "morvek2:0hound", morvek_test::kAreaHound, "hound"));
    const std::vector<Entry> entries = randomizer::catalog_entries(r.library, registry, clips);
    std::vector<std::pair<std::string, std::string>> keys;
    for (const Entry& e : entries) {
        keys.emplace_back(e.key, e.name);
        EXPECT_TRUE(e.player);
        EXPECT_TRUE(e.enemy);
        EXPECT_EQ(e.group, Group::Guards);
    }
    // The hound is no enemy and the filter admits no other body.
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{
                        {"morvek2:a", "morvek2:a"}, {"morvek2:a", "second a"}, {"morvek2:b", "morvek2:b"},
                        {"morvek2:c", "morvek2:c"}}));
}

TEST(Morvek2Randomizer, DestinationsOfMissionsAndStages) {
    const auto campaign = m2a::campaign::Campaign::load(disc()).value();
    std::vector<morvek_assets::game::Stage> stages(2);
    // The stages are given in falling order of index, 5 and then 0, while the result lists them as
    // 100 and 105. The list therefore has to be ordered by its numbers and not by input.
    stages[0].index = 5;
    stages[0].title = "Castle";
    stages[1].index = 0;
    stages[1].title = "Dojo";
    // A mission's number is 11 times the hero's place plus the mission: the second hero's mission
    // 1 is 11 + 1 = 12 and the third hero's mission 0 is 22. Stages of the first game begin at
    // 100, so stage 5 is 105. Mission 0 bears the name Training.
    const auto destinations = randomizer::catalog_destinations(campaign, stages);
    // The session disc: the first hero's mission 0, 1 (training) and 2 (no
    // layout, still gameplay), the second's missions 0 and 1, the third's 0.
    EXPECT_EQ(destinations, (std::vector<randomizer::Destination>{{0, "M2 Vendaryo \u00b7 Training"},
                                                                   {1, "M2 Vendaryo \u00b7 Mission 1"},
                                                                   {2, "M2 Vendaryo \u00b7 Mission 2"},
                                                                   {11, "M2 Quira \u00b7 Training"},
                                                                   {12, "M2 Quira \u00b7 Mission 1"},
                                                                   {22, "M2 Brennomar \u00b7 Training"},
                                                                   {100, "M1 \u00b7 Dojo"},
                                                                   {105, "M1 \u00b7 Castle"}}));
}

// The uniform rule draws once, with the plain label and index 0. Neither the area nor the agent
// enters into it, which is why all the enemies of a round get the same body, in whatever area they
// stand.
TEST(Morvek2Randomizer, OneBodyForEveryEnemyOfTheRound) {
    config::Rules rules = keep_all();
    rules.enemies = config::Enemies::Uniform;
    const Active active = active_with(rules);
    Session s = guarded_area();
    const Resources r = resources_for(s);
    // The draws below use 3 as their bound, so they are right only while there are exactly three
    // candidates.
    ASSERT_EQ(r.entries.size(), 3u);
    ASSERT_TRUE(r.apply(s, disc(), active).ok());
    // The installed model's name is built from the key and the kind. The key a belongs to the
    // guard's kind, b and c to the captain's, as set up in resources_for.
    const std::string expected = spawning::body::model_name(
        r.entries[randomizer::draw(active.run, "enemy", 0, 3)].key,
        r.entries[randomizer::draw(active.run, "enemy", 0, 3)].key == "morvek2:a" ? morvek_test::kAreaGuard
                                                                                          : morvek_test::kAreaCaptain);
    for (size_t g : guards(s)) EXPECT_EQ(shown(s, g), expected) << g;
    // Another area of the round.
    Session other = guarded_area();
    // The labels are built from the sequence number, so changing it is enough to stand for another
    // area; the world itself can stay the same.
    other.world.sequence = 185;
    ASSERT_TRUE(r.apply(other, disc(), active).ok());
    for (size_t g : guards(other)) EXPECT_EQ(shown(other, g), expected) << g;
}

// The mixed rule puts the area into the label and uses the agent's index, so the same enemy may
// get another body in another area. This area has one enemy; a later test uses four.
TEST(Morvek2Randomizer, ABodyPerEnemyDrawnByIndexAndArea) {
    config::Rules rules = keep_all();
    rules.enemies = config::Enemies::Mixed;
    const Active active = active_with(rules);
    for (uint16_t sequence : {uint16_t(100), uint16_t(185)}) {
        SCOPED_TRACE(sequence);
        Session s = guarded_area();
        s.world.sequence = sequence;
        const Resources r = resources_for(s);
        ASSERT_TRUE(r.apply(s, disc(), active).ok());
        for (size_t g : guards(s)) {
            const Entry& e = r.entries[randomizer::draw(active.run, randomizer::label(sequence, "enemy"), g, 3)];
            const int16_t kind = e.key == "morvek2:a" ? morvek_test::kAreaGuard : morvek_test::kAreaCaptain;
            EXPECT_EQ(shown(s, g), spawning::body::model_name(e.key, kind)) << g;
        }
    }
}

TEST(Morvek2Randomizer, KeptActors) {
    struct Case {
        const char* name;
        bool protect_story;
        bool replace_civilians;
        void (*edit)(Session&, size_t);
        bool kept;
    };
    // Most rules appear as a pair that differs in one switch, so that the switch is shown to be
    // the reason. A civilian is governed by replace_civilians and not by the protection, which is
    // why it is kept with protect_story off. An actor with no health or no maximum is left alone
    // even with everything allowed.
    const std::vector<Case> cases = {
        {"a key actor, protected", true, true, [](Session& s, size_t g) { s.world.mission.targets[1] = g; }, true},
        {"a key actor, unprotected", false, true, [](Session& s, size_t g) { s.world.mission.targets[1] = g; },
         false},
        {"a story actor, protected", true, true, [](Session& s, size_t g) { s.world.script_hidden.insert(g); }, true},
        {"a story actor, unprotected", false, true, [](Session& s, size_t g) { s.world.script_hidden.insert(g); },
         false},
        {"a boss group, protected", true, true, [](Session& s, size_t g) { s.world.agents[g].actor.kind = 0xE1; },
         true},
        {"a civilian, kept", false, false, [](Session& s, size_t g) { s.world.agents[g].actor.kind = 0x61; }, true},
        {"a civilian, replaced", false, true, [](Session& s, size_t g) { s.world.agents[g].actor.kind = 0x11; },
         false},
        {"no health", false, true, [](Session& s, size_t g) { s.world.agents[g].actor.health = 0; }, true},
        {"no maximum", false, true, [](Session& s, size_t g) { s.world.agents[g].actor.max_health = 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = guarded_area();
        // The index is taken before the edit, because an edit that removes the health also removes
        // the agent from the list.
        const size_t g = guards(s).front();
        c.edit(s, g);
        config::Rules rules;
        // Body, facing and health are all set to change, so equal bytes mean that none of the
        // three was applied. The fixed 50 percent ensures a difference for a replaced actor even
        // if the drawn body and angle happen to be the ones it had.
        rules.enemies = config::Enemies::Uniform;
        rules.random_facing = true;
        rules.enemy_health = {50, 50};
        rules.protect_story = c.protect_story;
        rules.replace_civilians = c.replace_civilians;
        const Resources r = resources_for(s);
        // The agent is encoded after the edit and before apply. Taken any earlier, the edit itself
        // would count as a change and the kept cases would fail.
        const auto before = codec::encode(s.world.agents[g]);
        const auto applied = r.apply(s, disc(), active_with(rules));
        ASSERT_TRUE(applied.ok()) << applied.error();
        EXPECT_EQ(codec::encode(s.world.agents[g]) == before, c.kept);
    }
}

// The changes are independent of each other: with no body to choose from, health and facing are
// still applied.
TEST(Morvek2Randomizer, HealthFacingAndEmptyCandidates) {
    struct Case {
        int16_t maximum;
        uint16_t percent;
        int16_t expected;
    };
    // One percent of 100 is 1. Twice 20000 is 40000, more than a signed 16-bit value can hold, so
    // it stops at 32767 instead of turning negative. Half of 300 is 150.
    for (const Case& c : std::vector<Case>{{100, 1, 1}, {20000, 200, 32767}, {300, 50, 150}}) {
        SCOPED_TRACE(c.maximum);
        Session s = guarded_area();
        // Only the maximum is set here. The current health is not scaled from its old value: apply
        // fills it up to the new maximum, so both are expected to be equal.
        for (size_t g : guards(s)) s.world.agents[g].actor.max_health = c.maximum;
        config::Rules rules = keep_all();
        rules.enemies = config::Enemies::Mixed;
        rules.enemy_pool.groups = {};  // no candidate: no body changes
        rules.enemy_health = {c.percent, c.percent};
        rules.random_facing = true;
        const Active active = active_with(rules);
        const Session before = s;
        ASSERT_TRUE(resources_for(s).apply(s, disc(), active).ok());
        for (size_t g : guards(s)) {
            const auto& a = s.world.agents[g].actor;
            EXPECT_EQ(a.max_health, c.expected);
            EXPECT_EQ(a.health, c.expected);
            EXPECT_EQ(a.kind, before.world.agents[g].actor.kind);
            EXPECT_EQ(a.rotation.y,
                      int16_t(active.run.document.random(active.run.round, randomizer::label(100, "facing"), uint32_t(g)).angle()));
        }
    }
}

TEST(Morvek2Randomizer, PickupsAndThePlayer) {
    Session s = guarded_area();
    const morvek_core::math::Vector3<int32_t> at{0, 0, 0};
    for (uint8_t item : {uint8_t(1), uint8_t(19), uint8_t(0), uint8_t(20)})
        s.world.items.entries.push_back({.state = m2::items::pickup::Pickup::resting(item, at)});
    config::Rules rules = keep_all();
    rules.pickups = true;
    // Items 3 and 19 need no entry, since they are never drawn. The pool is then 1 and 20 in
    // rising order, the same order as in the array the expected values are read from.
    rules.blocked_items = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};  // leaves 1 and 20
    rules.keep_active = true;
    Active active = active_with(rules);
    // The plan gives the player's maximum and the view distance. The current health comes from
    // player_health instead, so the player ends with 90 of 250 and is not healed by the higher
    // maximum.
    active.plan.health = 250;
    active.plan.sight = 7000;
    // The area may have items of its own, so the four new ones are found from the end. A draw uses
    // the place in the whole list, which is why first goes into the expected draws below, and not
    // 0.
    const size_t first = s.world.items.entries.size() - 4;
    ASSERT_TRUE(resources_for(s).apply(s, disc(), active).ok());
    const auto item_at = [&](size_t i) {
        return std::get<m2::items::pickup::Pickup>(s.world.items.entries[first + i].state).item;
    };
    const uint8_t pool[] = {1, 20};
    EXPECT_EQ(item_at(0), pool[randomizer::draw(active.run, randomizer::label(100, "pickup"), first, 2)]);
    // The two in the middle, 19 and 0, cannot be exchanged and must come through unchanged. The
    // fourth still draws with first + 3, so a skipped item does not move the indexes of those
    // after it.
    EXPECT_EQ(item_at(1), 19);
    EXPECT_EQ(item_at(2), 0);
    EXPECT_EQ(item_at(3), pool[randomizer::draw(active.run, randomizer::label(100, "pickup"), first + 3, 2)]);
    EXPECT_EQ(s.world.player()->max_health, 250);
    EXPECT_EQ(s.world.player()->health, 90);
    EXPECT_TRUE(s.world.keep_all_active);
    EXPECT_EQ(s.world.view_distance, 7000);
}

// The first area with three more guards placed in a row beside the player.
Session crowded_area() {
    Session s = guarded_area();
    // The position is copied, so it stays valid however the list of agents changes when actors are
    // added.
    const auto at = s.world.player()->position;
    for (int32_t k = 1; k <= 3; ++k) {
        // The three stand 1000, 2000 and 3000 units from the player along x, so none of them
        // shares a place with another.
        const spawning::Request request{.source = spawning::Source{morvek_test::kAreaGuard},
                                        .destination = {at.x + 1000 * k, at.y, at.z},
                                        .facing = 0,
                                        .snap = true};
        const auto placed = s.spawn_actor(disc(), request, nullptr);
        EXPECT_TRUE(placed.ok()) << placed.error();
    }
    return s;
}

// This holds for the three bodies of resources_for and has to follow any change made there.
int16_t kind_of(const Entry& e) { return e.key == "morvek2:a" ? morvek_test::kAreaGuard : morvek_test::kAreaCaptain; }

TEST(Morvek2Randomizer, SeveralEnemies) {
    config::Rules rules = keep_all();
    rules.enemies = config::Enemies::Mixed;
    const Active active = active_with(rules);
    Session s = crowded_area();
    // The area's own guard and the three placed ones. Were a placement to fail, the check for
    // several bodies below would mean less.
    ASSERT_EQ(guards(s).size(), 4u);
    const Resources r = resources_for(s);
    ASSERT_TRUE(r.apply(s, disc(), active).ok());
    // Each enemy draws by its own index.
    std::set<std::string> bodies;
    for (size_t g : guards(s)) {
        const Entry& e = r.entries[randomizer::draw(active.run, randomizer::label(s.world.sequence, "enemy"), g, 3)];
        EXPECT_EQ(shown(s, g), spawning::body::model_name(e.key, kind_of(e))) << g;
        bodies.insert(shown(s, g));
    }
    // This depends on the seed and the round: four draws out of three could all agree. With the
    // values of active_with they do not, but another seed may need a new look at this line.
    EXPECT_GT(bodies.size(), 1u);

    // One body for all of them.
    rules.enemies = config::Enemies::Uniform;
    const Active shared = active_with(rules);
    Session t = crowded_area();
    ASSERT_TRUE(r.apply(t, disc(), shared).ok());
    // The same resources serve the second session, and the draw is made once, outside the loop,
    // because the uniform rule uses index 0 for all.
    const Entry& e = r.entries[randomizer::draw(shared.run, "enemy", 0, 3)];
    for (size_t g : guards(t)) EXPECT_EQ(shown(t, g), spawning::body::model_name(e.key, kind_of(e))) << g;
}

TEST(Morvek2Randomizer, LoadingWithoutAMainGameDisc) {
    const auto loaded = Resources::load(disc(), std::nullopt);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const auto campaign = m2a::campaign::Campaign::load(disc()).value();
    EXPECT_FALSE(loaded->donor);
    EXPECT_FALSE(loaded->disc_path);
    EXPECT_TRUE(loaded->stages.empty());
    // With no main game there are no stages, so the list must equal the one made from the campaign
    // and an empty stage list.
    EXPECT_EQ(loaded->destinations, randomizer::catalog_destinations(campaign, {}));
    EXPECT_EQ(loaded->destinations.size(), 6u);  // the session disc's six missions, no stage
    EXPECT_EQ(loaded->catalog.stages, loaded->destinations);
    EXPECT_EQ(loaded->catalog.entries, loaded->entries);
    EXPECT_TRUE(loaded->catalog.source.is_morvek2());
    // The disc's own characters join the library, and the entries draw from them.
    const auto* guard = loaded->library.get("morvek2-jp:guard");
    // This must stop the test if the body is absent or has no native description, because the next
    // line reads through both.
    ASSERT_TRUE(guard && guard->native);
    EXPECT_EQ(guard->native->actor, morvek_test::kAreaGuard);
    EXPECT_FALSE(loaded->entries.empty());
    // The main game's disc is opened first: its failure is the result.
    const auto missing = Resources::load(disc(), std::filesystem::path("/nonexistent/m1.bin"));
    EXPECT_FALSE(missing.ok());
}

// Both worlds must be equal byte for byte with body, facing and health all drawn. Anything taken
// from outside the seed, such as a counter kept between the two calls, would show up here.
TEST(Morvek2Randomizer, EqualSessionsGiveEqualWorldsAndActiveRoundTrips) {
    config::Rules rules = keep_all();
    rules.enemies = config::Enemies::Mixed;
    rules.random_facing = true;
    rules.enemy_health = {20, 180};
    const Active active = active_with(rules, "99");
    Session a = guarded_area(), b = guarded_area();
    const Resources r = resources_for(a);
    ASSERT_TRUE(r.apply(a, disc(), active).ok());
    ASSERT_TRUE(r.apply(b, disc(), active).ok());
    EXPECT_EQ(codec::encode(a.world), codec::encode(b.world));

    Active saved = active;
    saved.player_health = -1;
    // 300 does not fit in one byte, so the round trip also covers a longer number.
    saved.plan.health = 300;
    const auto bytes = codec::encode(saved);
    EXPECT_EQ(codec::decode<Active>(bytes).value(), saved);
    // Zig-zag coding turns 0, -1, 1 into 0, 1, 2, so a health of -1 takes a single byte of value
    // 1. Finding it at the end also fixes player_health as the last thing written; a field added
    // behind it would change the saved form and this check.
    EXPECT_EQ(bytes.back(), 1);  // -1 zig-zagged
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::randomizer_tests
