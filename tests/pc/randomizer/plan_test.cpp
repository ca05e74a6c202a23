/*
 * Checks that a run, which is a document plus a round number, turns into the expected plan for a
 * catalog. One test compares whole plans with a Python reference; the others repeat single draws
 * by hand through Document::random, look at fixed results, or compare two plans of nearly equal
 * documents. Apart from the test of refused documents, plans come through plan_of, which reports a
 * failed plan as a test failure. The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "pc/randomizer/generate.h"
#include "tests/support/randomizer_catalog.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::randomizer::generate {
namespace {

namespace codec = morvek_assets::codec;
using config::Document;

Catalog main_catalog() { return morvek_test::sample_main_catalog(); }

// Stages 0 and 1 carry M2 titles, 100 and 101 carry M1 titles. The layout test needs one of each
// kind: layout 0 stays 0 on stage 1 but is drawn from 1 to 3 on stage 101.
Catalog second_catalog() {
    return morvek_test::randomizer_catalog(
        {{"morvek2-jp:brenomar", "Brennomar", Group::Players}, {"morvek2-jp:quira", "Quira", Group::Players},
         {"morvek2-jp:vendaryo", "Vendaryo", Group::Players}, {"morvek2:guard", "Guard", Group::Guards}},
        {{0, "M2 Vendaryo \u00b7 Training"}, {1, "M2 Vendaryo \u00b7 Mission 1"}, {100, "M1 \u00b7 Dojo"},
         {101, "M1 \u00b7 Castle"}},
        Source::morvek2());
}

// A failed plan records a test failure and yields a default Plan, so the caller's later
// comparisons still run and never ask an error for its value.
Plan plan_of(const Document& document, uint32_t round, const Catalog& catalog) {
    const generate::Run run{document, round};
    auto plan = run.plan(catalog);
    EXPECT_TRUE(plan.ok()) << plan.error();
    return plan.ok() ? plan.value() : Plan{};
}

// A document that leaves nothing fixed: every label of the plan draws.
Document open_document() {
    Document d;
    // Letters outside ASCII make the reference test also compare how both sides turn a seed into
    // bytes.
    d.seed = "open-\u00e9t\u00e9";
    d.rules.stages = config::Stages::Random;
    d.rules.layout = 0;
    d.rules.difficulty.reset();
    d.rules.player = config::Player::Models;
    d.rules.player_pool.blocked = {"disc:8"};
    d.rules.health = config::Range{40, 900};
    d.rules.item_types = config::Range{2, 9};
    d.rules.item_count = config::Range{1, 99};
    d.rules.keep_grapple = false;
    d.rules.blocked_items = {4, 12};
    d.rules.sight = config::Range{10, 390};
    return d;
}

// A second-game document in tour mode.
Document second_document() {
    Document d = Document::for_source(Source::morvek2());
    d.seed = "5EED";
    d.rules.stages = config::Stages::Tour;
    d.rules.blocked_stages = {0};
    d.rules.layout = 0;
    d.rules.difficulty.reset();
    d.rules.player_pool.blocked = {"morvek2-jp:vendaryo"};
    d.rules.health.reset();
    d.rules.item_types = config::Range{4, 20};
    d.rules.infinite_items = true;
    return d;
}

TEST(RandomizerPlan, EveryDrawMatchesPythonsReference) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* name;
        Document document;
        Catalog catalog;
    };
    const std::vector<Case> cases = {{"main game, all open", open_document(), main_catalog()},
                                     {"second game, tour", second_document(), second_catalog()}};
    for (const Case& c : cases) {
        const std::string document = codec::compact(codec::to_json(c.document));
        const std::string catalog = codec::compact(codec::to_json(c.catalog));
        // The low rounds cover neighbouring streams. 4294967295 is the largest uint32_t, so a
        // round held as signed or narrower on either side would show up as a different plan.
        for (const uint32_t round : {0u, 1u, 2u, 3u, 4u, 77u, 4294967295u}) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            // ordered_json keeps members in the order they were parsed, and its equality compares
            // them in that order.
            const nlohmann::ordered_json expected =
                nlohmann::ordered_json::parse(morvek_test::python_plan(document, round, catalog));
            EXPECT_EQ(codec::to_json(plan_of(c.document, round, c.catalog)), expected);
        }
    }
}

TEST(RandomizerPlan, AFixedDocumentDiffersBetweenRoundsOnlyInSightAndSeed) {
    Document d;
    d.rules.player = config::Player::Chosen;
    d.rules.layout = 2;
    d.rules.equipment = false;
    // An empty health leaves the plan without a health value, so no draw is left that could differ
    // between the rounds.
    d.rules.health.reset();
    d.rules.sight = config::Range{0, 400};
    const Plan first = plan_of(d, 0, main_catalog());
    const Plan second = plan_of(d, 1, main_catalog());
    EXPECT_NE(first.seed, second.seed);
    // The game's seed is the first 32-bit draw of the round's own "game" stream.
    EXPECT_EQ(first.seed, d.random(0, "game", 0).seed32());
    // A draw advances its stream, so this must be a fresh one with the same round, label and index
    // as the planner's.
    random::Random sight = d.random(0, "sight", 0);
    EXPECT_EQ(first.sight, d.rules.sight.draw(sight));
    // Copying over the two fields that may differ lets one comparison cover the whole plan,
    // including fields this test does not name.
    Plan same = second;
    same.sight = first.sight;
    same.seed = first.seed;
    EXPECT_EQ(same, first);
    EXPECT_EQ(first.mission, 1u);
    EXPECT_EQ(first.character, 1);
    EXPECT_EQ(first.layout, 2u);
    EXPECT_EQ(first.difficulty, 1);
    EXPECT_EQ(first.player_model, std::nullopt);
    EXPECT_EQ(first.health, std::nullopt);
}

// Three stages are left, so six rounds make two blocks. Round 4, for example, is the second entry
// of block 1.
TEST(RandomizerPlan, TourVisitsEveryStageOncePerBlock) {
    Document d;
    d.rules.stages = config::Stages::Tour;
    d.rules.blocked_stages = {0, 5};  // leaves 1, 2 and 3
    std::vector<uint64_t> visited;
    for (uint32_t round = 0; round < 6; ++round) visited.push_back(plan_of(d, round, main_catalog()).mission);
    for (size_t block = 0; block < 2; ++block) {
        std::vector<uint64_t> order(visited.begin() + 3 * block, visited.begin() + 3 * block + 3);
        std::vector<uint64_t> expected = {1, 2, 3};
        // The block number stands where other labels have the round. That gives the rounds of one
        // block the same shuffled list, which starts from the allowed stages in ascending order.
        random::Random tour = d.random(uint32_t(block), "tour", 0);
        tour.shuffle(expected);
        EXPECT_EQ(order, expected) << block;
        // Sorting checks separately from the shuffle that no stage is repeated or left out within
        // the block.
        std::ranges::sort(order);
        EXPECT_EQ(order, (std::vector<uint64_t>{1, 2, 3}));
    }
}

// Each decision has its own stream, so a shorter stage list must not shift the draws of other
// labels. A single stream shared by all labels would fail here as soon as one draw took a
// different number of steps.
TEST(RandomizerPlan, BlockingAStageChangesOnlyTheStage) {
    Document d = open_document();
    const Plan before = plan_of(d, 9, main_catalog());
    d.rules.blocked_stages.insert(before.mission);
    const Plan after = plan_of(d, 9, main_catalog());
    EXPECT_NE(after.mission, before.mission);
    Plan same = after;
    same.mission = before.mission;
    EXPECT_EQ(same, before);
}

TEST(RandomizerPlan, Inventories) {
    // Applies the edit to the default rules of the given game and returns only the inventory. The
    // catalog follows the source, since a document is refused with the other game's catalog.
    const auto with = [](std::function<void(config::Rules&)> edit, Source source = Source::main_game(),
                         uint32_t round = 5) {
        Document d = Document::for_source(source);
        edit(d.rules);
        return plan_of(d, round, source.is_morvek2() ? second_catalog() : main_catalog()).inventory;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> inventory;
        std::function<void(const std::vector<uint8_t>&)> check;
    };
    // The returned check holds its own copy of the start index, because the parameter is gone by
    // the time the check runs.
    const auto all_set = [](size_t from) {
        return [from](const std::vector<uint8_t>& inv) {
            for (size_t i = from; i < inv.size(); ++i) EXPECT_NE(inv[i], 0) << i;
        };
    };
    // An inventory has one slot per item number: 20 in the main game, 21 in the second. 255 marks
    // an unlimited item. With the hook kept apart, 19 main-game types remain to be drawn, so a
    // count of 19 and one of 20 both fill every slot. The inventories are made while this table is
    // built, before any case name is traced.
    const std::vector<Case> cases = {
        {"every type, hook kept apart",
         with([](config::Rules& r) { r.item_types = {19, 20}; }),
         [&](const std::vector<uint8_t>& inv) {
             EXPECT_EQ(inv.size(), 20u);
             EXPECT_EQ(inv[0], 255);
             all_set(1)(inv);
             EXPECT_EQ(inv[19], 1);
         }},
        {"every type, hook drawn",
         with([](config::Rules& r) {
             r.item_types = {20, 20};
             r.keep_grapple = false;
         }),
         [&](const std::vector<uint8_t>& inv) {
             // A hook that comes out of the draw still gets 255, not a drawn count.
             EXPECT_EQ(inv[0], 255);
             all_set(1)(inv);
         }},
        {"infinite items, the armour still 1",
         with([](config::Rules& r) {
             r.item_types = {19, 20};
             r.infinite_items = true;
         }),
         [](const std::vector<uint8_t>& inv) {
             // Slot 19 is the exception to unlimited items and stays at a single piece.
             for (size_t i = 0; i < 19; ++i) EXPECT_EQ(inv[i], 255) << i;
             EXPECT_EQ(inv[19], 1);
         }},
        {"no types, only the hook",
         with([](config::Rules& r) { r.item_types = {0, 0}; }),
         [](const std::vector<uint8_t>& inv) {
             std::vector<uint8_t> expected(20, 0);
             expected[0] = 255;
             EXPECT_EQ(inv, expected);
         }},
        {"equipment off, the potion blocked",
         with([](config::Rules& r) {
             // Without random equipment the inventory is a fixed set, here 10 of item 1 and 5 of
             // item 2. Blocking still applies to that set, so slot 3 stays at 0.
             r.equipment = false;
             r.blocked_items = {3};
         }),
         [](const std::vector<uint8_t>& inv) {
             std::vector<uint8_t> expected(20, 0);
             expected[0] = 255;
             expected[1] = 10;
             expected[2] = 5;
             EXPECT_EQ(inv, expected);
         }},
        {"second game, equipment off, no grapple",
         with(
             [](config::Rules& r) {
                 // The second game has another fixed set: 2 of item 1, 10 of item 4 and 5 of item
                 // 5. Slot 0 stays 0 because the grapple is not kept.
                 r.equipment = false;
                 r.keep_grapple = false;
             },
             Source::morvek2()),
         [](const std::vector<uint8_t>& inv) {
             std::vector<uint8_t> expected(21, 0);
             expected[4] = 10;
             expected[5] = 5;
             expected[1] = 2;
             EXPECT_EQ(inv, expected);
         }},
        {"second game, every type: the empty slot never drawn",
         with([](config::Rules& r) { r.item_types = {19, 20}; }, Source::morvek2()),
         [](const std::vector<uint8_t>& inv) {
             // The assertion leaves only this lambda on a wrong size, which keeps the loop below
             // from reading past the end.
             ASSERT_EQ(inv.size(), 21u);
             for (size_t i = 0; i < 21; ++i) EXPECT_EQ(inv[i] != 0, i != 3) << i;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.inventory);
    }
    // A drawn count past the 19 allowed types takes them all.
    Document d;
    d.rules.item_types = {19, 20};
    // Looks for the first round whose count comes out as 20. The label, index and range must match
    // the planner's, or the round found would not be one that asks for too many types.
    uint32_t round = 0;
    while (d.random(round, "item-types", 0).range(19, 20) != 20) ++round;
    const std::vector<uint8_t> capped =
        with([](config::Rules& r) { r.item_types = {19, 20}; }, Source::main_game(), round);
    EXPECT_EQ(std::ranges::count(capped, 0), 0) << round;
}

TEST(RandomizerPlan, HeroesBodiesAndLayouts) {
    Document chosen = Document::for_source(Source::morvek2());
    chosen.rules.player = config::Player::Chosen;
    chosen.rules.character = 2;
    chosen.rules.layout = 0;
    chosen.rules.stages = config::Stages::Chosen;
    chosen.rules.mission = 1;
    const Plan own_map = plan_of(chosen, 0, second_catalog());
    EXPECT_EQ(own_map.character, 2);
    // In the second game a chosen character also names a model, while the same choice in the main
    // game leaves the model empty.
    EXPECT_EQ(own_map.player_model, "morvek2-jp:brenomar");
    EXPECT_EQ(own_map.layout, 0u);

    chosen.rules.mission = 101;
    // below(3) gives 0 to 2, so adding 1 keeps the layout within 1 to 3.
    EXPECT_EQ(plan_of(chosen, 0, second_catalog()).layout, chosen.random(0, "layout", 0).below(3) + 1);

    Document main_game;
    main_game.rules.player = config::Player::Chosen;
    main_game.rules.character = 0;
    const Plan main_plan = plan_of(main_game, 0, main_catalog());
    EXPECT_EQ(main_plan.character, 0);
    EXPECT_EQ(main_plan.player_model, std::nullopt);

    // One hero left in the pool: protagonists take it without a choice.
    main_game.rules.player = config::Player::Protagonists;
    main_game.rules.player_pool.blocked = {"disc:1"};
    // Eight rounds make it unlikely that a pool still holding both heroes would give character 0
    // each time by chance.
    for (uint32_t round = 0; round < 8; ++round) EXPECT_EQ(plan_of(main_game, round, main_catalog()).character, 0);
}

TEST(RandomizerPlan, AnInvalidDocumentGivesItsValidationMessage) {
    Document d;
    // A minimum above the maximum can be stored in a Range; it is validation that refuses it.
    d.rules.sight = config::Range{300, 200};
    const generate::Run run{d, 0};
    const auto plan = run.plan(main_catalog());
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), d.validate(main_catalog()).error());
    // A second-game document meets the main catalog, so the source check must answer before any
    // draw.
    const generate::Run other{Document::for_source(Source::morvek2()), 0};
    EXPECT_EQ(other.plan(main_catalog()).error(), "This seed is for the other game. Open its randomizer to use it.");
}

}  // namespace
}  // namespace morvek_pc::randomizer::generate
