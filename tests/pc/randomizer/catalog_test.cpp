/*
 * Builds catalogs from small made-up libraries and checks how bodies become grouped, sorted
 * entries, how stages are numbered, what each game's source tables answer and which entries a pool
 * lets through. `Catalog::create` takes the bodies and stages and yields the sorted lists;
 * `Pool::choices_for` then filters those entries without reordering them. The test helpers supply
 * the library, so the expected labels follow the keys.
 */
#include "pc/randomizer/catalog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/game/stage.h"
#include "pc/randomizer/config.h"
#include "pc/randomizer/source.h"
#include "tests/support/randomizer_catalog.h"

namespace morvek_pc::randomizer {
namespace {

TEST(RandomizerCatalog, GroupsOfCharacterKinds) {
    // The kinds sit mostly on the edges of the ranges, such as 127 and 128. Negative kinds group
    // like their low byte: -1 as 255 and -96 as 160. 256 is not cut to 0, though, and falls to
    // Civilians, and a body without a kind counts as an animal.
    const std::vector<std::pair<std::optional<int16_t>, Group>> cases = {
        {0, Group::Players},     {1, Group::Players},    {2, Group::Civilians}, {15, Group::Civilians},
        {16, Group::Guards},     {127, Group::Guards},   {128, Group::Bosses},  {143, Group::Bosses},
        {144, Group::Civilians}, {159, Group::Civilians}, {160, Group::Animals}, {169, Group::Animals},
        {176, Group::Guards},    {255, Group::Guards},   {256, Group::Civilians}, {-1, Group::Guards},
        {-96, Group::Animals},   {std::nullopt, Group::Animals},
    };
    std::vector<std::pair<std::string, std::optional<int16_t>>> bodies;
    // The keys run from disc:100 to disc:117, all of one length, so sorting by key keeps the order
    // of the cases and the index i matches below. Counting from 0 would put disc:10 before disc:2.
    for (size_t i = 0; i < cases.size(); ++i) bodies.emplace_back("disc:" + std::to_string(100 + i), cases[i].first);
    const Catalog c = Catalog::create(morvek_test::randomizer_library(bodies), {});
    ASSERT_EQ(c.entries.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first ? std::to_string(*cases[i].first) : "no definition");
        EXPECT_EQ(c.entries[i].group, cases[i].second);
        EXPECT_TRUE(c.entries[i].player);
        EXPECT_TRUE(c.entries[i].enemy);
        EXPECT_EQ(c.entries[i].name, "label of " + bodies[i].first);
    }
    EXPECT_EQ(c.source, Source::main_game());
}

TEST(RandomizerCatalog, EntriesByKeyAndStagesByNumberStably) {
    auto library = morvek_test::randomizer_library(
        {{"disc:b", 0x21}, {"ab", 0x21}, {"a", 0x21}, {"disc:b", 0x81}, {"B", 0x21}, {"\xC3\xA9", 0x21}});
    // A label of its own tells the second disc:b from the first, so the order of equal keys shows.
    library.bodies[3].label = "second b";
    std::vector<morvek_assets::game::Stage> stages(4);
    stages[0] = {.index = 0, .mission = 5, .title = "Castle"};
    stages[1] = {.index = 1, .mission = 0, .title = "Training"};
    stages[2] = {.index = 2, .mission = 5, .title = "Castle again"};
    stages[3] = {.index = 3, .mission = 2, .title = "Dojo"};
    const Catalog c = Catalog::create(library, stages);
    std::vector<std::pair<std::string, std::string>> keys;
    for (const Entry& e : c.entries) keys.emplace_back(e.key, e.name);
    // Keys compare byte by byte: B (0x42) comes before a (0x61), a before the longer ab, and the
    // key starting with 0xC3 last.
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{{"B", "label of B"},
                                                                      {"a", "label of a"},
                                                                      {"ab", "label of ab"},
                                                                      {"disc:b", "label of disc:b"},
                                                                      {"disc:b", "second b"},
                                                                      {"\xC3\xA9", "label of \xC3\xA9"}}));
    EXPECT_EQ(c.stages, (std::vector<Stage>{{0, "Training"}, {2, "Dojo"}, {5, "Castle"}, {5, "Castle again"}}));
    // Sorting again changes nothing.
    auto sorted = library;
    // Rebuilds the library in catalog order. The label is matched too, as the key alone would add
    // each disc:b body twice.
    sorted.bodies.clear();
    for (const Entry& e : c.entries)
        for (const auto& b : library.bodies)
            if (b.key == e.key && b.label == e.name) sorted.bodies.push_back(b);
    EXPECT_EQ(Catalog::create(sorted, stages), c);

    // Of two entries with one key, the first gives the name; a mere prefix of a key finds nothing.
    EXPECT_EQ(c.name("disc:b"), "label of disc:b");
    EXPECT_EQ(c.name("disc:"), "Unknown model");
    EXPECT_TRUE(Catalog::create({}, {}).entries.empty());
}

TEST(RandomizerCatalog, SourceTables) {
    const Source main_game = Source::main_game(), second = Source::morvek2();
    const auto main_items = main_game.items();
    ASSERT_EQ(main_items.size(), 20u);
    EXPECT_EQ(main_items[3], (std::pair<uint64_t, std::string_view>{3, "Healing potion"}));
    EXPECT_EQ(main_items[19].second, "Ninja armour");
    const auto second_items = second.items();
    ASSERT_EQ(second_items.size(), 20u);
    // The second game has no item 3, so position 3 holds item 4: a position in the table is not an
    // item number.
    EXPECT_EQ(second_items[3], (std::pair<uint64_t, std::string_view>{4, "Shuriken"}));
    EXPECT_EQ(second_items.back(), (std::pair<uint64_t, std::string_view>{20, "Resurrection leaf"}));
    struct Case {
        uint64_t item;
        bool main_game;
        bool second;
    };
    for (const Case& c : std::vector<Case>{{0, false, false},
                                           {1, true, true},
                                           {3, true, false},
                                           {18, true, true},
                                           {19, false, false},
                                           {20, false, true},
                                           {21, false, false},
                                           {1ull << 40, false, false}}) {
        EXPECT_EQ(main_game.consumable(c.item), c.main_game) << c.item;
        EXPECT_EQ(second.consumable(c.item), c.second) << c.item;
    }
    EXPECT_EQ(main_game.hero_model(0), "disc:0");
    EXPECT_EQ(main_game.hero_model(1), "disc:1");
    EXPECT_EQ(second.hero_model(0), "morvek2-jp:vendaryo");
    EXPECT_EQ(second.hero_model(1), "morvek2-jp:quira");
    EXPECT_EQ(second.hero_model(2), "morvek2-jp:brenomar");
    EXPECT_EQ(Source::of_format("morvek2-jp-randomizer"), second);
    EXPECT_EQ(Source::of_format(main_game.format()), main_game);
    EXPECT_FALSE(Source::of_format("morvek2-randomizer"));
}

TEST(RandomizerCatalog, PoolChoicesKeepCatalogOrder) {
    // The two flags are player and enemy, so c can only be a player and d only an enemy.
    const Catalog c = morvek_test::randomizer_catalog(
        {{"a", "A", Group::Guards}, {"b", "B", Group::Bosses}, {"c", "C", Group::Guards, true, false},
         {"d", "D", Group::Guards, false, true}, {"e", "E", Group::Guards}},
        {});
    const auto keys = [](const std::vector<const Entry*>& choices) {
        std::string out;
        for (const Entry* e : choices) out += e->key;
        return out;
    };
    const config::Pool guards{{Group::Guards}, {"e"}};
    // With true the pool picks enemies: b is in another group, c is no enemy and e is blocked,
    // which leaves a and d.
    EXPECT_EQ(keys(guards.choices_for(c.entries, true)), "ad");
    EXPECT_EQ(keys(guards.choices_for(c.entries, false)), "ac");
    EXPECT_EQ(keys(config::Pool::all().choices_for(c.entries, true)), "abde");
    EXPECT_EQ(keys(config::Pool{}.choices_for(c.entries, true)), "");
    // Blocking the unknown key zz has no effect.
    EXPECT_EQ(keys(config::Pool{{Group::Guards, Group::Bosses}, {"a", "zz"}}.choices_for(c.entries, false)), "bce");
}

}  // namespace
}  // namespace morvek_pc::randomizer
