/*
 * Checks how a Playback is constructed, how load_current turns the run's sequence into content,
 * and how a death hold keeps a finished run waiting. Most loading tests start from created(),
 * whose playback still has CampaignComplete as content and generation 0; a load that installs new
 * content raises the generation, which lets the tests tell a replaced content from an untouched
 * one. Saving and campaign switching run against files in a temporary folder. The hold tests need
 * no playback: HoldArea supplies the session, campaign and run that begin works from, and the hold
 * keeps its own advanced run and destination.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/mission.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::native::campaign::loading_test {
namespace {

namespace codec = morvek_assets::codec;
namespace mission = morvek_core::morvek2::mission;
namespace progress = morvek_core::morvek2::progress;
using morvek_test::CampaignDisc;
using morvek_test::SessionDisc;

// A difficulty the constructors accept; the failure test below shows 4 being refused.
constexpr uint8_t kDifficulty = 2;
constexpr uint32_t kSeed = morvek_test::kNativeSessionSeed;

using morvek_pc::morvek2::native::Content;

// A playback placed at a sequence with nothing loaded yet, so a test can still change its run,
// hold or save file before calling load_current.
Playback created(size_t sequence = morvek_test::kSessionSequences[0], std::optional<Loadout> loadout = std::nullopt) {
    return morvek_test::campaign_playback(sequence, loadout);
}

// The run's progress as a progress file would give it back.
progress::Progress edited_progress() {
    // A record time of 123.4 seconds, a rank and a stock count are set, so that a run left with
    // default progress would not compare equal. The stock entry is also what the equipment screen
    // is expected to offer.
    progress::Progress p;
    p.records[0][0].time_tenths = 1234;
    p.records[1][0].rank = 3;
    p.stock[0].items[7] = 4;
    return p;
}

// Title, menu and load each bring up a content, while create stops before that. The hero is not
// passed to load but found from the sequence: the introduction gives hero 0, the shared start hero
// 1.
TEST(Morvek2CampaignLoading, ConstructorsStartWhereTheyShouldWithTheirOrigin) {
    const auto disc = [] { return CampaignDisc::shared().input(); };
    struct Case {
        const char* name;
        Result<Playback> playback;
        Content tag;
        Origin origin;
        size_t hero;
        size_t sequence;
    };
    std::vector<Case> cases;
    cases.push_back({"title", Playback::title(disc(), kDifficulty, kSeed, std::nullopt), Content::Title, Origin::Title, 0,
                     morvek_test::kSessionSequences[0]});
    cases.push_back({"menu", Playback::menu(disc(), kDifficulty, kSeed, std::nullopt), Content::MissionSelection,
                     Origin::Menu, 0, morvek_test::kSessionSequences[0]});
    cases.push_back({"load", Playback::load(disc(), morvek_test::kCampaignIntroduction, kDifficulty, kSeed,
                                            std::nullopt, std::nullopt),
                     Content::Introduction, Origin::Sequence, 0, morvek_test::kCampaignIntroduction});
    cases.push_back({"hero 1's own", Playback::load(disc(), morvek_test::kCampaignSharedStart, kDifficulty, kSeed,
                                                    std::nullopt, std::nullopt),
                     Content::Introduction, Origin::Sequence, 1, morvek_test::kCampaignSharedStart});
    // The only case that loads nothing, hence CampaignComplete as its content and generation 0
    // below.
    cases.push_back({"new", Playback::create(disc(), false, 99, kDifficulty, kSeed, std::nullopt, std::nullopt),
                     Content::CampaignComplete, Origin::Sequence, 0, morvek_test::kSessionSequences[0]});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.playback.ok()) << c.playback.error();
        const Playback& p = c.playback.value();
        EXPECT_EQ(p.content.kind(), c.tag);
        EXPECT_EQ(p.origin, c.origin);
        EXPECT_EQ(p.run.hero, c.hero);
        EXPECT_EQ(p.run.sequence, c.sequence);
        EXPECT_EQ(p.generation, c.tag == Content::CampaignComplete ? 0u : 1u);
        EXPECT_EQ(p.water_depth, 4000);
        EXPECT_EQ(p.bleeding, morvek_core::game::bleeding::Settings{});
        EXPECT_EQ(p.hold, death::Hold{});
        // A new playback has no hosted stage source, no waiting action, no randomizer run and,
        // since nullopt was passed, no save file.
        EXPECT_FALSE(p.dravel || p.action || p.runtime.randomizer || p.save);
    }
    // Entered from the menu, the selection knows it.
    EXPECT_TRUE(std::get<content::MissionSelection>(cases[1].playback.value().content.value).screen.state.unrestricted);
    // Item 0 is the hook. The title does not hand it out; loading an area does, as the table of
    // kinds and levels shows.
    EXPECT_FALSE(Playback::title(disc(), kDifficulty, kSeed, std::nullopt).value().run.carry.inventory[0]);
}

TEST(Morvek2CampaignLoading, ASequenceSharedByTwoHeroesStartsAsTheFirst) {
    // The introduction is hero 0's mission 3 and, through hero 1's own
    // start, also in hero 1's mission 2.
    const Playback p = created(morvek_test::kCampaignIntroduction);
    // Heroes are searched in order, so the shared sequence resolves to hero 0 and mission 3 and
    // not to hero 1's mission 2.
    EXPECT_EQ(p.run.hero, 0u);
    EXPECT_EQ(p.run.mission, 3u);
    EXPECT_EQ(created(morvek_test::kCampaignSharedStart).run.mission, 2u);
}

// A disc without the training mission, a sequence no campaign reaches and a difficulty out of
// range all come back as an error in the Result, each with its own message.
TEST(Morvek2CampaignLoading, ConstructionFailsWithoutTrainingOrOutsideEveryCampaign) {
    EXPECT_EQ(Playback::title(CampaignDisc::without_training().input(), kDifficulty, kSeed, std::nullopt).error(),
              "Missing Japanese training mission");
    EXPECT_EQ(Playback::load(CampaignDisc::shared().input(), morvek_test::kCampaignUnreached, kDifficulty, kSeed,
                             std::nullopt, std::nullopt)
                  .error(),
              "Sequence is not part of a Japanese Morvek 2 campaign");
    EXPECT_EQ(Playback::title(CampaignDisc::shared().input(), 4, kSeed, std::nullopt).error(),
              "Invalid Morvek 2 difficulty");
}

// Given a save file, the constructor reads it at once, and the run starts with the stored
// progress. The file is also kept in the playback, because entering results later writes to the
// same path.
TEST(Morvek2CampaignLoading, TheProgressFileReplacesTheRunsProgress) {
    morvek_test::TempDir dir;
    const native::save::SaveFile file{dir / "m2.json"};
    ASSERT_TRUE(file.write(edited_progress()).ok());
    const auto p = Playback::title(CampaignDisc::shared().input(), kDifficulty, kSeed, file);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p.value().run.progress, edited_progress());
    EXPECT_EQ(p.value().save->path, file.path);
}

// One load per row, each from a fresh playback. Level 0 gives one hook; level 1 gives one hook,
// one of item 1 and five of item 4; level 3 opens the equipment screen with nothing carried yet. A
// loadout skips that screen and goes straight to gameplay.
TEST(Morvek2CampaignLoading, EachKindAndLevelBuildsItsContent) {
    using Counts = progress::Inventory;
    Counts hook{};
    hook[0] = 1;
    Counts armed = hook;
    armed[1] = 1;
    armed[4] = 5;
    Loadout loadout{};
    loadout[0] = 2;
    loadout[4] = 7;
    loadout[19] = 1;
    // Item 19 is the armour. It is not carried as a count but as the run's alternate flag, so a
    // loadout of 2, 7 and 1 for items 0, 4 and 19 leaves counts of 2 and 7, a zero in slot 19 and
    // the flag set.
    Counts carried = loadout;
    carried[19] = 0;
    struct Case {
        const char* name;
        size_t sequence;
        std::optional<Loadout> loadout;
        bool hosted;
        std::string error;
        Content tag;
        // Left empty for rows where the inventory is not checked.
        std::optional<Counts> inventory;
        bool armour;
    };
    const std::vector<Case> cases = {
        {"level 0: one hook", morvek_test::kCampaignFirstArea, std::nullopt, false, "", Content::Gameplay, hook, false},
        // The counts are chosen before the area fails to build.
        {"level 1: hook, shuriken, grenades", morvek_test::kCampaignSecondArea, std::nullopt, false,
         "No Japanese Morvek 2 layout with that sequence", Content::CampaignComplete, armed, false},
        {"level 3: the equipment screen", morvek_test::kSessionSequences[0], std::nullopt, false, "", Content::Equipment,
         Counts{}, false},
        {"a loadout instead of the screen", morvek_test::kSessionSequences[0], loadout, false, "", Content::Gameplay,
         carried, true},
        {"introduction", morvek_test::kCampaignIntroduction, std::nullopt, false, "", Content::Introduction, std::nullopt,
         false},
        {"movie", morvek_test::kCampaignMovie, std::nullopt, false, "", Content::Movie, std::nullopt, false},
        {"results", morvek_test::kCampaignResults, std::nullopt, false, "", Content::Results, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = created(c.sequence, c.loadout);
        // Every row starts with a pending hold, so the check further down shows that a load drops
        // it, including the load that fails.
        p.hold.pending = death::Pending{p.run, morvek_core::morvek2::campaign::destination::MissionFailed{}};
        const Status loaded = p.load_current();
        if (c.error.empty()) {
            EXPECT_TRUE(loaded.ok()) << loaded.error();
        } else {
            EXPECT_EQ(loaded.error(), c.error);
        }
        EXPECT_EQ(p.content.kind(), c.tag);
        // A load that fails while building keeps the old content and generation 0; a successful
        // one counts up to 1. The run may have changed even so, as the level 1 row shows with its
        // inventory.
        EXPECT_EQ(p.generation, c.tag == Content::CampaignComplete ? 0u : 1u);
        EXPECT_FALSE(p.hold.pending);
        if (c.inventory) {
            EXPECT_EQ(p.run.carry.inventory, *c.inventory);
        }
        EXPECT_EQ(p.run.carry.alternate, c.armour);
    }
}

TEST(Morvek2CampaignLoading, TheEquipmentScreenGetsTheLevelOrEightForAHostedStage) {
    Playback p = created();
    // The progress has to be in place before the load, when the equipment screen gets its stock.
    p.run.progress = edited_progress();
    ASSERT_TRUE(p.load_current().ok());
    const auto& screen = std::get<content::Equipment>(p.content.value).screen;
    EXPECT_EQ(screen.area, 3u);
    EXPECT_EQ(screen.stock(), edited_progress().stock[0]);

    Playback hosted = created();
    // Same sequence as above, so the hosted stage source alone turns area 3 into area 8.
    hosted.dravel = morvek_test::kit_stage_source();
    ASSERT_TRUE(hosted.load_current().ok());
    EXPECT_EQ(std::get<content::Equipment>(hosted.content.value).screen.area, 8u);
}

TEST(Morvek2CampaignLoading, AMoviePlaysThreeFramesFewerThanItsTable) {
    Playback p = created(morvek_test::kCampaignMovie);
    ASSERT_TRUE(p.load_current().ok());
    const film::Movie& movie = std::get<content::Movie>(p.content.value).movie;
    // With a table of 100 frames, for example, the last one played would be 97. Running to the end
    // of the table would make the movie three frames longer than it should be.
    EXPECT_EQ(movie.last, morvek_test::kCampaignMovieFrames - 3);
    ASSERT_TRUE(movie.frame);
    // Loading already supplies frame 1 and the clip, before any step is taken.
    EXPECT_EQ(movie.frame->number, 1u);
    EXPECT_TRUE(movie.clip);
}

TEST(Morvek2CampaignLoading, ASequenceOutsideTheTableIsRefusedWithTheHoldEmptied) {
    Playback p = created();
    p.hold.pending = death::Pending{p.run, morvek_core::morvek2::campaign::destination::MissionFailed{}};
    // Written straight into the run, because the load constructor would already refuse a sequence
    // outside the campaigns. The hold is emptied before the lookup fails, while content and
    // generation stay as they were.
    p.run.sequence = 400;
    EXPECT_EQ(p.load_current().error(), "Missing Morvek 2 campaign sequence");
    EXPECT_FALSE(p.hold.pending);
    EXPECT_EQ(p.content.kind(), Content::CampaignComplete);
    EXPECT_EQ(p.generation, 0u);
}

TEST(Morvek2CampaignLoading, ResultsSaveTheProgressOnlyOutsideARandomizerRunAndWithAFile) {
    morvek_test::TempDir dir;
    const std::filesystem::path path = dir / "m2.json";
    // Each part gets a new playback at the results sequence, with edited progress that
    // load_current may or may not write to the file.
    const auto results = [&](std::optional<native::save::SaveFile> file, bool randomizer) {
        Playback p = created(morvek_test::kCampaignResults);
        p.save = std::move(file);
        if (randomizer) p.runtime.randomizer = native::randomizer::Active{};
        p.run.progress = edited_progress();
        return p;
    };
    {
        // Without a file there is nothing to write to, and that does not count as an error.
        Playback p = results(std::nullopt, false);
        EXPECT_TRUE(p.load_current().ok());
    }
    {
        // An active randomizer run suppresses the write although a file is set; the results still
        // come up as usual.
        Playback p = results(native::save::SaveFile{path}, true);
        EXPECT_TRUE(p.load_current().ok());
        EXPECT_EQ(p.content.kind(), Content::Results);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    Playback p = results(native::save::SaveFile{path}, false);
    ASSERT_TRUE(p.load_current().ok());
    const auto saved = native::save::SaveFile{path}.load();
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Compared with the run's progress as it stands after the load, so the file must match the
    // state the playback goes on with.
    EXPECT_EQ(saved.value(), p.run.progress);
    // Only entering results saves: leaving them does not write again.
    std::filesystem::remove(path);
    // Setting the pending choice by hand answers the sheet without its buttons. Two steps are
    // enough to carry it out and reach CampaignComplete, and the file removed just before must not
    // reappear.
    std::get<content::Results>(p.content.value).screen.pending = 0;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(p.step(0).ok());
    EXPECT_EQ(p.content.kind(), Content::CampaignComplete);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Morvek2CampaignLoading, AFailingSaveIsReportedAfterTheResultsReplacedTheContent) {
    morvek_test::TempDir dir;
    // A plain file where the path needs a folder makes the write fail whatever the permissions
    // are.
    std::ofstream(dir / "plain") << "x";
    Playback p = created(morvek_test::kCampaignResults);
    p.save = native::save::SaveFile{dir / "plain" / "m2.json"};
    // The error comes from the save, which happens after the content was replaced. A caller must
    // therefore not read a failed status as a sign that the old content is still there.
    EXPECT_FALSE(p.load_current().ok());
    EXPECT_EQ(p.content.kind(), Content::Results);
    EXPECT_EQ(p.generation, 1u);
}

TEST(Morvek2CampaignLoading, SwitchingCampaignSlotsCommitsOnlyWhenTheCatalogIsStored) {
    morvek_test::TempDir dir;
    // Nothing exists at this path yet, so the load gives a new catalog with slot 0 active. Slot 1
    // is added by hand, and next moves to 2 so that its number is not given out again.
    auto catalog = campaign_saves::Catalog::load(dir / "m2.json").value();
    catalog.index.slots.push_back({1, "Second"});
    catalog.index.next = 2;
    ASSERT_TRUE(native::save::SaveFile{catalog.path(1).value()}.write(edited_progress()).ok());

    Playback p = created(morvek_test::kCampaignIntroduction);
    ASSERT_TRUE(p.load_current().ok());
    // These fields all belong to the campaign being left. They are filled first so that the checks
    // after the switch show them being cleared and not merely empty from the start.
    p.dravel = morvek_test::kit_stage_source();
    p.runtime.randomizer = native::randomizer::Active{};
    p.action = action::Retry{};
    p.loadout = Loadout{};
    p.previous_pad = kCross;
    ASSERT_TRUE(p.select_campaign(catalog, 1).ok());
    EXPECT_EQ(p.content.kind(), Content::Title);
    // The first load counted 1 and the switch 2: the generation runs on across campaigns and does
    // not start over.
    EXPECT_EQ(p.generation, 2u);
    EXPECT_EQ(p.origin, Origin::Title);
    EXPECT_EQ(p.run.progress, edited_progress());
    EXPECT_EQ(p.run.sequence, morvek_test::kSessionSequences[0]);
    EXPECT_EQ(p.save->path, catalog.path(1).value());
    EXPECT_FALSE(p.dravel || p.runtime.randomizer || p.action || p.loadout);
    EXPECT_EQ(p.previous_pad, 0);
    // Reading the catalog again from disk shows that the new active slot was stored, and the next
    // line that the caller's catalog agrees with it.
    EXPECT_EQ(campaign_saves::Catalog::load(dir / "m2.json").value().index.active, 1u);
    EXPECT_EQ(catalog.index.active, 1u);
}

TEST(Morvek2CampaignLoading, AFailedCampaignSwitchChangesNothing) {
    morvek_test::TempDir dir;
    // The catalog's folder is a plain file: nothing can be stored in it.
    auto catalog = campaign_saves::Catalog::load(dir / "m2.json").value();
    // This has to follow the catalog's load, which the test needs to succeed. From here on storing
    // fails.
    std::ofstream(catalog.dir) << "x";
    Playback p = created(morvek_test::kCampaignIntroduction);
    ASSERT_TRUE(p.load_current().ok());
    p.run.progress = edited_progress();
    const auto run = p.run;
    // Slot 0 exists and fails because the catalog cannot be stored; slot 5 fails earlier because
    // it is not in the index. Run, content, generation and active slot must come through both
    // attempts unchanged.
    EXPECT_FALSE(p.select_campaign(catalog, 0).ok());
    EXPECT_EQ(p.select_campaign(catalog, 5).error(), "Campaign no longer exists");
    EXPECT_EQ(p.run, run);
    EXPECT_EQ(p.content.kind(), Content::Introduction);
    EXPECT_EQ(p.generation, 1u);
    EXPECT_EQ(catalog.index.active, 0u);
}

// ---- The death hold ---------------------------------------------------------

struct HoldArea {
    Session session = morvek_test::native_session(morvek_test::kSessionSequences[0]);
    Campaign campaign = Campaign::load(SessionDisc::shared().input()).value();
    // Members are initialised in the order they are declared, so campaign must stay above run,
    // whose initialiser uses it. prepare_area puts the run into the area that finish_area later
    // leaves.
    campaign::Run run = [&] {
        campaign::Run r = campaign::Run::create(campaign, 0, morvek_test::kSessionSequences[0], 2, morvek_test::kNativeSessionSeed).value();
        EXPECT_TRUE(r.prepare_area(campaign).ok());
        return r;
    }();

    morvek_core::morvek2::actor::Actor& player() { return *session.world.player(); }
    // The player dead: HP 0 and the death motion at rest.
    HoldArea& dead(mission::Phase phase) {
        // Returns the area itself, so a test can chain a further change, such as another loop
        // count, onto the dead player.
        player().health = 0;
        player().motion.loops = -32768;
        session.world.mission.phase = std::move(phase);
        return *this;
    }
};

// The player has 0 HP in every row, so phase, outcome and motion decide. A finished phase with
// outcome Dead holds at once; an ending one holds only when the loop count is -32768, the motion
// at rest. Arrived and Detected do not hold.
TEST(Morvek2DeathHold, BeginsOnlyOnceThePlayerHasDiedByTheAreasEnding) {
    struct Case {
        const char* name;
        mission::Phase phase;
        int16_t loops;
        bool held;
    };
    const std::vector<Case> cases = {
        {"still playing", mission::phase::Playing{}, -32768, false},
        {"ending by death, motion at rest", mission::phase::Ending{mission::Outcome::Dead, 40, 9}, -32768, true},
        {"ending by death, motion running", mission::phase::Ending{mission::Outcome::Dead, 40, 9}, 0, false},
        {"ending otherwise", mission::phase::Ending{mission::Outcome::Arrived, 40, 9}, -32768, false},
        {"finished by death", mission::phase::Finished{mission::Outcome::Dead, 9}, 0, true},
        {"finished by detection", mission::phase::Finished{mission::Outcome::Detected, 9}, -32768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoldArea area;
        area.dead(c.phase).player().motion.loops = c.loops;
        death::Hold hold{.wait_after_death = true, .live_death_scene = false, .pending = std::nullopt};
        // begin has to work out where the run goes next without disturbing the session. Comparing
        // the encoded phase before and after shows that the area was left as it was.
        const auto bytes = codec::encode(area.session.world.mission.phase);
        ASSERT_TRUE(hold.begin(area.session, area.run, area.campaign).ok());
        EXPECT_EQ(hold.pending.has_value(), c.held);
        EXPECT_EQ(codec::encode(area.session.world.mission.phase), bytes);
        if (!c.held) continue;
        // The held run has left the area by its failure link; the playback's
        // own run has not moved.
        campaign::Run expected = area.run;
        // Repeats by hand what the hold is expected to do: finish a copy of the run with the phase
        // set to Finished by death, then put the real phase back. finish_area advances the copy
        // itself, so both the copy and the returned destination are compared.
        mission::Phase kept = area.session.world.mission.phase;
        area.session.world.mission.phase = mission::phase::Finished{mission::Outcome::Dead, 9};
        const auto destination = expected.finish_area(area.session.world, area.campaign);
        area.session.world.mission.phase = kept;
        ASSERT_TRUE(destination.ok());
        EXPECT_EQ(hold.pending->run, expected);
        EXPECT_EQ(hold.pending->destination, destination.value());
    }
}

TEST(Morvek2DeathHold, NeedsTheSettingALivingPlayerDoesNotAndTheFirstHoldStays) {
    HoldArea area;
    area.dead(mission::phase::Finished{mission::Outcome::Dead, 9});
    // A default hold has waiting switched off, so even a finished death begins nothing.
    death::Hold off;
    ASSERT_TRUE(off.begin(area.session, area.run, area.campaign).ok());
    EXPECT_FALSE(off.pending);

    // The phase still says Dead, but one point of health is enough to keep the hold from
    // beginning.
    area.player().health = 1;
    death::Hold on{.wait_after_death = true, .live_death_scene = true, .pending = std::nullopt};
    ASSERT_TRUE(on.begin(area.session, area.run, area.campaign).ok());
    EXPECT_FALSE(on.pending);

    area.player().health = 0;
    ASSERT_TRUE(on.begin(area.session, area.run, area.campaign).ok());
    ASSERT_TRUE(on.pending);
    // A copy, since a reference to pending would only be compared with itself. The second begin
    // brings a run with difficulty 3, which would show up here if it replaced the first.
    const death::Pending first = *on.pending;
    campaign::Run other = area.run;
    other.difficulty = 3;
    ASSERT_TRUE(on.begin(area.session, other, area.campaign).ok());
    EXPECT_EQ(*on.pending, first);
}

TEST(Morvek2DeathHold, AFinishingErrorBeginsNoHold) {
    HoldArea area;
    area.dead(mission::phase::Finished{mission::Outcome::Dead, 9});
    // The run now names another sequence than the session's area, so finishing is refused. begin
    // passes that error on and leaves pending empty, so no half-made hold remains.
    area.run.sequence = morvek_test::kSessionSequences[1];
    death::Hold hold{.wait_after_death = true, .live_death_scene = false, .pending = std::nullopt};
    EXPECT_EQ(hold.begin(area.session, area.run, area.campaign).error(), "Finishing a different Morvek 2 sequence");
    EXPECT_FALSE(hold.pending);
}

TEST(Morvek2DeathHold, BytesAreTheFlagsThePresenceTheRunAndTheDestination) {
    campaign::Run run;
    run.sequence = 7;
    run.difficulty = 2;
    const death::Hold hold{.wait_after_death = true,
                           .live_death_scene = false,
                           .pending = death::Pending{run, morvek_core::morvek2::campaign::destination::Sequence{7}}};
    // Two flag bytes, 1 and 0, then 1 for a present pending value. The encoded run follows, and
    // last the destination as its variant index 0 and the sequence 7.
    std::vector<uint8_t> expected = {1, 0, 1};
    const std::vector<uint8_t> run_bytes = codec::encode(run);
    expected.insert(expected.end(), run_bytes.begin(), run_bytes.end());
    expected.insert(expected.end(), {0, 7});  // Sequence, index 7
    EXPECT_EQ(codec::encode(hold), expected);
    EXPECT_EQ(codec::decode<death::Hold>(expected).value(), hold);
    // An absent pending value takes one zero byte with nothing after it, so the default hold is
    // three bytes long.
    EXPECT_EQ(codec::encode(death::Hold{}), (std::vector<uint8_t>{0, 0, 0}));

    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        std::string error;
    };
    // Each row damages one byte of the valid record. The destination fills the last two bytes, so
    // its variant index sits at size - 2, where 3 is past the last known alternative.
    const std::vector<Case> cases = {
        {"flag 2", 0, 2, "Invalid bool byte 2"},
        {"second flag 2", 1, 2, "Invalid bool byte 2"},
        {"presence 2", 2, 2, "Invalid option byte 2"},
        {"variant 3", expected.size() - 2, 3, "Unknown variant index 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = expected;
        bytes[c.at] = c.value;
        EXPECT_EQ(codec::decode<death::Hold>(bytes).error(), c.error);
    }
    // Tries every shorter prefix, from no bytes at all to one byte missing. All must give the same
    // error, wherever the cut falls; the full length is left out because it decodes, as checked
    // above.
    for (size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(expected.begin(), expected.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(codec::decode<death::Hold>(cut).error(), "Binary record ends early");
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign::loading_test
