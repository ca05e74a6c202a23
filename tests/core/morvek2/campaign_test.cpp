/*
 * Drives a campaign run through its whole life: creation, area preparation, restoring the carried
 * state into a world, finishing the area, results, retry and the links between sequences. Most
 * tests start from `carrying`, whose carried fields are filled so that a lost or wrongly cleared
 * one shows, then compare the run with a copy or with its encoded bytes. An area is taken through
 * prepare_area, restore_area and finish_area in that order, and finish_area also moves the run on.
 * Results are entered with enter_results and left with advance. The last test plays two missions
 * this way and requires the same bytes at each step when the run is decoded between steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/campaign.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::campaign {
namespace {

namespace table = morvek_assets::morvek2::campaign;
namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;

using morvek_test::kRunAreaOne;
using morvek_test::kRunDeadEnd;
using morvek_test::kRunDefeatArea;
using morvek_test::kRunFailureStory;
using morvek_test::kRunFirstArea;
using morvek_test::kRunInterlude;
using morvek_test::kRunLastResults;
using morvek_test::kRunLinkless;
using morvek_test::kRunLoop;
using morvek_test::kRunResults;
using morvek_test::kRunSameArea;
using morvek_test::kRunSkippable;
using morvek_test::kRunWeakenArea;

// Returned by value, so a test can spoil a link in its own copy, as FinishAreaRefusals does, while
// other calls go on using the intact table.
Campaign small_campaign() { return morvek_test::run_campaign(); }

// Gives the same value on each call, so a test can compare the bleeding found in a world with a
// new wound() instead of keeping the first one.
game::bleeding::State wound() {
    game::bleeding::State s;
    s.active = true;
    s.remaining = 90;
    return s;
}

// A run standing on `sequence` with something in every carried field.
campaign::Run carrying(size_t hero, size_t sequence, size_t mission) {
    // `mission` sets nothing here: create derives the mission from the sequence, and the
    // expectation below catches a table whose layout no longer matches what the test assumes. A
    // sequence outside the hero's campaign has no value to unwrap.
    campaign::Run run = campaign::Run::create(small_campaign(), hero, sequence, 2, 77).value();
    EXPECT_EQ(run.mission, mission);
    // The fields go by position: health, breath, drawn, poisoned, alternate, inventory, bleeding.
    // In the inventory the item counts come first and the last entry, 2 here, is the number of
    // resurrections, as RestoreAreaWritesTheCarryIntoTheWorld shows.
    run.carry = {80, 40, true, true, true, {4, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, wound()};
    run.summary.kills = {3, 1, 2, 0};
    run.summary.time_tenths = 900;
    return run;
}

// Text makes a wrong destination readable in a failed test. A move prints as an object with its
// index, such as {"Sequence":{"index":4}}, and the alternatives without fields print as a bare
// quoted name.
std::string destination_text(const Destination& d) { return codec::compact(codec::to_json(d)); }

// The operation fails with `message` and leaves the run's bytes as they were.
template <class F>
void expect_refused_unchanged(campaign::Run& run, F&& operation, const std::string& message) {
    // Encoded before the call, because the operation gets the run by reference and could write
    // part of it before it fails. Comparing bytes covers each encoded field without listing them.
    const Bytes before = codec::encode(run);
    const auto result = operation(run);
    // An ASSERT returns from this helper alone. The calling test carries on, so after a wrongly
    // accepted operation its later checks may work on a changed run.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), message);
    EXPECT_EQ(codec::encode(run), before);
}

TEST(Morvek2CampaignRun, CreateChecksDifficultyAndSequence) {
    const Campaign c = small_campaign();
    // Valid difficulties are 1 to 3. The refused values are the neighbours on both sides, 0 and 4,
    // and the largest uint8_t.
    for (const uint8_t difficulty : {0, 4, 255})
        EXPECT_EQ(campaign::Run::create(c, 0, kRunFirstArea, difficulty, 1).error(), "Invalid Morvek 2 difficulty");
    for (const uint8_t difficulty : {1, 2, 3}) EXPECT_TRUE(campaign::Run::create(c, 0, kRunFirstArea, difficulty, 1).ok());
    // The same sequence is accepted for hero 0 just above, so hero 1 is refused for not owning it.
    // Hero 3 and sequence 99 give the same message, which means a caller cannot tell a wrong hero
    // from a wrong sequence by the text.
    EXPECT_EQ(campaign::Run::create(c, 1, kRunFirstArea, 1, 1).error(),
              "Sequence is not in this Morvek 2 hero's campaign");
    EXPECT_EQ(campaign::Run::create(c, 3, kRunFirstArea, 1, 1).error(),
              "Sequence is not in this Morvek 2 hero's campaign");
    EXPECT_EQ(campaign::Run::create(c, 0, 99, 1, 1).error(), "Sequence is not in this Morvek 2 hero's campaign");

    const campaign::Run run = campaign::Run::create(c, 0, kRunAreaOne, 3, 0xDEADBEEF).value();
    // Built from a default Run, so the comparison also proves that create leaves each field not
    // assigned here at its default.
    campaign::Run expected;
    expected.hero = 0;
    expected.difficulty = 3;
    expected.sequence = kRunAreaOne;
    expected.mission = 1;
    expected.random = random::Random(0xDEADBEEF);
    EXPECT_EQ(run, expected);
    // Creation draws no random numbers. The count matters later, when restore_area brings a
    // world's generator up by the run's draws.
    EXPECT_EQ(run.random.calls, 0u);
    EXPECT_EQ(run.progress, progress::Progress{});
    EXPECT_EQ(run.carry, Carry{});
    EXPECT_EQ(campaign::Run::create(c, 0, kRunResults, 1, 1)->mission, 0u) << "a results sequence is reached, not crossed";
}

TEST(Morvek2CampaignRun, PrepareAreaResetsOnlyAtAMissionsStart) {
    struct Case {
        const char* name;
        size_t hero, sequence, mission;
        std::optional<uint16_t> prepared;  // the area prepared before
        bool reset;
    };
    // The cases vary the sequence's place in its mission and the area prepared before. A mission's
    // first area resets when nothing was prepared, but not when 3 was prepared already; a later
    // area keeps the carry even after 9. A defeat area keeps it although it comes first and
    // nothing was prepared.
    const Case cases[] = {
        {"the mission's first area", 0, kRunFirstArea, 0, std::nullopt, true},
        {"the first area entered again", 0, kRunFirstArea, 0, 3, false},
        {"the same area after a story", 0, kRunSameArea, 0, 3, false},
        {"a later area of another number", 0, kRunSameArea, 0, 9, false},
        {"area 1", 0, kRunAreaOne, 1, 9, true},
        {"a weaken area", 0, kRunWeakenArea, 1, 1, false},
        {"a defeat area, even first", 1, kRunDefeatArea, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        campaign::Run run = carrying(c.hero, c.sequence, c.mission);
        run.area = c.prepared;
        // Taken after `area` is set and before the call, so it holds exactly what the run brought
        // in, for both the kept and the reset fields.
        const campaign::Run before = run;
        // Two answers in one: ok() says that the sequence could be prepared, the value says
        // whether a reset took place. Testing the Result alone would confuse them.
        const auto fresh = run.prepare_area(small_campaign());
        ASSERT_TRUE(fresh.ok()) << fresh.error();
        EXPECT_EQ(*fresh, c.reset);
        // The area number is stored with or without a reset. That is what lets a second entry into
        // the first area be recognised and keep the carry.
        EXPECT_EQ(run.area, small_campaign().sequences[c.sequence].value);
        if (c.reset) {
            // A reset is a default Carry with the old inventory less item 0, so {4, 1, 2, 3, ...,
            // 2} becomes {0, 1, 2, 3, ..., 2}. Health falls to 0, which restore_area reads as no
            // carried health.
            Carry reset;
            reset.inventory = before.carry.inventory;
            reset.inventory[0] = 0;
            EXPECT_EQ(run.carry, reset);
            EXPECT_EQ(run.summary, progress::Summary{});
        } else {
            EXPECT_EQ(run.carry, before.carry);
            EXPECT_EQ(run.summary, before.summary);
        }
    }
}

TEST(Morvek2CampaignRun, PrepareAreaRefusesOtherSequences) {
    campaign::Run run = carrying(0, kRunInterlude, 0);
    expect_refused_unchanged(run, [](campaign::Run& r) { return r.prepare_area(small_campaign()); },
                             "Not a Morvek 2 gameplay sequence");
    // No sequence has this number. The lookup fails before the kind of sequence is looked at,
    // hence a different message from the one for the interlude.
    run.sequence = 400;
    expect_refused_unchanged(run, [](campaign::Run& r) { return r.prepare_area(small_campaign()); },
                             "Missing Morvek 2 campaign sequence");
    EXPECT_EQ(run.descriptor(small_campaign()).error(), "Missing Morvek 2 campaign sequence");
    run.sequence = kRunInterlude;
    // The value is dereferenced inside the same expression that makes the temporary campaign, so
    // the campaign still exists while the two are compared.
    EXPECT_EQ(*run.descriptor(small_campaign()).value(), small_campaign().sequences[kRunInterlude]);
}

TEST(Morvek2CampaignRun, GoMovesAndClearsBleedingIntoAnotherMission) {
    const Campaign c = small_campaign();
    campaign::Run run = carrying(0, kRunFirstArea, 0);
    // Empty results are enough: go must drop the optional itself, so that a later results sequence
    // counts as a new visit.
    run.results = progress::Results{};
    // The third argument is the answer for a missing target. With a target given it is ignored, so
    // MissionFailed does not appear in the destination.
    auto moved = run.go(c, kRunSameArea, destination::MissionFailed{});
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(destination_text(*moved), R"({"Sequence":{"index":4}})");
    EXPECT_EQ(run.sequence, kRunSameArea);
    EXPECT_EQ(run.results, std::nullopt);
    EXPECT_TRUE(run.carry.bleeding) << "a mid-mission sequence keeps the bleeding";

    // kRunAreaOne starts mission 1, so the run's mission follows from 0 to 1 and the bleeding
    // ends. Both depend on the target sequence, not on the caller saying that the mission changed.
    moved = run.go(c, kRunAreaOne, destination::MissionFailed{});
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(run.mission, 1u);
    EXPECT_FALSE(run.carry.bleeding) << "another mission's start clears it";

    // The move before cleared the wound. It is put back so that a move onto the sequence the run
    // already stands on can show that it is kept.
    run.carry.bleeding = wound();
    moved = run.go(c, kRunAreaOne, destination::MissionFailed{});
    EXPECT_TRUE(run.carry.bleeding) << "the same mission's start keeps it";

    expect_refused_unchanged(run, [&](campaign::Run& r) { return r.go(c, 17, destination::MissionFailed{}); },
                             "Invalid Morvek 2 campaign destination");
    // Without a target the fallback comes back as the answer and the run stays where it is, down
    // to the byte. This is a success, unlike the refused index above.
    const Bytes before = codec::encode(run);
    EXPECT_EQ(destination_text(run.go(c, std::nullopt, destination::CampaignComplete{}).value()),
              R"("CampaignComplete")");
    EXPECT_EQ(codec::encode(run), before);
}

TEST(Morvek2CampaignRun, RetryReturnsToTheFirstAreaAndResets) {
    const Campaign c = small_campaign();
    campaign::Run run = carrying(0, kRunResults, 0);
    // 3 marks the first area as prepared. If retry left it there, the next prepare_area would take
    // the area as entered again and keep the old carry, so retry has to forget it. The reset
    // itself happens in prepare_area, where the carried health of 80 becomes 0.
    run.area = 3;
    run.results = progress::Results{};
    const auto back = run.retry(c);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(destination_text(*back), R"({"Sequence":{"index":2}})");
    EXPECT_EQ(run.area, std::nullopt);
    EXPECT_FALSE(run.carry.bleeding);
    EXPECT_EQ(run.results, std::nullopt);
    EXPECT_TRUE(run.prepare_area(c).value()) << "the next preparation resets";
    EXPECT_EQ(run.carry.health, 0);

    // This mission has no area to go back to. A mission number of 11, written directly into the
    // run, meets the same refusal, and neither attempt may change the run.
    campaign::Run stuck = carrying(1, kRunLinkless, 1);
    expect_refused_unchanged(stuck, [&](campaign::Run& r) { return r.retry(c); }, "Missing Morvek 2 retry area");
    stuck.mission = 11;
    expect_refused_unchanged(stuck, [&](campaign::Run& r) { return r.retry(c); }, "Missing Morvek 2 retry area");
}

TEST(Morvek2CampaignRun, AdvanceFollowsNextAndSkipsStories) {
    const Campaign c = small_campaign();
    struct Case {
        const char* name;
        size_t hero, from, mission;
        bool skip;
        std::string destination;
        // After a move this is the sequence the destination names. With MissionFailed or
        // CampaignComplete it is the starting sequence, because the run does not move then.
        size_t stands_on;
    };
    // Without `skip` one link is followed, so the skippable story leads to 14. With it the walk
    // goes on past 14 and stops on the area at 15. Where the links end, a failure story gives
    // MissionFailed and the other cases give CampaignComplete.
    const Case cases[] = {
        {"a story to the next", 1, kRunSkippable, 0, false, R"({"Sequence":{"index":14}})", 14},
        {"story, movie, area skipped", 1, kRunSkippable, 0, true, R"({"Sequence":{"index":15}})", kRunDefeatArea},
        {"results to the next mission", 0, kRunResults, 0, false, R"({"Sequence":{"index":6}})", kRunAreaOne},
        {"a story without next fails the mission", 0, kRunFailureStory, 0, false, R"("MissionFailed")", kRunFailureStory},
        {"an introduction without next completes", 1, kRunLinkless, 1, true, R"("CampaignComplete")", kRunLinkless},
        {"skipping into a dead-end story", 0, kRunDeadEnd, 3, true, R"("CampaignComplete")", kRunDeadEnd},
        {"the last results", 0, kRunLastResults, 1, false, R"("CampaignComplete")", kRunLastResults},
    };
    for (const Case& ca : cases) {
        SCOPED_TRACE(ca.name);
        campaign::Run run = carrying(ca.hero, ca.from, ca.mission);
        const auto d = run.advance(c, ca.skip);
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_EQ(destination_text(*d), ca.destination);
        EXPECT_EQ(run.sequence, ca.stands_on);
    }
    // The links of these stories lead back to each other, so skipping would never arrive anywhere.
    // The walk notices the repeat and refuses before the run moves. A single step without skipping
    // has no such problem and goes to 11.
    campaign::Run loop = carrying(0, kRunLoop, 2);
    expect_refused_unchanged(loop, [&](campaign::Run& r) { return r.advance(c, true); },
                             "Cycle in Morvek 2 story sequence links");
    EXPECT_EQ(destination_text(loop.advance(c, false).value()), R"({"Sequence":{"index":11}})");
    loop.sequence = 300;
    expect_refused_unchanged(loop, [&](campaign::Run& r) { return r.advance(c, false); },
                             "Missing Morvek 2 campaign sequence");
}

TEST(Morvek2CampaignRun, EnterResultsCompletesOncePerVisit) {
    const Campaign c = small_campaign();
    campaign::Run run = carrying(0, kRunResults, 0);
    // The first entry computes the results, stores them in the run and writes its summary back.
    // The stored results then mark the visit as done, until go or retry drops them.
    const auto first = run.enter_results(c);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(run.results, *first);
    EXPECT_EQ(run.summary, first->summary);
    EXPECT_FALSE(run.carry.drawn);
    EXPECT_FALSE(run.carry.poisoned);
    EXPECT_FALSE(run.carry.alternate);
    EXPECT_FALSE(run.carry.bleeding);
    EXPECT_EQ(run.carry.health, 80) << "health and items stay carried";
    // The second index is the mission: mission 0 has its best result recorded, while mission 1
    // still has kOpen as its time.
    EXPECT_EQ(run.progress.records[0][0], first->best);
    EXPECT_EQ(run.progress.records[0][1].time_tenths, progress::kOpen);

    // The whole run is compared after the second entry, so repeating it may neither draw random
    // numbers nor change the progress again.
    const campaign::Run once = run;
    const auto second = run.enter_results(c);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(run, once);

    campaign::Run story = carrying(0, kRunInterlude, 0);
    expect_refused_unchanged(story, [&](campaign::Run& r) { return r.enter_results(c); },
                             "Not a Morvek 2 results sequence");
}

TEST(Morvek2CampaignRun, EnterResultsKeepsTheClearedCarryWhenCompletionFails) {
    const Campaign c = small_campaign();
    campaign::Run run = carrying(0, kRunResults, 0);
    // Empties the hero's stock, so a reward that has to draw a supply finds none and completion
    // fails.
    run.progress.stock[0].items = {};
    run.summary = {};
    run.summary.population.guards = 4;
    run.summary.detections = 1;  // a low score: supplies are drawn, and there are none
    const campaign::Run before = run;
    const auto refused = run.enter_results(c);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Morvek 2 rewards require at least one unlocked supply");
    // This refusal is not all or nothing, so expect_refused_unchanged does not fit. The three
    // flags and the bleeding are cleared before completion is tried and stay cleared; the results,
    // the progress and the rest stay as they were.
    campaign::Run expected = before;
    expected.carry.drawn = expected.carry.poisoned = expected.carry.alternate = false;
    expected.carry.bleeding.reset();
    EXPECT_EQ(run, expected);
}

TEST(Morvek2CampaignRun, FormsRoundTripAndTheReportHasItsKeys) {
    campaign::Run run = carrying(0, kRunResults, 0);
    run.area = 3;
    // A negative value shows that the seconds keep their sign through the binary form.
    run.played_seconds = -5;
    ASSERT_TRUE(run.enter_results(small_campaign()).ok());
    // The default run has no results and the other has them, so the optional is read back both
    // empty and filled.
    for (const campaign::Run& r : {campaign::Run{}, run}) {
        const Bytes bytes = codec::encode(r);
        const auto back = codec::decode<campaign::Run>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, r);
    }
    morvek_test::expect_truncations_end_early<campaign::Run>(codec::encode(run));

    const codec::Json report = codec::to_json(run);
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    // The order of the keys is compared too. `area` and `progress` are not in the report although
    // the binary form carries them, so the report cannot replace a saved run.
    EXPECT_EQ(keys, (std::vector<std::string>{"hero", "sequence", "mission", "difficulty", "played_seconds", "random",
                                               "summary", "carry", "results"}));
    // The false flags and the null bleeding are the work of enter_results above; health, breath
    // and inventory are still those of `carrying`.
    EXPECT_EQ(codec::compact(report["carry"]),
              R"({"health":80,"breath":40,"drawn":false,"poisoned":false,"alternate":false,)"
              R"("inventory":[4,1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2],"bleeding":null})");
    EXPECT_EQ(codec::compact(codec::to_json(campaign::Run{})["results"]), "null");

    for (const Destination& d : {Destination(destination::Sequence{300}), Destination(destination::MissionFailed{}),
                                 Destination(destination::CampaignComplete{})})
        EXPECT_EQ(codec::decode<Destination>(codec::encode(d)).value(), d);
    // One byte for the alternative, then its fields. 300 is 2 * 128 + 44, written seven bits at a
    // time with the low part first: 44 with the continuation bit is 0xAC, then 0x02.
    // CampaignComplete is alternative 2 and has no fields.
    EXPECT_EQ(codec::encode(Destination(destination::Sequence{300})), (Bytes{0x00, 0xAC, 0x02}));
    EXPECT_EQ(codec::encode(Destination(destination::CampaignComplete{})), (Bytes{0x02}));
}

// ---- Areas ----------------------------------------------------------------

using morvek_test::RunArea;
namespace phase = mission::phase;
using mission::Outcome;

TEST(Morvek2CampaignRun, RestoreAreaWritesTheCarryIntoTheWorld) {
    struct Case {
        const char* name;
        uint8_t health;
        bool drawn;
        bool keep_sheathed;
        bool ready;  // drawn stance, its clip and weapon
    };
    // With carried health the player comes out ready if the weapon was drawn before or if it need
    // not stay sheathed. So 50 with both false is ready, and keeping it sheathed prevents that
    // unless `drawn` is set. With health 0 even a set `drawn` has no effect.
    const Case cases[] = {
        {"no carried health leaves health, poison and stance", 0, true, false, false},
        {"carried health, not kept sheathed", 50, false, false, true},
        {"carried health, kept sheathed", 50, false, true, false},
        {"carried health, drawn when the area ended", 50, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        campaign::Run run = carrying(0, kRunSameArea, 0);
        run.carry.health = c.health;
        run.carry.drawn = c.drawn;
        // Two draws on the run's generator. The world's count must end two higher than it stood
        // before the call.
        run.random.next();
        run.random.next();
        run.summary.population = {1, 2, 3};
        run.summary.detections = 4;
        // Signed in the run and an unsigned 16-bit value in the world, where -2 reads as 0xFFFE.
        run.summary.effort = -2;
        // Item 19 gets a stock so that it shows up among the unlocked items below.
        run.progress.stock[0].items[19] = 5;
        RunArea area = RunArea::create(0, kRunSameArea);
        // The run's population is added to the one the area was built with: {1, 2, 3} and {10,
        // 250, 0} give {11, 252, 3}.
        area.world.mission.population = {10, 250, 0};
        area.world.player()->position = {1234, -50, 4321};
        // Copied before the restore, to check what has to be left alone when no health is carried.
        const actor::Actor built = *area.world.player();
        const uint64_t calls = area.world.random.calls;
        const auto restored = run.restore_area(area.world, area.assets, c.keep_sheathed);
        ASSERT_TRUE(restored.ok()) << restored.error();

        const world::World& w = area.world;
        EXPECT_EQ(w.random.calls, calls + 2);
        EXPECT_EQ(w.statistics, run.summary.kills);
        EXPECT_EQ(w.ai.detections, 4);
        EXPECT_EQ(w.effort, 0xFFFE);
        EXPECT_EQ(w.mission.population, (mission::Population{11, 252, 3}));
        // Unlocked items follow the hero's stock, not the carried inventory: items 0, 2 and 3 are
        // carried but stay locked, and item 19 is unlocked though none is carried.
        for (size_t i = 0; i < 20; ++i) EXPECT_EQ(w.controls.unlocked_items[i], i == 1 || i == 4 || i == 5 || i == 12 || i == 15 || i == 19) << i;
        EXPECT_TRUE(w.alternate);
        // The player's new state is in the scene: publishing again changes nothing.
        EXPECT_EQ(w.scene.models[w.instances[0].rig.root].local.translation, (math::Vector3<int32_t>{1234, -50, 4321}));
        world::World again = w;
        ASSERT_TRUE(again.publish(0, area.assets).ok());
        EXPECT_EQ(again.scene, w.scene);

        const actor::Actor& p = *w.player();
        EXPECT_EQ(p.inventory.counts[0], 4);
        EXPECT_EQ(p.inventory.counts[3], 3);
        EXPECT_EQ(p.inventory.resurrections, 2);
        // The selected item is not part of the carry, so it goes back to the value-initialised
        // one.
        EXPECT_EQ(p.inventory.selected, inventory::Item{});
        EXPECT_EQ(p.breath, 40);
        EXPECT_EQ(p.bleeding, wound());
        // Inventory, breath and bleeding are restored in all cases. Health, flags, state and
        // motion depend on carried health, and so does the poison, which is carried in each case
        // but must not reach the flags here.
        if (c.health == 0) {
            EXPECT_EQ(p.health, built.health);
            EXPECT_EQ(p.flags, built.flags);
            EXPECT_EQ(p.state, built.state);
            EXPECT_EQ(p.motion, built.motion);
            continue;
        }
        EXPECT_EQ(p.health, 50);
        EXPECT_TRUE(p.flags & actor::kPoisoned);
        EXPECT_EQ(p.state == actor::State::Ready, c.ready);
        EXPECT_EQ(p.motion.action == morvek_test::kBlend, c.ready);
        EXPECT_EQ(bool(p.flags & actor::kWeaponDrawn), c.ready);
    }
}

TEST(Morvek2CampaignRun, RestoreAreaPassesAFailedPublicationOnKeepingItsWrites) {
    campaign::Run run = carrying(0, kRunSameArea, 0);
    run.carry.health = 0;
    RunArea area = RunArea::create(0, kRunSameArea);
    // One past the last model, so publishing the player fails. The carry has been written by then
    // and is not rolled back, which leaves a caller with a partly restored world after this error.
    area.world.instances[0].rig.root = area.world.scene.models.size();
    EXPECT_EQ(run.restore_area(area.world, area.assets, false).error(), "Missing coordinate");
    EXPECT_TRUE(area.world.alternate);
    EXPECT_EQ(area.world.player()->breath, 40);
    EXPECT_EQ(area.world.player()->inventory.counts[0], 4);
}

TEST(Morvek2CampaignRun, RestoreAreaRefusesAnotherArea) {
    struct Case {
        const char* name;
        size_t hero, sequence;
    };
    // The run belongs to hero 0 on kRunSameArea, and each case changes one of the two. The check
    // comes before the first write, so the world keeps its bytes.
    const Case cases[] = {{"another hero", 1, kRunSameArea}, {"another sequence", 0, kRunFirstArea}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const campaign::Run run = carrying(0, kRunSameArea, 0);
        RunArea area = RunArea::create(c.hero, c.sequence);
        const Bytes before = codec::encode(area.world);
        EXPECT_EQ(run.restore_area(area.world, area.assets, false).error(),
                  "Morvek 2 campaign does not match the loaded area");
        EXPECT_EQ(codec::encode(area.world), before);
    }
    const campaign::Run run = carrying(0, kRunSameArea, 0);
    RunArea playerless = RunArea::create(0, kRunSameArea);
    playerless.world.player_id = 1;
    EXPECT_EQ(run.restore_area(playerless.world, playerless.assets, false).error(),
              "Morvek 2 campaign does not match the loaded area");
    // A decoded run and assets of a fourth hero, whose stock does not exist.
    campaign::Run decoded = run;
    // create refuses hero 3, so the field is set by hand. Run and area agree on hero and sequence
    // here, which leaves the missing stock as the reason for the refusal.
    decoded.hero = 3;
    RunArea fourth = RunArea::create(3, kRunSameArea);
    EXPECT_EQ(decoded.restore_area(fourth.world, fourth.assets, false).error(),
              "Morvek 2 campaign does not match the loaded area");
}

// An area of the run's current sequence finished with `outcome` at `frame`.
RunArea finished(size_t hero, size_t sequence, Outcome outcome, int32_t frame) {
    // Everything but the phase stays as built. A test that cares about the player, the statistics
    // or the population sets them afterwards, before finish_area reads them.
    RunArea area = RunArea::create(hero, sequence);
    area.world.mission.phase = phase::Finished{outcome, frame};
    return area;
}

TEST(Morvek2CampaignRun, FinishAreaTakesTheCarryBackAndMovesOn) {
    campaign::Run run = carrying(0, kRunFirstArea, 0);
    run.played_seconds = 100;
    RunArea area = finished(0, kRunFirstArea, Outcome::AreaCleared, 1234);
    actor::Actor& p = *area.world.player();
    // 300 - 256 = 44, the health expected in the carry below.
    p.health = 300;  // low eight bits carried
    p.breath = 7;
    p.flags = actor::kWeaponDrawn;
    p.inventory.counts[5] = 9;
    p.inventory.resurrections = 1;
    p.bleeding.reset();
    area.world.statistics = {5, 2, 3, 0};
    // Does not fit a signed 16-bit value: 40000 - 65536 = -25536 is what the summary gets.
    area.world.effort = 40000;
    area.world.ai.detections = 2;
    area.world.mission.population = {1, 6, 2};
    area.world.random.next();

    const auto moved = run.finish_area(area.world, small_campaign());
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(destination_text(*moved), R"({"Sequence":{"index":3}})");
    EXPECT_EQ(run.sequence, kRunInterlude);
    // Thirty frames make a second and the rest is dropped: 1234 / 30 gives 41, added to the 100
    // played before. In tenths it is 12340 / 30 = 411, added to the 900 in the summary.
    EXPECT_EQ(run.played_seconds, 141);
    EXPECT_EQ(run.summary.time_tenths, 900 + 411);
    // The inventory is the player's own, with 9 of item 5 and one resurrection at the end; the
    // counts carried in are replaced, not added to. Poisoned is false because the player's flags
    // hold the drawn weapon alone.
    const Carry carried{44, 7, true, false, true, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                        std::nullopt};
    EXPECT_EQ(run.carry, carried) << "alternate stays the equipment screen's";
    // Taken over as they stand, as are the detections and the population below. restore_area has
    // already put the earlier totals into the world, so adding them here would count them twice.
    EXPECT_EQ(run.summary.kills, area.world.statistics);
    EXPECT_EQ(run.summary.effort, -25536);
    EXPECT_EQ(run.summary.detections, 2);
    EXPECT_EQ(run.summary.population, (mission::Population{1, 6, 2}));
    EXPECT_EQ(run.random, area.world.random);
}

TEST(Morvek2CampaignRun, FinishAreaFollowsTheOutcomesLink) {
    struct Case {
        const char* name;
        size_t hero, sequence, mission;
        Outcome outcome;
        std::string destination;
        size_t stands_on;
    };
    // Dead and Detected take the failure link, the successful outcomes take the next one. Where
    // the link is missing, a failure ends in MissionFailed and a success in CampaignComplete, with
    // the run still standing on the area.
    const Case cases[] = {
        {"dead, with a failure link", 0, kRunFirstArea, 0, Outcome::Dead, R"({"Sequence":{"index":9}})",
         kRunFailureStory},
        {"detected, with a failure link", 0, kRunFirstArea, 0, Outcome::Detected, R"({"Sequence":{"index":9}})",
         kRunFailureStory},
        {"dead without a failure link", 0, kRunSameArea, 0, Outcome::Dead, R"("MissionFailed")", kRunSameArea},
        {"success without next", 1, kRunDefeatArea, 0, Outcome::TargetsDefeated, R"("CampaignComplete")",
         kRunDefeatArea},
        {"success into results", 0, kRunSameArea, 0, Outcome::Arrived, R"({"Sequence":{"index":5}})", kRunResults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        campaign::Run run = carrying(c.hero, c.sequence, c.mission);
        RunArea area = finished(c.hero, c.sequence, c.outcome, 60);
        const auto moved = run.finish_area(area.world, small_campaign());
        ASSERT_TRUE(moved.ok()) << moved.error();
        EXPECT_EQ(destination_text(*moved), c.destination);
        EXPECT_EQ(run.sequence, c.stands_on);
        EXPECT_EQ(run.played_seconds, 2) << "the time counts whatever the outcome";
    }
}

TEST(Morvek2CampaignRun, FinishAreaRefusals) {
    const Campaign c = small_campaign();
    campaign::Run run = carrying(0, kRunFirstArea, 0);
    RunArea other = finished(0, kRunSameArea, Outcome::Arrived, 60);
    expect_refused_unchanged(run, [&](campaign::Run& r) { return r.finish_area(other.world, c); },
                             "Finishing a different Morvek 2 sequence");
    // An outcome that has been decided is not enough. Playing with Dead set and Ending with
    // Arrived both hold one and are still refused, because the area has to reach Finished.
    for (const mission::Phase& unfinished : {mission::Phase(phase::Playing{}), mission::Phase(phase::Playing{Outcome::Dead}),
                                             mission::Phase(phase::Ending{Outcome::Arrived, 3, 60})}) {
        RunArea area = RunArea::create(0, kRunFirstArea);
        area.world.mission.phase = unfinished;
        expect_refused_unchanged(run, [&](campaign::Run& r) { return r.finish_area(area.world, c); },
                                 "Morvek 2 area has not finished");
    }
    // A link outside the table: the carry and the summary stand, the run
    // does not move.
    Campaign broken = c;
    broken.sequences[kRunFirstArea].next = 500;
    // 90 frames are 3 seconds. Finding them in played_seconds below shows that time and carry are
    // written before the move is tried.
    RunArea area = finished(0, kRunFirstArea, Outcome::AreaCleared, 90);
    EXPECT_EQ(run.finish_area(area.world, broken).error(), "Invalid Morvek 2 campaign destination");
    EXPECT_EQ(run.sequence, kRunFirstArea);
    EXPECT_EQ(run.played_seconds, 3);
    EXPECT_EQ(run.carry.health, area.world.player()->health);
}

// Two missions played through: every area prepared, restored, finished;
// results entered; the run's bytes after each step. With `restore`, each
// step continues from the run decoded from the step before.
std::vector<Bytes> play_two_missions(bool restore) {
    const Campaign c = small_campaign();
    std::vector<Bytes> steps;
    campaign::Run run = campaign::Run::create(c, 0, morvek_test::kRunIntroduction, 2, 99).value();
    // Encodes and checks the round trip on each step, with or without `restore`. The flag decides
    // only whether the decoded run replaces the live one, so both ways store bytes taken at the
    // same points.
    const auto record = [&](const auto& result) {
        EXPECT_TRUE(result.ok()) << result.error();
        const Bytes bytes = codec::encode(run);
        const auto back = codec::decode<campaign::Run>(bytes);
        EXPECT_TRUE(back.ok() && *back == run) << "step " << steps.size();
        if (restore && back.ok()) run = *back;
        steps.push_back(bytes);
    };
    const auto play = [&](Outcome outcome, int32_t frames, uint8_t kills) {
        const auto fresh = run.prepare_area(c);
        record(fresh);
        // A new inventory is handed out at a mission's start alone; a later area goes on with what
        // finish_area brought back. It is written after the step was recorded, so it first shows
        // in the bytes of the next step.
        if (fresh.ok() && *fresh) run.carry.inventory = {1, 3, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1};
        RunArea area = RunArea::create(run.hero, run.sequence);
        // Starts at the run's seed with no draws made, so that restore_area can add the run's
        // draws and the areas share one random sequence.
        area.world.random = morvek_core::random::Random(run.random.seed);
        record(run.restore_area(area.world, area.assets, true));
        for (uint8_t k = 0; k < kills; ++k) area.world.random.next();
        // Added to the present value because restore_area has written the run's earlier kills into
        // the statistics. Setting it would lose the kills of the area before.
        area.world.statistics.killed = uint8_t(area.world.statistics.killed + kills);
        area.world.statistics.stealth_kills = uint8_t(area.world.statistics.stealth_kills + kills);
        area.world.player()->inventory.counts[1] = uint8_t(kills);
        area.world.mission.phase = phase::Finished{outcome, frames};
        record(run.finish_area(area.world, c));
    };
    record(run.advance(c, true));  // introduction and story skipped
    play(Outcome::AreaCleared, 1234, 2);
    record(run.advance(c, false));
    play(Outcome::Arrived, 4000, 1);
    record(run.enter_results(c));
    record(run.advance(c, false));  // the second mission
    // The two areas of this mission are linked directly, so finish_area leads from one into the
    // other. In the first mission a story lies between the areas and needs the advance above.
    play(Outcome::QuotaReached, 600, 3);
    play(Outcome::BossWeakened, 95, 0);
    record(run.enter_results(c));
    record(run.advance(c, false));
    EXPECT_EQ(run.sequence, morvek_test::kRunLastResults);
    // Frames divided by 30, each area rounded down by itself: 1234, 4000, 600 and 95 frames give
    // 41, 133, 20 and 3 seconds. The records hold the same times in tenths, summed for each
    // mission.
    EXPECT_EQ(run.played_seconds, 41 + 133 + 20 + 3);
    EXPECT_EQ(run.progress.records[0][0].time_tenths, 411 + 1333);
    EXPECT_EQ(run.progress.records[0][1].time_tenths, 200 + 31);
    return steps;
}

TEST(Morvek2CampaignRun, TwoMissionsPlayTheSameTwiceAndFromSavedRuns) {
    const std::vector<Bytes> first = play_two_missions(false);
    // Four areas with three steps each make 12, and four advances and two entered results add the
    // other 6.
    EXPECT_EQ(first.size(), 18u);
    EXPECT_EQ(play_two_missions(false), first);
    // Equal bytes here mean that the encoded run holds all the state that later steps depend on;
    // the repeat above shows that a playthrough does not depend on anything outside it.
    EXPECT_EQ(play_two_missions(true), first);
}

}  // namespace
}  // namespace morvek_core::morvek2::campaign
