/*
 * Drives Playback::step and checks which content follows, what the returned update reports and
 * what is left in the run. Builders load contents from the shared test disc and set their state by
 * hand, often to the moment of a decision, so that one step is enough to take it. Tables of cases
 * cover the transitions and the rules for pad input and queued actions. Later tests cover
 * failures, the hold after a death and the 3-D cutscenes, where the order in which a step uses up
 * its input matters. The last test plays a scripted campaign from the title twice and compares the
 * two step by step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/mission.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::campaign::playback_test {
namespace {

namespace codec = morvek_assets::codec;
namespace mission = morvek_core::morvek2::mission;
namespace progress = morvek_core::morvek2::progress;
namespace destination = morvek_core::morvek2::campaign::destination;
using morvek_core::morvek2::title::Choice;
using morvek_test::CampaignDisc;

// The playbacks from campaign_playback are expected to carry this same difficulty and the seed
// below, since the prologue test compares their run with both.
constexpr uint8_t kDifficulty = 2;
constexpr uint32_t kSeed = morvek_test::kNativeSessionSeed;
constexpr size_t kArea = morvek_test::kSessionSequences[0];  // hero 0's training start, map 3

using morvek_pc::morvek2::native::Content;

// The origin decides where leaving a screen leads. Cancelling the equipment goes back to the
// mission selection from the menu, but leaves the campaign when it was started at a sequence.
Playback created(size_t sequence, Origin origin) {
    Playback p = morvek_test::campaign_playback(sequence);
    p.origin = origin;
    return p;
}

// A title screen whose choice is already made, so the next step acts on it. `timed_out` takes
// precedence over the choice: with Campaign chosen it leads to the movie instead of the mission
// selection.
content::Title title(bool finished, Choice choice, bool timed_out = false) {
    content::Title c{title::Title::load(CampaignDisc::shared().input()).value()};
    c.screen.state.finished = finished;
    c.screen.state.choice = choice;
    c.screen.state.timed_out = timed_out;
    return c;
}

// A title movie that has just ended. `returns` picks what follows: another title movie when true,
// the title screen when false.
content::TitleMovie title_movie(bool returns) {
    content::TitleMovie c{film::Movie::open(CampaignDisc::shared().input(), std::nullopt).value(), returns};
    c.movie.finished = true;
    return c;
}

// The screen counts as done whether a mission was taken or the player went back; `cancelled` tells
// the two apart. The mission index goes into the cursor, from which the step reads it.
content::MissionSelection chosen(size_t hero, size_t mission_index, bool back = false) {
    content::MissionSelection c{
        selection::Selection::load(CampaignDisc::shared().input(), progress::Progress{}, false).value()};
    c.screen.state.done = true;
    c.screen.state.cancelled = back;
    c.screen.state.hero = hero;
    c.screen.state.cursor = mission_index;
    return c;
}

content::Prologue prologue(bool finished) {
    content::Prologue c{film::Prologue::load(CampaignDisc::shared().input()).value()};
    c.prologue.state.done = finished;
    return c;
}

// Both ways out set `done`, so only the outcome separates a confirmed choice, which goes on to the
// area, from a cancelled one.
content::Equipment equipment(bool cancelled) {
    content::Equipment c{
        equipment::Selection::load(CampaignDisc::shared().input(), 0, 3, progress::Progress{}.stock[0]).value()};
    c.screen.state.done = true;
    c.screen.state.outcome = cancelled ? morvek_core::morvek2::equipment::kLeft
                                       : morvek_core::morvek2::equipment::kConfirmed;
    return c;
}

// Leaving is a finished introduction with `skipped` set as well. Without that flag the same phase
// leads on to the movie.
content::Introduction introduction(bool leave) {
    content::Introduction c{film::Introduction::load(CampaignDisc::shared().input(), morvek_test::kCampaignIntroductionNumber).value()};
    c.introduction.state.phase = morvek_core::morvek2::introduction::Phase::Finished;
    c.introduction.state.skipped = leave;
    return c;
}

// `finished` says that the movie is over and `skip` that the player left it: with skip the step
// goes to the title or out of the campaign, without it the campaign goes on to what follows.
content::Movie movie(bool finished, bool skip) {
    content::Movie c{film::Movie::open(CampaignDisc::shared().input(), std::nullopt).value()};
    c.movie.finished = finished;
    c.movie.skip = skip;
    return c;
}

// `pending` is the choice already made: 0 continues, 1 retries, 2 goes back, and none leaves the
// screen waiting. The countdown is left as loaded, so a pending choice acts on the very next step.
content::Results results(std::optional<uint8_t> pending) {
    content::Results c{results::Results::load(CampaignDisc::shared().input(), progress::Results{}).value()};
    c.screen.pending = pending;
    return c;
}

// The training start's area, finished with `outcome`.
content::Gameplay finished_area(mission::Outcome outcome) {
    content::Gameplay c{morvek_test::native_session(kArea)};
    c.session.world.mission.phase = mission::phase::Finished{outcome, 30};
    return c;
}

// The part of an update that the table compares. Each flag defaults to false, so a row names only
// those it expects, and sounds and music are not looked at.
struct Flags {
    bool transition = false;
    bool leave = false;
    bool open_settings = false;
    bool operator==(const Flags&) const = default;
};

TEST(Morvek2CampaignPlayback, EveryTransitionOfTheTable) {
    struct Case {
        const char* name;
        size_t sequence;  // the run's
        Origin origin;
        std::function<void(Playback&)> setup;
        uint16_t pad;
        // The kind of content after the step. It may equal the kind before it, so it cannot show
        // on its own whether the content was replaced.
        Content tag;
        Flags flags;
        // Tells a reload from no change: the editor choice ends on a fresh title and counts 1,
        // while leaving the title also ends on a title but counts 0.
        uint64_t generations;  // content replacements
    };
    // The content is captured by value and copied into the playback when the row runs, so the row
    // owns its state until then.
    const auto set = [](auto c) { return [c](Playback& p) { p.content.value = c; }; };
    const auto with_action = [](auto c, Action a) {
        return [c, a](Playback& p) {
            p.content.value = c;
            p.action = a;
        };
    };
    // Each row is one decision. For example, equipment cancelled from the menu replaces the
    // content with the selection, so it has a transition and one generation. Cancelled at a
    // sequence there is no menu to return to, so the update asks to leave and the content stays,
    // with no generation counted.
    const std::vector<Case> cases = {
        {"title: attract", kArea, Origin::Title, set(title(true, Choice::Campaign, true)), 0, Content::TitleMovie, {}, 1},
        {"title: start", kArea, Origin::Title, set(title(true, Choice::Campaign)), 0, Content::MissionSelection, {}, 1},
        {"title: editor", kArea, Origin::Title, set(title(true, Choice::MissionEditor)), 0, Content::Title, {}, 1},
        {"title: settings", kArea, Origin::Title, set(title(true, Choice::PcSettings)), 0, Content::Title,
         {.open_settings = true}, 1},
        {"title: leave", kArea, Origin::Title, with_action(title(false, Choice::Campaign), action::Leave{}), 0,
         Content::Title, {.leave = true}, 0},
        {"opening movie ends", kArea, Origin::Title, set(title_movie(true)), 0, Content::TitleMovie, {}, 1},
        {"title movie ends", kArea, Origin::Title, set(title_movie(false)), 0, Content::Title, {}, 1},
        {"selection: back", kArea, Origin::Menu, set(chosen(0, 0, true)), 0, Content::Title, {}, 1},
        {"selection: hero 2", kArea, Origin::Menu, set(chosen(2, 0)), 0, Content::Equipment, {.transition = true}, 1},
        {"selection: hero 0's first start", kArea, Origin::Menu, set(chosen(0, 3)), 0, Content::Prologue,
         {.transition = true}, 1},
        {"prologue ends", morvek_test::kCampaignIntroduction, Origin::Menu, set(prologue(true)), 0, Content::Introduction,
         {.transition = true}, 1},
        {"equipment done", kArea, Origin::Menu,
         [&](Playback& p) {
             // The area was prepared when the screen opened.
             ASSERT_TRUE(p.run.prepare_area(p.campaign).ok());
             p.content.value = equipment(false);
         },
         0, Content::Gameplay, {.transition = true}, 1},
        {"equipment cancelled, from the menu", kArea, Origin::Menu, set(equipment(true)), 0, Content::MissionSelection,
         {.transition = true}, 1},
        {"equipment cancelled, at a sequence", kArea, Origin::Sequence, set(equipment(true)), 0, Content::Equipment,
         {.leave = true}, 0},
        {"area finished", kArea, Origin::Menu, set(finished_area(mission::Outcome::Arrived)), 0, Content::Results,
         {.transition = true}, 1},
        {"area failed", kArea, Origin::Menu, set(finished_area(mission::Outcome::Dead)), 0, Content::MissionFailed,
         {.transition = true}, 1},
        {"introduction ends", morvek_test::kCampaignIntroduction, Origin::Menu, set(introduction(false)), 0, Content::Movie,
         {.transition = true}, 1},
        {"introduction left, from the title", morvek_test::kCampaignIntroduction, Origin::Title,
         set(introduction(true)), 0, Content::Title, {.transition = true}, 1},
        {"introduction left, at a sequence", morvek_test::kCampaignIntroduction, Origin::Sequence,
         set(introduction(true)), 0, Content::Introduction, {.transition = true, .leave = true}, 0},
        {"movie ends", morvek_test::kCampaignIntroduction, Origin::Menu, set(movie(true, false)), 0, Content::Movie,
         {.transition = true}, 1},
        {"movie left", morvek_test::kCampaignIntroduction, Origin::Menu, set(movie(true, true)), 0, Content::Title,
         {.transition = true}, 1},
        {"results: continue, at a sequence", morvek_test::kCampaignResults, Origin::Sequence, set(results(0)), 0,
         Content::CampaignComplete, {.transition = true}, 1},
        {"results: continue, from the menu", morvek_test::kCampaignResults, Origin::Menu, set(results(0)), 0,
         Content::Title, {.transition = true}, 1},
        {"results: retry", morvek_test::kCampaignResults, Origin::Menu, set(results(1)), 0, Content::Gameplay,
         {.transition = true}, 1},
        {"results: back", morvek_test::kCampaignResults, Origin::Menu, set(results(2)), 0, Content::MissionSelection,
         {.transition = true}, 1},
        {"failed: retry", morvek_test::kCampaignFirstArea, Origin::Menu,
         with_action(content::MissionFailed{}, action::Retry{}), 0, Content::Gameplay, {.transition = true}, 1},
        {"failed: leave at a sequence", morvek_test::kCampaignFirstArea, Origin::Sequence,
         with_action(content::MissionFailed{}, action::Leave{}), 0, Content::MissionFailed, {.leave = true}, 0},
        {"complete: Cross", morvek_test::kCampaignFirstArea, Origin::Menu, set(content::CampaignComplete{}), kCross,
         Content::MissionSelection, {.transition = true}, 1},
        {"complete: Start", morvek_test::kCampaignFirstArea, Origin::Menu, set(content::CampaignComplete{}), kStart,
         Content::Gameplay, {.transition = true}, 1},
        {"to the selection", morvek_test::kCampaignFirstArea, Origin::Sequence,
         with_action(content::CampaignComplete{}, action::ToMissionSelection{}), 0, Content::MissionSelection,
         {.transition = true}, 1},
        {"to the selection from a hosted stage", morvek_test::kCampaignFirstArea, Origin::Sequence,
         [&](Playback& p) {
             // This row sets no content, so the playback keeps the CampaignComplete it was created
             // with. With a hosted stage present the same action that reloads the selection in the
             // row above only asks to leave.
             p.action = action::ToMissionSelection{};
             p.dravel = morvek_test::kit_stage_source();
         },
         0, Content::CampaignComplete, {.transition = true, .leave = true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = created(c.sequence, c.origin);
        c.setup(p);
        // Read after the setup, so that whatever the setup does to the playback is not counted as
        // the step's work.
        const uint64_t generation = p.generation;
        const auto update = p.step(c.pad);
        ASSERT_TRUE(update.ok()) << update.error();
        EXPECT_EQ(p.content.kind(), c.tag);
        EXPECT_EQ((Flags{update.value().transition, update.value().leave, update.value().open_settings}), c.flags);
        EXPECT_EQ(p.generation - generation, c.generations);
        // A step that succeeds uses up the queued action in each of these rows, even where the
        // content stays, so it cannot act a second time.
        EXPECT_FALSE(p.action);
        // The pad is remembered because the next step compares against it to tell a new press from
        // a held button.
        EXPECT_EQ(p.previous_pad, c.pad);
    }
}

TEST(Morvek2CampaignPlayback, TheTitleSwitchesRaiseTheNoticeAndFadeIn) {
    Playback p = created(kArea, Origin::Title);
    p.content.value = title(true, Choice::MissionEditor);
    ASSERT_TRUE(p.step(0).ok());
    EXPECT_TRUE(std::get<content::Title>(p.content.value).screen.state.notice);
    p.content.value = title_movie(false);
    ASSERT_TRUE(p.step(0).ok());
    // A title reached from its movie starts its fade at 0 and shows no notice. The notice belongs
    // to the editor choice alone and must not survive into the newly loaded title.
    EXPECT_EQ(std::get<content::Title>(p.content.value).screen.state.fade, 0);
    EXPECT_FALSE(std::get<content::Title>(p.content.value).screen.state.notice);
}

TEST(Morvek2CampaignPlayback, AResultsChoiceActsThirtyStepsLaterWithOneSound) {
    Playback p = created(morvek_test::kCampaignResults, Origin::Sequence);
    p.content.value = results(std::nullopt);
    // The press is noted here and its sound is played at once, but the content does not change
    // yet.
    const auto first = p.step(kCircle);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.value().sounds.size(), 1u);
    // Comparing the encoded form checks each encoded field of the sound in one go.
    EXPECT_EQ(codec::encode(first.value().sounds[0].sound), (std::vector<uint8_t>{2, 0, 36, 127, 127}));
    EXPECT_FALSE(first.value().sounds[0].bank);
    // The press starts a countdown of 30. Steps 1 to 29 after it must leave the screen as it is,
    // and the thirtieth, the call after this loop, acts.
    for (int step = 1; step < 30; ++step) {
        SCOPED_TRACE(step);
        // A second press, even after a release, changes nothing.
        const auto update = p.step(step % 2 ? 0 : kStart);
        ASSERT_TRUE(update.ok());
        EXPECT_TRUE(update.value().sounds.empty());
        ASSERT_EQ(p.content.kind(), Content::Results);
        // Start pressed on this screen would choose 1. The value staying at Circle's 0 shows that
        // the first choice is locked while the countdown runs.
        EXPECT_EQ(std::get<content::Results>(p.content.value).screen.pending, 0);
    }
    const auto acting = p.step(0);
    ASSERT_TRUE(acting.ok());
    EXPECT_TRUE(acting.value().transition);
    EXPECT_EQ(p.content.kind(), Content::CampaignComplete);
}

TEST(Morvek2CampaignPlayback, OnlyAnExactPressAfterARestChoosesOnTheResults) {
    struct Case {
        const char* name;
        uint16_t previous;
        uint16_t pad;
        std::optional<Action> action;
        std::optional<uint8_t> choice;
    };
    // A press counts only when the previous pad was empty and the mask is exactly one of the
    // accepted ones. Circle together with 0x8000 is refused, and so is Circle after 0x0010. A
    // queued action does not depend on the pad, so the retry gives 1 in the same situation.
    const std::vector<Case> cases = {
        {"Circle", 0, kCircle, std::nullopt, 0},
        {"Start", 0, kStart, std::nullopt, 1},
        {"Cross", 0, kCross, std::nullopt, 2},
        {"Start and Select", 0, kStart | kSelect, std::nullopt, 2},
        {"Circle and Square", 0, kCircle | 0x8000, std::nullopt, std::nullopt},
        {"Circle after a press", 0x0010, kCircle, std::nullopt, std::nullopt},
        {"Select", 0, kSelect, std::nullopt, std::nullopt},
        {"a queued retry wins", 0x0010, kCircle, action::Retry{}, 1},
        {"a queued leave", 0, 0, action::Leave{}, 2},
        {"another action", 0, 0, action::ToMissionSelection{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = created(morvek_test::kCampaignResults, Origin::Sequence);
        p.content.value = results(std::nullopt);
        p.previous_pad = c.previous;
        if (c.action && std::holds_alternative<action::ToMissionSelection>(*c.action)) {
            // Consumed by step 3 before the results see it.
            p.action = c.action;
            ASSERT_TRUE(p.step(c.pad).ok());
            EXPECT_EQ(p.content.kind(), Content::MissionSelection);
            // The content is no longer a results screen, so the std::get below would throw.
            continue;
        }
        p.action = c.action;
        const auto update = p.step(c.pad);
        ASSERT_TRUE(update.ok());
        const auto& screen = std::get<content::Results>(p.content.value).screen;
        EXPECT_EQ(screen.pending, c.choice);
        // The countdown starts together with the choice and stays at 0 without one, so the two can
        // be checked as a pair.
        EXPECT_EQ(screen.countdown, c.choice ? 30 : 0);
        EXPECT_EQ(update.value().sounds.size(), c.choice ? 1u : 0u);
    }
}

TEST(Morvek2CampaignPlayback, OnTheEndPanelsCrossWinsOverCircleAndStart) {
    struct Case {
        const char* name;
        uint16_t pad;
        std::optional<Action> action;
        Content tag;
    };
    // Unlike the results screen, these panels accept a button within a combination, so a rule for
    // ties is needed: Cross with Circle goes to the selection, while Circle alone retries. A
    // queued Continue has no meaning here and changes nothing.
    const std::vector<Case> cases = {
        {"Cross and Circle", kCross | kCircle, std::nullopt, Content::MissionSelection},
        {"Cross and Start", kCross | kStart, std::nullopt, Content::MissionSelection},
        {"Circle", kCircle, std::nullopt, Content::Gameplay},
        {"Start", kStart, std::nullopt, Content::Gameplay},
        {"nothing", 0, std::nullopt, Content::MissionFailed},
        {"Select", kSelect, std::nullopt, Content::MissionFailed},
        {"a queued retry", 0, action::Retry{}, Content::Gameplay},
        {"a queued continue", 0, action::Continue{}, Content::MissionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = created(morvek_test::kCampaignFirstArea, Origin::Menu);
        p.content.value = content::MissionFailed{};
        p.action = c.action;
        ASSERT_TRUE(p.step(c.pad).ok());
        EXPECT_EQ(p.content.kind(), c.tag);
    }
    // Held buttons are not new presses.
    Playback p = created(morvek_test::kCampaignFirstArea, Origin::Menu);
    p.content.value = content::CampaignComplete{};
    // The same mask before and now leaves no newly pressed button, so the Cross that would
    // otherwise open the selection is ignored.
    p.previous_pad = kCross;
    ASSERT_TRUE(p.step(kCross).ok());
    EXPECT_EQ(p.content.kind(), Content::CampaignComplete);
}

TEST(Morvek2CampaignPlayback, OnlyHeroesZeroAndOneSeeTheirPrologueWhileTheirRecordIsOpen) {
    struct Case {
        const char* name;
        size_t hero;
        size_t mission;
        int32_t record;
        Content tag;
    };
    // The record alone decides for heroes 0 and 1. A time of 1200 and the closed mark both count
    // as not open and skip the prologue. Hero 2 goes to the equipment even with an open record.
    const std::vector<Case> cases = {
        {"hero 0, open", 0, 3, progress::kOpen, Content::Prologue},
        {"hero 0, recorded", 0, 3, 1200, Content::Introduction},
        {"hero 1, open", 1, 2, progress::kOpen, Content::Prologue},
        {"hero 1, recorded", 1, 2, progress::kClosed, Content::Introduction},
        {"hero 2, open", 2, 0, progress::kOpen, Content::Equipment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = created(kArea, Origin::Menu);
        content::MissionSelection screen = chosen(c.hero, c.mission);
        screen.screen.state.progress.records[c.hero][0].time_tenths = c.record;
        // A marker in another hero's stock. Finding it in the run afterwards shows that the
        // screen's whole progress is taken over, not just the chosen hero's part.
        screen.screen.state.progress.stock[1].items[3] = 9;
        p.content.value = std::move(screen);
        ASSERT_TRUE(p.step(0).ok());
        EXPECT_EQ(p.content.kind(), c.tag);
        EXPECT_EQ(p.run.hero, c.hero);
        EXPECT_EQ(p.run.mission, c.mission);
        EXPECT_EQ(p.run.progress.stock[1].items[3], 9);
        // Leaving the selection must not disturb the run's generator or its difficulty.
        EXPECT_EQ(p.run.random.seed, kSeed);
        EXPECT_EQ(p.run.difficulty, kDifficulty);
    }
}

TEST(Morvek2CampaignPlayback, AMissionWithoutAStartIsRefusedWithTheProgressTaken) {
    Playback p = created(kArea, Origin::Menu);
    // Hero 2 has no start for mission 5, so looking it up fails after the progress has been copied
    // but before the hero is stored. That order is what the checks below pin down: the unlock
    // arrives in the run and the hero stays 0, not 2.
    content::MissionSelection screen = chosen(2, 5);
    screen.screen.state.progress.brennomar_unlocked = true;
    p.content.value = std::move(screen);
    EXPECT_EQ(p.step(0).error(), "Missing Japanese mission start");
    EXPECT_EQ(p.content.kind(), Content::MissionSelection);
    EXPECT_TRUE(p.run.progress.brennomar_unlocked);
    EXPECT_EQ(p.run.hero, 0u);
}

TEST(Morvek2CampaignPlayback, TheMoviesLastRunningStepDecidesWhetherItLeaves) {
    struct Case {
        const char* name;
        std::vector<uint16_t> pads;  // the running steps
        Content tag;
        bool leave;
    };
    // The twelve pictures end the movie on its 22nd tick.
    std::vector<uint16_t> to_the_end(21, 0);
    // With the 21 idle steps before it, this pad falls on the 22nd tick, the one on which the
    // movie ends by itself. The natural end wins, so buttons that would otherwise leave are
    // ignored.
    to_the_end.push_back(kStart | kSelect | kCross);
    const std::vector<Case> cases = {
        {"Start alone", {0, kStart}, Content::Movie, false},
        {"Start and Select", {0, kStart | kSelect}, Content::Movie, true},
        {"its end with Start, Select and Cross held", to_the_end, Content::Movie, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = created(morvek_test::kCampaignIntroduction, Origin::Sequence);
        p.content.value = content::Movie{film::Movie::load(CampaignDisc::shared().input(), morvek_test::kCampaignMovieNumber).value()};
        for (uint16_t pad : c.pads) ASSERT_TRUE(p.step(pad).ok());
        ASSERT_TRUE(std::get<content::Movie>(p.content.value).movie.finished);
        // The movie is already finished here. This extra step only carries out what the last
        // running step decided, so its own empty pad does not matter.
        const auto update = p.step(0);
        ASSERT_TRUE(update.ok());
        // Left at a sequence: out of the campaign, the content stays.
        EXPECT_EQ(update.value().leave, c.leave);
        EXPECT_EQ(p.content.kind(), c.tag);
    }
}

TEST(Morvek2CampaignPlayback, AFailingLoaderLeavesTheContentButConsumesTheStep) {
    Playback p = created(kArea, Origin::Menu);
    p.content.value = prologue(true);
    // No such sequence exists, so loading what follows the prologue fails.
    p.run.sequence = 400;
    p.action = action::Continue{};
    p.previous_pad = kCross;
    EXPECT_EQ(p.step(kCircle).error(), "Missing Morvek 2 campaign sequence");
    EXPECT_EQ(p.content.kind(), Content::Prologue);
    // The generation still being 0 proves that the old prologue was kept and not replaced by a
    // reload of the same kind.
    EXPECT_EQ(p.generation, 0u);
    // The failed step has still used up its input. The next step sees Circle as held and finds no
    // action queued, so nothing is repeated by accident.
    EXPECT_EQ(p.previous_pad, kCircle);
    EXPECT_FALSE(p.action);
}

TEST(Morvek2CampaignPlayback, ARandomizerStartFailureLeavesTheActionQueued) {
    Playback p = created(morvek_test::kCampaignFirstArea, Origin::Sequence);
    p.content.value = content::MissionFailed{};
    p.runtime.randomizer = native::randomizer::Active{};
    p.action = action::Retry{};
    // Here the error comes before the step takes its input, unlike a failing loader. The retry
    // stays queued, and the previous pad stays 0 although Circle was passed, so the same step can
    // be tried again.
    EXPECT_FALSE(p.step(kCircle).ok());
    EXPECT_EQ(p.action, Action(action::Retry{}));
    EXPECT_EQ(p.previous_pad, 0);
    EXPECT_EQ(p.content.kind(), Content::MissionFailed);
    // Decisions the gate does not take go on with the step.
    p.action = action::Continue{};
    p.content.value = content::MissionFailed{};
    ASSERT_TRUE(p.step(0).ok());
    EXPECT_EQ(p.content.kind(), Content::MissionFailed);
    EXPECT_FALSE(p.action);
}

TEST(Morvek2CampaignPlayback, EndingARandomizerRunOnItsEndScreenIsATransitionOnly) {
    for (const Action& a : {Action(action::Leave{}), Action(action::ToMissionSelection{})}) {
        Playback p = created(morvek_test::kCampaignFirstArea, Origin::Sequence);
        p.content.value = content::MissionFailed{};
        p.runtime.randomizer = native::randomizer::Active{};
        p.action = a;
        const auto update = p.step(0);
        ASSERT_TRUE(update.ok());
        // The whole update is compared, so the step may report no sound and no music either.
        // `leave` stays false even for the Leave action, because ending the run is not leaving the
        // campaign.
        EXPECT_EQ(update.value(), (Update{.sounds = {}, .dravel_sounds = {}, .music = nullptr, .transition = true,
                                          .leave = false, .open_settings = false}));
        EXPECT_EQ(p.content.kind(), Content::MissionFailed);
    }
}

// ---- Gameplay and the death hold --------------------------------------------

Playback dying(bool wait, bool live) {
    // An area whose hero is dead while the mission is still in its Ending phase, not yet Finished.
    // With `wait` set, the first step raises the hold from this state; without it the area runs on
    // to its end.
    Playback p = created(kArea, Origin::Menu);
    content::Gameplay area{morvek_test::native_session(kArea)};
    auto& player = *area.session.world.player();
    player.health = 0;
    player.motion.loops = -32768;
    area.session.world.mission.phase = mission::phase::Ending{mission::Outcome::Dead, 50, 20};
    // `player` refers into `area`, so the edits must come before this move.
    p.content.value = std::move(area);
    p.hold.wait_after_death = wait;
    p.hold.live_death_scene = live;
    return p;
}

TEST(Morvek2CampaignPlayback, AHoldWaitsForContinueAndThenAppliesItsDestination) {
    Playback p = dying(true, false);
    const campaign::Run before = p.run;
    ASSERT_TRUE(p.step(0).ok());
    ASSERT_TRUE(p.hold.pending);
    // Copied because the release clears the pending hold. It carries the run and the destination
    // that take effect later, while the playback's own run must stay as it was before the death.
    const death::Pending held = *p.hold.pending;
    EXPECT_EQ(p.run, before);
    for (int i = 0; i < 3; ++i) {
        // Circle retries on the failed panel but does nothing here, since the hold listens to the
        // queued Continue and not to the pad.
        const auto waiting = p.step(kCircle);
        ASSERT_TRUE(waiting.ok());
        EXPECT_FALSE(waiting.value().transition);
        EXPECT_EQ(p.content.kind(), Content::Gameplay);
    }
    p.action = action::Continue{};
    const auto released = p.step(0);
    ASSERT_TRUE(released.ok());
    EXPECT_TRUE(released.value().transition);
    EXPECT_FALSE(p.hold.pending);
    EXPECT_EQ(p.run, held.run);
    EXPECT_EQ(held.destination, Destination(destination::MissionFailed{}));
    EXPECT_EQ(p.content.kind(), Content::MissionFailed);
}

TEST(Morvek2CampaignPlayback, APendingHoldIsReleasedOnceTheSettingIsOff) {
    Playback p = dying(true, true);
    ASSERT_TRUE(p.step(0).ok());
    ASSERT_TRUE(p.hold.pending);
    // Turning the setting off stands in for Continue, so a hold that is already pending cannot
    // strand the player in the area.
    p.hold.wait_after_death = false;
    const auto released = p.step(0);
    ASSERT_TRUE(released.ok());
    EXPECT_TRUE(released.value().transition);
    EXPECT_EQ(p.content.kind(), Content::MissionFailed);

    // Without the setting the area runs to its end and moves on at once.
    Playback q = dying(false, false);
    // The bound of 60 steps turns an area that never ends into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 60 && q.content.kind() == Content::Gameplay; ++i) ASSERT_TRUE(q.step(0).ok());
    EXPECT_FALSE(q.hold.pending);
    EXPECT_EQ(q.content.kind(), Content::MissionFailed);
}

TEST(Morvek2CampaignPlayback, ALiveDeathSceneRunsTheWorldWhileTheHoldWaits) {
    for (bool live : {false, true}) {
        SCOPED_TRACE(live);
        Playback p = dying(true, live);
        ASSERT_TRUE(p.step(0).ok());
        // Copied as a number, after the step that raised the hold, so the next step's effect is
        // measured alone: one tick more with the live scene, none without it.
        const uint32_t tick = std::get<content::Gameplay>(p.content.value).session.world.tick;
        ASSERT_TRUE(p.step(0).ok());
        // Fetched again after the step, because a step may replace the content and leave an older
        // reference dangling.
        const auto& session = std::get<content::Gameplay>(p.content.value).session;
        EXPECT_EQ(session.world.tick, live ? tick + 1 : tick);
        EXPECT_TRUE(std::holds_alternative<mission::phase::Ending>(session.world.mission.phase));
    }
}

TEST(Morvek2CampaignPlayback, GameplayHandsTheSettingsToTheSession) {
    Playback p = created(kArea, Origin::Menu);
    p.content.value = content::Gameplay{morvek_test::native_session(kArea)};
    p.circle_action = morvek_core::input::CircleAction::Crouch;
    p.bleeding.enabled = true;
    p.bleeding.chance = 250;  // clamped by the world
    ASSERT_TRUE(p.step(0).ok());
    const auto& session = std::get<content::Gameplay>(p.content.value).session;
    EXPECT_EQ(session.circle_action, morvek_core::input::CircleAction::Crouch);
    // The limit is written back to the playback's own setting, not just applied inside the
    // session: 250 goes in and 100 is read here.
    EXPECT_EQ(p.bleeding.chance, 100);
}

// ---- 3-D cutscenes ------------------------------------------------------------
// The scene's clock is set by hand: these rules hold whatever the scene's
// own step does to it.

Playback story(Origin origin = Origin::Menu) {
    Playback p = created(morvek_test::kCampaignStory, origin);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(p.load_current().ok());
    return p;
}

// The reference is good only while the story is the content. Once a step has moved on, std::get
// throws here.
content::Story& scene(Playback& p) { return std::get<content::Story>(p.content.value); }

TEST(Morvek2CampaignPlayback, AStoryLoadsForItsSequenceAndEvent) {
    Playback p = story();
    ASSERT_EQ(p.content.kind(), Content::Story);
    const auto& host = scene(p).host;
    EXPECT_EQ(host.sequence, morvek_test::kCampaignStory);
    EXPECT_EQ(host.event, morvek_test::kStoryEvent);
    // Loading counts as a replacement: a created playback starts at 0 and load_current raises it
    // to 1.
    EXPECT_EQ(p.generation, 1u);
    EXPECT_FALSE(host.playback.ending);
}

TEST(Morvek2CampaignPlayback, AStoryExitsAtItsEndOrByCircleOrCrossFromItsSecondFrame) {
    const int16_t length = int16_t(morvek_test::kStoryFrames);
    struct Case {
        const char* name;
        int16_t frame;
        uint16_t previous;
        uint16_t pad;
        bool exits;
        bool skip;
    };
    // Only a new press of Circle or Cross exits early, and only Cross marks the exit as a skip. At
    // the end the story exits whatever the pad holds, and a Cross held since before is not a new
    // press, so that exit is no skip. Frame -1 lies before the first picture, where Circle is
    // still ignored.
    const std::vector<Case> cases = {
        {"at the end without input", length, 0, 0, true, false},
        {"at the end with Cross held", length, kCross, kCross, true, false},
        {"Circle", 10, 0, kCircle, true, false},
        {"Cross", 10, 0, kCross, true, true},
        {"Circle held", 10, kCircle, kCircle, false, false},
        {"Start", 10, 0, kStart, false, false},
        {"Circle before the first frame", -1, 0, kCircle, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = story();
        scene(p).host.playback.frame = c.frame;
        p.previous_pad = c.previous;
        const auto update = p.step(c.pad);
        ASSERT_TRUE(update.ok()) << update.error();
        // An exit only starts the ending. The content is still the story after this step, although
        // the transition is already reported.
        const auto& ending = scene(p).host.playback.ending;
        EXPECT_EQ(ending.has_value(), c.exits);
        EXPECT_EQ(update.value().transition, c.exits);
        if (ending) {
            EXPECT_EQ(ending->skip, c.skip);
            // The exit leads into the area after the story.
            EXPECT_TRUE(ending->gameplay);
        }
    }
}

TEST(Morvek2CampaignPlayback, AnEndedStoryHandsItsGeneratorBackAndAdvancesTheRun) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        Playback p = story();
        auto& playback = scene(p).host.playback;
        playback.random = morvek_core::random::Random(0xBEEF);
        // A completed ending makes the next step move on, so the test does not have to play the
        // closing steps.
        playback.ending = morvek_core::morvek2::story::playback::Ending{.age = 16, .skip = skip, .gameplay = true,
                                                                        .complete = true};
        const auto update = p.step(0);
        ASSERT_TRUE(update.ok()) << update.error();
        EXPECT_TRUE(update.value().transition);
        EXPECT_EQ(p.content.kind(), Content::Gameplay);
        EXPECT_EQ(p.run.sequence, morvek_test::kCampaignFirstArea);
        // The scene runs on its own generator. Finding its value in the run shows that it was
        // handed back, so random numbers in the area continue from where the story stopped.
        EXPECT_EQ(p.run.random.seed, 0xBEEFu);
    }
}

TEST(Morvek2CampaignPlayback, ASkippedStoryLooksPastTheStoriesAfterIt) {
    struct Case {
        const char* name;
        uint16_t pad;
        bool cycle;
        bool gameplay;  // the exit leads into gameplay
    };
    // Cross follows the chain across stories, so story, story, area counts as leading into
    // gameplay. Circle looks at the next sequence only, which is a story. In the third row the two
    // stories lead to each other, so the search has to stop by itself and report no gameplay.
    const std::vector<Case> cases = {
        {"skipped: past the next story to the area", kCross, false, true},
        {"left: into the next story", kCircle, false, false},
        {"skipped around a cycle of stories", kCross, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = story();
        // The story is followed by another one, then the area (or by one
        // leading back to it).
        auto& sequences = p.campaign.sequences;
        // Rewires the loaded campaign so that the story leads to a sequence the tests do not
        // otherwise reach, which the next line turns into a second story.
        sequences[morvek_test::kCampaignStory].next = morvek_test::kCampaignUnreached;
        sequences[morvek_test::kCampaignUnreached].kind = morvek_assets::morvek2::campaign::kind::Story{};
        sequences[morvek_test::kCampaignUnreached].next =
            c.cycle ? morvek_test::kCampaignStory : morvek_test::kCampaignFirstArea;
        // Frame 10 is late enough for a button to count; a story still before its first frame
        // would ignore it.
        scene(p).host.playback.frame = 10;
        const auto update = p.step(c.pad);
        ASSERT_TRUE(update.ok()) << update.error();
        ASSERT_TRUE(scene(p).host.playback.ending);
        EXPECT_EQ(scene(p).host.playback.ending->gameplay, c.gameplay);
    }
}

// Title → selection → prologue → equipment → gameplay over a scripted pad.
std::vector<std::tuple<uint64_t, Content, std::vector<uint8_t>>> scripted_run() {
    auto p = Playback::title(CampaignDisc::shared().input(), kDifficulty, kSeed, std::nullopt);
    EXPECT_TRUE(p.ok()) << p.error();
    std::vector<std::tuple<uint64_t, Content, std::vector<uint8_t>>> trace;
    // The pad depends on the step number alone, which makes the run repeatable. 37 and 11 share no
    // factor, so Circle falls on each eleventh step: 0, 11, 22 and so on. Cross falls on steps 5,
    // 102, 199 and so on. Each button is down for a single step and then released, so each is a
    // new press.
    for (uint32_t step = 0; step < 600; ++step) {
        // Start readies the equipment screen.
        const uint16_t pad = uint16_t((step * 37 % 11 == 0 ? kCircle : 0) | (step % 97 == 5 ? kCross : 0) |
                                      (step % 13 == 3 ? 0x0010 : 0) | (step % 29 == 7 ? 0x0008 : 0));
        const auto update = p.value().step(pad);
        EXPECT_TRUE(update.ok()) << update.error();
        // Stops at the first failed step. The trace is then shorter than 600, which the size check
        // in the test below catches.
        if (!update.ok()) break;
        // The whole run is kept in encoded form for each step, so a difference shows at the step
        // where it arises, even if both runs end in the same place.
        trace.emplace_back(p.value().generation, p.value().content.kind(), codec::encode(p.value().run));
    }
    return trace;
}

TEST(Morvek2CampaignPlayback, AScriptedCampaignReplaysExactly) {
    const auto first = scripted_run();
    // Has to be fatal, since back() on an empty trace is undefined.
    ASSERT_EQ(first.size(), 600u);
    EXPECT_EQ(std::get<1>(first.back()), Content::Gameplay);
    // A lower bound on content replacements, so that a run which hardly left the title could not
    // pass by being equal to itself.
    EXPECT_GE(std::get<0>(first.back()), 5u);
    EXPECT_EQ(scripted_run(), first);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign::playback_test
