// Randomizer runs in the native campaign: a planned round replaces the
// campaign position and ending the run puts it back exactly; refusals leave
// the playback as it was; the catalog's body filter, the stage source, the
// unlimited-item refill and the run's settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/items/inventory.h"
#include "pc/randomizer/generate.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::campaign {
namespace {

namespace codec = morvek_assets::codec;
namespace m2a = morvek_assets::morvek2;
namespace generate = morvek_pc::randomizer::generate;
namespace inventory = morvek_core::morvek2::inventory;
using morvek_test::kPlanMission;
using morvek_test::mission_plan;
using morvek_test::randomizer_playback;
using morvek_test::seed_run;
using Bytes = std::vector<uint8_t>;

// Adds one encoded part to the end of the buffer, so position() can lay its parts end to end and
// compare them as one value.
void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

// Everything a run saves and puts back, the content's world included, and
// the run's own state, as bytes.
Bytes position(const Playback& p) {
    // The bytes are compared with other results of this function and not decoded, so the order of
    // the parts is free as long as it stays fixed. The generation is among them. A test that
    // compares across a start or an end must therefore first take back the steps those added.
    Bytes out;
    append(out, codec::encode(p.campaign));
    append(out, codec::encode(p.run));
    append(out, codec::encode(p.hold));
    append(out, codec::encode(p.loadout));
    append(out, codec::encode(p.origin));
    append(out, codec::encode(p.previous_pad));
    append(out, codec::encode(p.action));
    append(out, codec::encode(p.keep_enemies_active));
    append(out, codec::encode(p.generation));
    out.push_back(p.content.tag());
    // The world is added for gameplay content. Other content is told apart by its tag alone, so a
    // change inside a panel would not show in the comparison.
    if (const auto* g = std::get_if<content::Gameplay>(&p.content.value)) append(out, codec::encode(g->session.world));
    // The stage is stored plus one, so a hosted stage 0 gives 1 and stays distinct from no hosted
    // stage, which gives 0.
    out.push_back(p.dravel ? uint8_t(1 + p.dravel->stage) : 0);
    append(out, codec::encode(p.runtime.randomizer));
    // Whether a saved position exists is recorded, not what it holds. After a run has ended this
    // byte must be 0 again.
    out.push_back(p.runtime.saved_campaign ? 1 : 0);
    return out;
}

// The kit's mission opened as a hosted main-game stage.
dravel::Source kit_stage() {
    // ASSERT macros need a function that returns void, so in this helper a failure to open the kit
    // is recorded with EXPECT.
    auto assets = morvek_test::MissionKit().game_assets();
    EXPECT_TRUE(assets.ok()) << assets.error();
    return dravel::Source{.assets = std::move(assets).value(),
                          .path = {},
                          .flag = false,
                          .stage = morvek_test::kKitStage,
                          .layout = 0,
                          .character = 0,
                          .language = morvek_assets::script::Language::English};
}

// A playback in the middle of things: a queued action, a pending death
// hold, a loadout, a pressed pad and a hosted main-game stage.
Playback busy_playback() {
    // Fields a round replaces are first given values of their own here. If the end of a run forgot
    // to put one back, the bytes from position() would differ.
    Playback p = randomizer_playback();
    p.action = action::Retry{};
    p.hold.wait_after_death = true;
    p.hold.pending = death::Pending{.run = p.run, .destination = morvek_core::morvek2::campaign::destination::MissionFailed{}};
    p.loadout = Loadout{};
    // An odd count in one slot marks this loadout, so an empty one put back in its place would be
    // noticed.
    p.loadout->at(5) = 4;
    p.previous_pad = kCircle;
    p.keep_enemies_active = true;
    p.dravel = kit_stage();
    // A base for counting transitions: one start makes it 41, and the end after it 42.
    p.generation = 40;
    return p;
}

// Takes the position, starts a round, checks what the round replaced and what it kept, then ends
// the run and compares the position byte for byte.
TEST(Morvek2CampaignRandomizer, ARoundReplacesThePositionAndTheEndPutsItBackExactly) {
    Playback p = busy_playback();
    const Bytes before = position(p);
    const generate::Plan plan = mission_plan(kPlanMission);
    // start_planned is handed a ready plan, so the test chooses the mission. start_randomizer
    // works the plan out from the run itself.
    const auto started = p.start_planned(seed_run(), plan);
    ASSERT_TRUE(started.ok()) << started.error();

    // The round's mission: the first hero's first gameplay sequence, at the
    // plan's difficulty + 1 and seed, the loadout carried and given.
    ASSERT_TRUE(std::holds_alternative<content::Gameplay>(p.content.value));
    // This refers into p.content, which end_randomizer replaces, so the checks through it all come
    // before that call.
    const Session& s = std::get<content::Gameplay>(p.content.value).session;
    EXPECT_EQ(p.run.hero, 0u);
    EXPECT_EQ(p.run.sequence, morvek_test::kSessionSequences[0]);
    // The plan counts difficulty from 0 and the run from 1, so the plan's 1 becomes 2 here and in
    // the world.
    EXPECT_EQ(p.run.difficulty, 2);
    EXPECT_EQ(s.world.difficulty, 2);
    // The loadout arrives in two places: the run's carry, which holds it for the campaign, and the
    // live player's inventory. Slot 4 is checked in both.
    EXPECT_EQ(p.run.carry.inventory[4], 255);
    EXPECT_EQ(s.world.player()->inventory.counts[4], 255);
    EXPECT_EQ(s.world.player()->inventory.counts[6], 3);
    EXPECT_FALSE(p.run.carry.alternate);
    EXPECT_FALSE(p.dravel);
    // The loadout that busy_playback() queued belongs to the old position and must not remain
    // beside the one the plan gives.
    EXPECT_FALSE(p.loadout);
    EXPECT_EQ(p.origin, Origin::Sequence);
    // The hold is reset in part: a pending death from the old position would act on the new round,
    // so it goes, while the wait_after_death setting is kept.
    EXPECT_FALSE(p.hold.pending);
    EXPECT_TRUE(p.hold.wait_after_death);  // the switches stay
    EXPECT_FALSE(p.action);
    // With no earlier pad state, a button held through the start counts as newly pressed on the
    // first step of the round.
    EXPECT_EQ(p.previous_pad, 0);
    EXPECT_EQ(p.generation, 41u);
    ASSERT_TRUE(p.runtime.randomizer);
    EXPECT_EQ(p.runtime.randomizer->run, seed_run());
    EXPECT_EQ(p.runtime.randomizer->plan, plan);
    // The run records the health the player really started with. Where a plan names a health, as
    // the 77 in the next test, both show that number.
    EXPECT_EQ(p.runtime.randomizer->player_health, s.world.player()->health);

    p.end_randomizer();
    EXPECT_FALSE(p.runtime.randomizer);
    EXPECT_FALSE(p.runtime.saved_campaign);
    EXPECT_EQ(p.generation, 42u);
    // Ending a run counts as a transition of its own and does not turn the generation back. It is
    // set to the starting 40 here so that position() can match.
    p.generation = 40;
    EXPECT_EQ(position(p), before);
    EXPECT_TRUE(std::holds_alternative<action::Retry>(*p.action));
    ASSERT_TRUE(p.dravel);
    EXPECT_EQ(p.dravel->stage, morvek_test::kKitStage);
}

// The second start finds a saved position already there and must leave it alone. Saving again
// would keep the first round as the place to return to.
TEST(Morvek2CampaignRandomizer, ARunStartedDuringAnotherEndsAtThePositionBeforeTheFirst) {
    Playback p = busy_playback();
    const Bytes before = position(p);
    ASSERT_TRUE(p.start_planned(seed_run(), mission_plan(kPlanMission)).ok());
    generate::Plan third = mission_plan(morvek_test::kPlanThirdHero);
    // Hero and health are set away from the first round's, so the checks below can tell that the
    // second plan really took over.
    third.character = 2;
    third.health = 77;
    const auto second = p.start_planned(seed_run(4), third);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(p.run.hero, 2u);
    EXPECT_EQ(p.runtime.randomizer->run.round, 4u);
    EXPECT_EQ(p.runtime.randomizer->player_health, 77);
    EXPECT_EQ(std::get<content::Gameplay>(p.content.value).session.world.player()->health, 77);
    p.end_randomizer();
    // Two starts and one end add three steps, 40 to 43, which are taken off before the comparison.
    p.generation -= 3;
    EXPECT_EQ(position(p), before);
}

// With no run there is nothing to put back. The generation is part of the compared bytes, so this
// also shows that the call counts no transition.
TEST(Morvek2CampaignRandomizer, EndingWithoutASavedPositionChangesNothing) {
    Playback p = busy_playback();
    const Bytes before = position(p);
    p.end_randomizer();
    EXPECT_EQ(position(p), before);
}

TEST(Morvek2CampaignRandomizer, RefusedRoundsLeaveThePlaybackAsItWas) {
    // One refused start. The edit gets both the playback and the plan, because some refusals come
    // from the catalog's contents and others from the plan.
    struct Case {
        std::string name;
        std::function<void(Playback&, generate::Plan&)> edit;
        std::string error;
    };
    // The cases sit next to the accepted values: 20 and 22 entries around the 21 a loadout has,
    // and difficulty 3 just past the plan's range of 0 to 2.
    const std::vector<Case> cases = {
        {"no catalog", [](Playback& p, generate::Plan&) { p.runtime.resources.reset(); },
         "Load the native randomizer catalog first"},
        {"key 33", [](Playback&, generate::Plan& plan) { plan.mission = morvek_test::kPlanNoHero; },
         "Missing native mission gameplay"},
        {"a start without gameplay after it",
         [](Playback& p, generate::Plan& plan) {
             // The start points at a results sequence placed last in the list, so a search from
             // there for gameplay reaches the end without finding any. Missions are numbered 11 to
             // a hero, which makes hero 1's mission 4 number 11 + 4 = 15.
             Campaign& c = p.runtime.resources->campaign;
             m2a::campaign::Sequence results;
             results.kind = m2a::campaign::kind::Results{};
             c.sequences.push_back(results);
             c.starts[1][4] = c.sequences.size() - 1;
             plan.mission = 11 + 4;
         },
         "Missing native mission gameplay"},
        {"a mission without a start", [](Playback&, generate::Plan& plan) { plan.mission = 10; },
         "Missing native mission gameplay"},
        {"20 loadout entries", [](Playback&, generate::Plan& plan) { plan.inventory.pop_back(); },
         "Invalid native loadout"},
        {"22 loadout entries", [](Playback&, generate::Plan& plan) { plan.inventory.push_back(0); },
         "Invalid native loadout"},
        {"a stage without its disc",
         [](Playback& p, generate::Plan& plan) {
             // The plan names a stage the catalog has, but the path of its disc is gone. The
             // message is the same as for a stage the catalog lacks.
             p.runtime.resources->disc_path.reset();
             plan.mission = morvek_test::kPlanStage;
         },
         "Connect the M1 disc used by this seed"},
        {"a stage the catalog lacks", [](Playback&, generate::Plan& plan) { plan.mission = 107; },
         "Connect the M1 disc used by this seed"},
        {"a difficulty past the last", [](Playback&, generate::Plan& plan) { plan.difficulty = 3; },
         "Invalid Morvek 2 difficulty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new playback for every case keeps one case's edits to the catalog out of the next.
        Playback p = busy_playback();
        generate::Plan plan = mission_plan(kPlanMission);
        c.edit(p, plan);
        // Taken after the edit, so the difference measured is what the refused start did and not
        // what the case set up.
        const Bytes before = position(p);
        const auto started = p.start_planned(seed_run(), plan);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error(), c.error);
        EXPECT_EQ(position(p), before);
    }
    // Without a catalog nothing is planned; a run the catalog refuses keeps
    // the validation's message.
    Playback p = busy_playback();
    // One snapshot serves both refusals below. It is compared after the second, so a change made
    // by either would show.
    const Bytes before = position(p);
    generate::Run main_game = seed_run();
    // The run is otherwise acceptable, so the document's format alone decides this refusal.
    main_game.document.format = "morvek-randomizer";
    EXPECT_EQ(p.start_randomizer(main_game).error(), "This seed is for the other game. Open its randomizer to use it.");
    p.runtime.resources.reset();
    EXPECT_EQ(p.start_randomizer(seed_run()).error(), "Load the native randomizer catalog first");
    // position() does not cover the catalog. It is put back for the start further down, not to
    // make the comparison hold.
    p.runtime.resources = randomizer_playback().runtime.resources;
    EXPECT_EQ(position(p), before);
    // With one the run starts on its plan.
    const auto started = p.start_randomizer(seed_run());
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(p.runtime.randomizer);
    // The plan is worked out again from an equal run and must come out the same, since planning
    // depends on the run and the catalog alone.
    EXPECT_EQ(p.runtime.randomizer->plan, seed_run().plan(p.runtime.resources->catalog).value());
}

// Stage missions are numbered from 100, so 99 is the last number that needs no stage and stage 5
// is mission 105.
TEST(Morvek2CampaignRandomizer, TheStageOfAPlanOpensFromTheCatalogsDisc) {
    const randomizer::Resources r = morvek_test::campaign_catalog();
    // A plan without a stage succeeds with an empty source. That is different from an error, which
    // would refuse the round.
    const auto none = r.source(mission_plan(99), morvek_pc::randomizer::config::Language::Japanese);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(none.value());
    // Stage 5 is in the catalog with its disc: the opener's own answer.
    const auto opened = r.source(mission_plan(morvek_test::kPlanStage), morvek_pc::randomizer::config::Language::English);
    ASSERT_FALSE(opened.ok());
    // The expected message comes from calling the opener directly with the same disc, stage and
    // language, so the test holds whatever the opener's wording is.
    EXPECT_EQ(opened.error(), dravel::Source::open(morvek_test::dravel_disc_path(), 5, 0, 0,
                                                   morvek_assets::script::Language::English)
                                  .error());
}

TEST(Morvek2CampaignRandomizer, TheBodyFilterAdmitsLoadedMotionsOrAWearableBody) {
    // Two clips count as loaded. An actor that lists any other id, such as 999 below, has a motion
    // missing.
    const m2a::motions::Clips clips = {{200, {}}, {201, {}}};
    const auto actor_with = [](std::vector<int16_t> clip_ids) {
        m2a::registry::Actor a;
        a.kind = 0x25;
        for (int16_t id : clip_ids) a.motions.push_back({.motion = 0, .clip = id});
        return a;
    };
    // Builds a native body with a chosen number of parts. The parts stay empty because their count
    // is what the filter looks at.
    const auto body_of = [](size_t parts) {
        visuals::appearance::library::Body b;
        b.key = "morvek2:x";
        b.native.emplace();
        b.parts.resize(parts);
        return b;
    };
    const m2a::registry::Actor loaded = actor_with({200, 201});
    const m2a::registry::Actor missing = actor_with({200, 999});
    const m2a::registry::Actor none = actor_with({});
    // The answer has three values: true admits the body with its motions, false lists it to be
    // worn only, and an empty one leaves it out.
    struct Case {
        std::string name;
        size_t parts;
        const m2a::registry::Actor* actor;
        std::optional<bool> admitted;
    };
    // The part count matters when a motion is missing, and then exactly 15 is accepted: 14 and 16
    // are both left out. A body of 3 parts is admitted once its motions are loaded, and an actor
    // that lists none has none missing. Without an actor even 15 parts do not help.
    const std::vector<Case> cases = {
        {"missing motions, 14 parts", 14, &missing, std::nullopt},
        {"missing motions, 15 parts", 15, &missing, false},
        {"missing motions, 16 parts", 16, &missing, std::nullopt},
        {"no motions listed", 3, &none, true},
        {"every motion loaded", 3, &loaded, true},
        {"no kind or no actor of it", 15, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(randomizer::admits(body_of(c.parts), c.actor, clips), c.admitted);
    }
    // A main-game body has no parts before the library loads them.
    visuals::appearance::library::Body main_game;
    EXPECT_EQ(randomizer::admits(main_game, &missing, clips), std::nullopt);
}

TEST(Morvek2CampaignRandomizer, TheCatalogMarksAWornBodyWithoutMotions) {
    // The area's hound, its clip missing from the map, with 15 parts: an
    // entry that is no enemy and has no motions; with 14 parts none.
    const Session& s = morvek_test::native_session(morvek_test::kSessionSequences[0]);
    // This is a copy, so giving the hound a missing clip does not alter the session the registry
    // came from.
    auto registry = s.assets.resources.registry;
    for (auto& a : registry.actors)
        if (a.kind == morvek_test::kAreaHound) a.motions = {{.motion = 0, .clip = 999}};
    // One part decides between an entry and none, so both counts run through the same setup.
    for (const size_t parts : {size_t(15), size_t(14)}) {
        SCOPED_TRACE(parts);
        visuals::appearance::library::Library library;
        visuals::appearance::library::Body hound;
        hound.key = "morvek2:hound";
        hound.label = "Hound";
        hound.model_path = "morvek2/actors/hound";
        hound.parts = std::vector<morvek_assets::model::Part>(parts);
        // The native side must name the same kind as the edited registry actor, since that is how
        // the body finds its motions.
        hound.native = visuals::appearance::library::Native{.parts = hound.parts, .actor = morvek_test::kAreaHound};
        library.bodies.push_back(hound);
        const auto entries = randomizer::catalog_entries(library, registry, *s.assets.resources.clips);
        if (parts == 14) {
            EXPECT_TRUE(entries.empty());
            // With 14 parts there is no entry to index, so the checks below are left out for that
            // round.
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        // Without its motions the body could not act as an enemy, which is the filter's false
        // answer carried into the entry.
        EXPECT_FALSE(entries[0].enemy);
        EXPECT_TRUE(entries[0].player);  // listed to be worn
        EXPECT_EQ(entries[0].group, randomizer::Group::Guards);  // kind 0x3c
    }
}

TEST(Morvek2CampaignRandomizer, UnlimitedItemsAreRefilledExceptTheHookTheUnusedSlotAndTheArmour) {
    randomizer::Active active;
    active.run = seed_run();
    active.run.document.rules.infinite_items = true;
    active.plan = mission_plan(kPlanMission);
    // Every entry is marked unlimited, slots 0, 3 and 19 included. That these still stay at 1
    // below shows they are excluded by slot and not by count.
    active.plan.inventory.assign(randomizer::kLoadoutEntries, 255);
    active.plan.inventory[7] = 9;  // limited: left alone
    Session s = morvek_test::native_session(morvek_test::kSessionSequences[0]);
    // Must be a reference: replenish writes to the world, and a copy would keep showing the old
    // counts.
    auto& items = s.world.player()->inventory;
    // The refill belongs to every update, so the counts are used down to 1 again each time round.
    for (int update = 0; update < 3; ++update) {
        items.counts.fill(1);
        items.resurrections = 1;
        active.replenish(s.world);
        for (size_t item = 0; item < inventory::kCounted; ++item) {
            // Slot 4 is planned at 255 and goes from 1 back to 255, while slot 7 is planned at 9
            // and stays at 1.
            const bool refilled = item != 0 && item != 3 && item != 19 && item != 7;
            EXPECT_EQ(items.counts[item], refilled ? 255 : 1) << item;
        }
        // Resurrections are kept outside the counts array and are refilled separately from it.
        EXPECT_EQ(items.resurrections, 255);
    }
    // Without the rule nothing is refilled.
    active.run.document.rules.infinite_items = false;
    items.counts.fill(1);
    active.replenish(s.world);
    EXPECT_EQ(items.counts[4], 1);
}

// The player's own settings are given values that differ from the run's, so each replaced one can
// be seen to change.
TEST(Morvek2CampaignRandomizer, TheRunsSettingsTakeItsModelAndMovesetChoices) {
    settings::Settings live;
    live.player_model = "disc:own";
    live.moveset_model = "disc:moves";
    live.model_moveset = true;
    live.model_moveset_options = {.player_movement = true, .no_idle_taunts = true};
    live.volume = 40;
    randomizer::Active active;
    active.run.document.rules.model_moveset = false;
    active.run.document.rules.player_movement = false;
    active.run.document.rules.no_idle_taunts = true;
    // Starting from a copy of the live settings means that whatever the run does not choose, such
    // as the volume of 40, must pass through unchanged.
    settings::Settings expected = live;
    // The plan names no model yet. The result is an empty choice, not the player's own disc:own.
    expected.player_model = "";
    expected.moveset_model = "";
    expected.model_moveset = false;
    expected.model_moveset_options = {.player_movement = false, .no_idle_taunts = true};
    EXPECT_EQ(active.settings(live), expected);
    active.plan.player_model = "morvek2:a";
    expected.player_model = "morvek2:a";
    EXPECT_EQ(active.settings(live), expected);
    // The round's hero in its own body wears nothing else; another hero's
    // body is worn.
    active.plan.character = 1;
    // For hero 1 this is the hero's own body, so the result is an empty choice again although the
    // plan names a model.
    active.plan.player_model = "morvek2-jp:quira";
    expected.player_model = "";
    EXPECT_EQ(active.settings(live), expected);
    active.plan.player_model = "morvek2-jp:vendaryo";
    expected.player_model = "morvek2-jp:vendaryo";
    EXPECT_EQ(active.settings(live), expected);
}

// Three situations in turn: no run, a run that chooses no body, and a run whose catalog has gone.
// The first two succeed with false; the last is an error.
TEST(Morvek2CampaignRandomizer, TheRunsModelsFollowOnlyAnActiveRun) {
    Playback p = randomizer_playback();
    const auto pack = std::make_shared<const visuals::pack::Pack>();
    const settings::Settings live;
    EXPECT_EQ(p.randomizer_models(live, pack).value(), false);
    ASSERT_TRUE(p.start_planned(seed_run(), mission_plan(kPlanMission)).ok());
    // The run's settings choose no body: the player's own stays.
    EXPECT_EQ(p.randomizer_models(live, pack).value(), false);
    p.runtime.resources.reset();
    EXPECT_EQ(p.randomizer_models(live, pack).error(), "Load the native randomizer catalog first");
}

// A playback in a run of the first mission, now on `panel`.
Playback run_on(Content panel) {
    // The panel is put in after the start, because start_planned replaces the content. The run and
    // its saved position are then in place behind the panel.
    Playback p = randomizer_playback();
    EXPECT_TRUE(p.start_planned(seed_run(), mission_plan(kPlanMission)).ok());
    p.content = std::move(panel);
    return p;
}

TEST(Morvek2CampaignRandomizer, TheFailurePanelRestartsOnCircleAndEndsOnCross) {
    // Circle newly pressed restarts the round from its plan.
    Playback p = run_on(Content{content::MissionFailed{}});
    // The start left previous_pad at 0, which is why this Circle counts as a new press.
    const auto restarted = p.step(kCircle);
    ASSERT_TRUE(restarted.ok()) << restarted.error();
    ASSERT_TRUE(p.runtime.randomizer);
    EXPECT_EQ(p.runtime.randomizer->run, seed_run());
    // The expected plan is worked out from the run, not taken from the mission_plan that run_on()
    // started with. The restart plans the round again, and the round number stays the same.
    EXPECT_EQ(p.runtime.randomizer->plan, seed_run().plan(p.runtime.resources->catalog).value());
    EXPECT_TRUE(std::holds_alternative<content::Gameplay>(p.content.value));
    // Circle held from the previous step decides nothing, and the panel's own
    // retry needs a new press too.
    p = run_on(Content{content::MissionFailed{}});
    // With Circle already down in the previous step, the same pad value is no longer a new press.
    p.previous_pad = kCircle;
    Bytes before = position(p);
    const auto held = p.step(kCircle);
    ASSERT_TRUE(held.ok()) << held.error();
    EXPECT_EQ(held->transition, false);
    EXPECT_TRUE(p.runtime.randomizer);
    EXPECT_TRUE(std::holds_alternative<content::MissionFailed>(p.content.value));
    // Cross ends the run.
    p.previous_pad = 0;
    const auto ended = p.step(kCross);
    ASSERT_TRUE(ended.ok()) << ended.error();
    EXPECT_TRUE(ended->transition);
    // Ending the run is a transition within the campaign and does not ask to leave it.
    EXPECT_FALSE(ended->leave);
    EXPECT_FALSE(p.runtime.randomizer);
    EXPECT_EQ(p.run.sequence, morvek_test::kSessionSequences[0]);
    // The sequence is the same during the round and before it, so it cannot show the return by
    // itself. The origin can: a start sets it to Sequence, and here it is Menu again.
    EXPECT_EQ(p.origin, Origin::Menu);
}

TEST(Morvek2CampaignRandomizer, ContinueOnTheResultsStartsTheNextRound) {
    // Nothing is pending and one count is left, so a single step without any button finishes the
    // sheet.
    results::Results sheet;
    sheet.pending = 0;
    sheet.countdown = 1;
    Playback p = run_on(Content{content::Results{sheet}});
    const auto next = p.step(0);
    ASSERT_TRUE(next.ok()) << next.error();
    ASSERT_TRUE(p.runtime.randomizer);
    // The following run has the same document with the round one higher, and its plan must match
    // one worked out from scratch.
    const generate::Run following = seed_run().next().value();
    EXPECT_EQ(p.runtime.randomizer->run, following);
    EXPECT_EQ(p.runtime.randomizer->plan, following.plan(p.runtime.resources->catalog).value());
    // After the last round there is none.
    p = run_on(Content{content::Results{sheet}});
    p.runtime.randomizer->run.round = std::numeric_limits<uint32_t>::max();
    const auto last = p.step(0);
    ASSERT_FALSE(last.ok());
    EXPECT_EQ(last.error(), "Randomizer round limit reached");
    // A queued Continue on the completion panel asks for the next round too.
    Playback done = run_on(Content{content::CampaignComplete{}});
    // The round limit serves as a probe: its message can only come from asking for the next round,
    // so no further mission has to be built.
    done.runtime.randomizer->run.round = std::numeric_limits<uint32_t>::max();
    done.action = action::Continue{};
    EXPECT_EQ(done.step(0).error(), "Randomizer round limit reached");
    EXPECT_TRUE(done.action);  // left queued
}

// Moving on changes the round and leaves the document alone. At the largest 32-bit number one more
// would wrap to 0, so it is refused.
TEST(Morvek2CampaignRandomizer, TheNextRoundCountsOnToTheLast) {
    generate::Run run = seed_run(7);
    EXPECT_EQ(run.next().value().round, 8u);
    EXPECT_EQ(run.next().value().document, run.document);
    run.round = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(run.next().error(), "Randomizer round limit reached");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign
