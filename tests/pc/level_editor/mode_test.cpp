// Level Studio inside the application on the kit: opening it over the
// title, the preview and the playtest, what a refresh rebuilds, a
// playtest's end and its time, the events' cues, and leaving with the main
// game put back as it was.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/audio/bank.h"
#include "core/game/game.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/window/application.h"
#include "pc/source/disc_source.h"
#include "pc/storage/storage.h"
#include "tests/support/application_builder.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/studio_project.h"

namespace morvek_pc::window {
// Named: its batch holds other files' helpers of the same names.
namespace studio_mode_test {

using level_editor::Command;
using morvek_test::ApplicationBuilder;
namespace studio_fixture = morvek_test::studio;
namespace project = level_editor::project;
namespace actions = level_editor::project::actions;
namespace triggers = level_editor::project::triggers;
using Outcome = morvek_core::game::events::Outcome;

// Folds a Status into one string, so that a failed comparison prints the error itself and not just
// false. error() is read only when ok() is false.
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }

// The kit's title with Level Studio opened on its first-start project.
std::unique_ptr<Application> studio_open(ApplicationBuilder& b) {
    // A null application is passed straight back, so callers test both the pointer and
    // studio.open() before they use the result.
    auto app = b.built();
    if (!app) return app;
    app->studio.act(app->studio_session, Command{Command::Open{}});
    // This has to be an EXPECT: gtest's ASSERT macros return without a value and don't compile in
    // a function that returns one. A failed open is recorded here, and the caller's own ASSERT
    // stops the test.
    EXPECT_TRUE(app->studio.open()) << app->studio.editor.status << app->menu.notice;
    return app;
}

// The project given to the open studio as its own edit.
void edit(Application& app, const project::Project& next) {
    // snapshot() runs while the old project is still in place and commit() once the new one is.
    // Nothing here rebuilds the preview; a test that wants that calls refresh() afterwards.
    app.studio.editor.snapshot();
    app.studio.editor.project = next;
    app.studio.editor.commit();
}

// The open project with one more event, at the start, of these cues.
project::Project with_start_event(Application& app, std::vector<project::Cue> cues) {
    // Works on a copy and returns it, so a test can go on changing the same project and hand it to
    // edit() again. The new event is the last in the list, which is how callers reach it.
    project::Project p = app.studio.editor.project;
    studio_fixture::add_event(p, triggers::Start{}, std::move(cues));
    edit(app, p);
    return p;
}

// Takes copies of the game and settings before opening, then compares whole values after Exit, so
// a field that the preview changed and Exit failed to restore would show up.
TEST(StudioMode, OpenPutsTheTitleAsideAndExitPutsEverythingBack) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Held by value: Open puts the preview into campaign.game, so a reference would compare the
    // restored game with itself.
    const morvek_core::game::Game game = app->campaign.game;
    const settings::Settings settings = app->settings;
    ASSERT_TRUE(app->frontend.has_value());

    app->studio.act(app->studio_session, Command{Command::Open{}});
    ASSERT_TRUE(app->studio.open()) << app->studio.editor.status;
    EXPECT_TRUE(app->studio.editor.active);
    EXPECT_FALSE(app->studio.editor.testing);
    EXPECT_FALSE(app->frontend.has_value()) << "the front end waits in the session";
    EXPECT_TRUE(app->campaign.game.trial.has_value()) << "the preview of the new tile mission";
    EXPECT_TRUE(campaign::on<campaign::screen::Playing>(app->campaign));
    EXPECT_TRUE(app->paused) << "the preview stands still";
    EXPECT_FALSE(app->settings.show_hud);
    // Equal revisions mean that the preview on screen was built from the project as it now stands.
    // An edit moves revision on, and a refresh brings preview_revision level again.
    EXPECT_EQ(app->studio.editor.preview_revision, app->studio.editor.revision);
    EXPECT_FALSE(app->studio.editor.terrain_surfaces.empty());

    // A second Open changes nothing.
    const morvek_core::game::Game preview = app->campaign.game;
    // apply() returns the Status, where act() leaves its outcome in the editor's status line.
    // Opening twice must not store the state a second time: the preview would then be kept as the
    // main game, and Exit would bring back the wrong one.
    EXPECT_EQ(text_of(app->studio.apply(app->studio_session, Command{Command::Open{}})), "ok");
    EXPECT_TRUE(app->campaign.game == preview);

    app->studio.act(app->studio_session, Command{Command::Exit{}});
    EXPECT_FALSE(app->studio.open()) << app->studio.editor.status;
    EXPECT_FALSE(app->studio.editor.active);
    // Checked against the copies taken before Open, after a preview has stood in campaign.game and
    // the HUD setting has been switched off.
    EXPECT_TRUE(app->campaign.game == game) << "the main game as it was";
    EXPECT_TRUE(app->settings == settings) << "the settings as they were";
    EXPECT_TRUE(app->frontend.has_value());
    EXPECT_TRUE(campaign::on<campaign::screen::Frontend>(app->campaign));
    EXPECT_TRUE(std::filesystem::exists(b.data() / "level-studio.json")) << "persisted on the way out";
}

// Covers the commands given in the wrong state: Open while the tile-mission editor is up, then
// Exit and Refresh with no session behind them.
TEST(StudioMode, OpenIsRefusedOverTheTileMissionEditorAndExitWithNothingOpenSucceeds) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->tiles.open(app->tiles_session);
    ASSERT_TRUE(app->tiles.editor.open);
    // The refusal reaches two places, the studio's status and the title's notice, because the
    // player is still looking at the title when the studio stays shut.
    app->studio.act(app->studio_session, Command{Command::Open{}});
    EXPECT_FALSE(app->studio.open());
    EXPECT_EQ(app->studio.editor.status, "Return to the title before opening Level Studio");
    ASSERT_TRUE(app->frontend.has_value());
    EXPECT_EQ(app->frontend->notice, "Return to the title before opening Level Studio");

    // Sets the flag by hand to leave the editor half in a playtest with no session. Exit must
    // still answer "ok" and clear both flags, so it can be called without first asking whether
    // anything is open.
    app->studio.editor.testing = true;
    EXPECT_EQ(text_of(app->studio.apply(app->studio_session, Command{Command::Exit{}})), "ok");
    EXPECT_FALSE(app->studio.editor.active);
    EXPECT_FALSE(app->studio.editor.testing);
    // Refresh differs from Exit here: without a session there is no preview to rebuild, so it
    // reports an error.
    EXPECT_EQ(text_of(app->studio.apply(app->studio_session, Command{Command::Refresh{}})), "Open Level Studio first");
}

// active and testing are the two halves of an open studio: editing has the first set and the
// second clear, a playtest the reverse. The test follows them there and back, along with the
// pause.
TEST(StudioMode, PlaytestRunsTheMapAndReturnComesBackToThePausedPreview) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
    EXPECT_FALSE(app->studio.editor.active);
    EXPECT_FALSE(app->paused);
    // The preview hides the HUD and the playtest shows it again, so the setting follows the mode
    // while the studio is open.
    EXPECT_TRUE(app->settings.show_hud);
    EXPECT_EQ(app->settings.rewind_seconds, 0);
    EXPECT_TRUE(app->studio.opened->records_eligible) << "a plain tile mission may set records";
    // The count starts from the value found once the playtest is running, so the check holds
    // wherever a playtest's clock begins.
    const uint64_t tick = app->campaign.game.tick;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app->play.game_tick(0)) << app->pause_diagnostic.value_or("");
    EXPECT_EQ(app->campaign.game.tick, tick + 3);

    // Esc in the playtest is the campaign's Back.
    app->play.campaign_action(campaign::Command::Back);
    EXPECT_TRUE(app->studio.editor.active);
    EXPECT_FALSE(app->studio.editor.testing);
    EXPECT_TRUE(app->paused);
    // The three ticks just played are gone: coming back builds the preview anew and does not pause
    // the played game where it stood.
    EXPECT_EQ(app->campaign.game.tick, 0u) << "a fresh preview";
    // Menu commands are ignored while editing.
    app->play.campaign_action(campaign::Command::Retry);
    // Retry would restart a mission during play. Here it must leave the editor active, so the same
    // call that ended the playtest a moment ago has no such effect now.
    EXPECT_TRUE(app->studio.editor.active);
}

// Keys through the window while the studio is open: the editor keeps them
// from the game and the menus, a playtest gives them to the game, and
// Shift+F10 opens the studio a second time in neither.
TEST(StudioMode, KeysReachTheGameOnlyInAPlaytest) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // The whole game is copied, so any key that leaked through and changed it would break the
    // comparison below, whatever field it touched.
    const morvek_core::game::Game preview = app->campaign.game;
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F10), morvek_test::key_up(SDL_SCANCODE_F10)}, {},
                         KMOD_LSHIFT);
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_ESCAPE), morvek_test::key_up(SDL_SCANCODE_ESCAPE),
                                morvek_test::key_down(SDL_SCANCODE_F1), morvek_test::key_down(SDL_SCANCODE_W)});
    EXPECT_TRUE(app->studio.open() && app->studio.editor.active) << app->studio.editor.status;
    EXPECT_FALSE(app->menu.open) << "F1 stays with the editor";
    EXPECT_FALSE(app->exit_requested);
    EXPECT_TRUE(app->campaign.game == preview) << "the preview as it was built";
    // W went down while editing and is let go here, so that the playtest doesn't begin with it
    // already held and the hero already walking.
    morvek_test::deliver(*app, {morvek_test::key_up(SDL_SCANCODE_W)});

    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F10), morvek_test::key_up(SDL_SCANCODE_F10)}, {},
                         KMOD_LSHIFT);
    EXPECT_TRUE(app->studio.editor.testing) << "no second opening over the playtest";
    // Read after the playtest has begun, because the hero of the preview belongs to a different
    // game object state.
    const int32_t start_z = app->campaign.game.player_actor().position.z;
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_W)});
    // update_pad() turns the keys now held into the pad value that game_tick() takes, so one
    // key_down lasts for the whole loop. The loop also stops when testing goes false, since the
    // update that ends a playtest may return false and would trip the ASSERT.
    for (int i = 0; i < 60 && app->studio.editor.testing; ++i)
        ASSERT_TRUE(app->play.game_tick(app->play.update_pad())) << app->pause_diagnostic.value_or("");
    // The absolute difference is used because the test cares that the hero walked, not which way
    // along z.
    EXPECT_GT(std::abs(app->campaign.game.player_actor().position.z - start_z), 500) << "W walks the hero";
    // W is released ahead of Escape, so no movement key is still down when the editor takes over
    // the keys again.
    morvek_test::deliver(*app, {morvek_test::key_up(SDL_SCANCODE_W), morvek_test::key_down(SDL_SCANCODE_ESCAPE),
                                morvek_test::key_up(SDL_SCANCODE_ESCAPE)});
    EXPECT_TRUE(app->studio.editor.active) << "Escape goes back to editing";
    EXPECT_FALSE(app->studio.editor.testing);
}

// Opened over the hosted second game (its title's Shift+F10), the studio
// puts that game aside with the main one: the playtest is the main game's,
// and Exit gives the second game back where it stood, holding the keys.
TEST(StudioMode, TheHostedSecondGameWaitsThroughAPlaytestAndComesBack) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_test::host_kit(*app);
    // Steps the second game before its tick and content are noted, so that one restarted from the
    // beginning, not kept, could be told apart by its tick.
    ASSERT_TRUE(app->hosted.step().ok());
    const uint64_t tick = app->native->playback.content.tick();
    const ::morvek_pc::morvek2::native::Content content = app->native->content();

    app->studio.act(app->studio_session, Command{Command::Open{}});
    ASSERT_TRUE(app->studio.open()) << app->studio.editor.status;
    EXPECT_FALSE(app->native) << "the second game waits in the session";
    // active() names the mode that owns the window: the studio while it is open, and the second
    // game again after Exit.
    EXPECT_EQ(app->active(), host::mode::Kind::Studio);
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
    // These three updates run the main game. The second game's tick is compared after Exit and
    // must not have moved with them.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app->play.game_tick(0)) << app->pause_diagnostic.value_or("");
    EXPECT_FALSE(app->native);

    app->studio.act(app->studio_session, Command{Command::Exit{}});
    EXPECT_FALSE(app->studio.open()) << app->studio.editor.status;
    // An ASSERT, since the next lines go through this pointer.
    ASSERT_TRUE(app->native) << "the second game is back";
    EXPECT_EQ(app->native->playback.content.tick(), tick);
    EXPECT_EQ(app->native->content(), content);
    EXPECT_EQ(app->active(), host::mode::Kind::Morvek2);
}

// The first-start project played as a player plays it: W held through the
// window's pad, the hero walks to the lord and the playtest completes.
TEST(StudioMode, TheFirstStartProjectsPlaytestWalksToTheLordAndCompletes) {
    using Key = controls::bindings::Key;
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
    const int32_t start_z = app->campaign.game.player_actor().position.z;
    // Sets the key on the controls directly, with no window event. It stays down until it is
    // released after the loop, and each update_pad() call reads it.
    app->controls.key(Key::KeyW, true);
    int updates = 0;
    // The limit of 1000 updates turns a hero who never arrives into a failed test with a message
    // instead of an endless loop.
    while (app->studio.editor.testing && updates < 1000) {
        // The update that ends the playtest leaves play for the preview.
        const bool ticked = app->play.game_tick(app->play.update_pad());
        // A false return is accepted only from the update that ended the playtest, when testing is
        // already off. At any other time it means play stopped on a fault, and the diagnostic is
        // printed.
        ASSERT_TRUE(ticked || !app->studio.editor.testing) << app->pause_diagnostic.value_or("");
        // The counter goes up before the comparison, so the distance is measured after 150
        // completed updates. This tells a hero who never moved from one who walked but missed the
        // lord.
        if (++updates == 150) {
            EXPECT_GT(std::abs(app->campaign.game.player_actor().position.z - start_z), 4000) << "the hero walks";
        }
    }
    app->controls.key(Key::KeyW, false);
    ASSERT_FALSE(app->studio.editor.testing) << "still testing after " << updates << " updates";
    EXPECT_TRUE(app->studio.editor.active) << "back in the preview";
    const std::string& status = app->studio.editor.status;
    // Just the two ends are compared, because the time between them depends on how long the walk
    // took. Record #1 also shows that a plain tile mission's time was entered.
    EXPECT_TRUE(status.starts_with("Playtest complete · ") && status.ends_with(" · Record #1")) << status;
}

// Sets the final clock and the outcome by hand and lets a single studio tick read them, so exact
// times can be tested without playing them out.
TEST(StudioMode, APlaytestEndsWithItsTimeAndWhetherItMaySetARecord) {
    struct Case {
        int32_t ticks;
        Outcome outcome;
        bool event;
        std::string text;
    };
    // The clock runs at 30 ticks a second and hundredths are cut off, not rounded: 1799 / 30 =
    // 59.966 gives 0:59.96, 1800 gives 1:00.00, and 61 / 30 = 2.033 gives 0:02.03. The first two
    // cases sit on either side of the minute. A GameOver has no record part at all.
    const Case cases[] = {
        {1799, Outcome::Complete, false, "Playtest complete · 0:59.96 · Record #1"},
        {1800, Outcome::Complete, false, "Playtest complete · 1:00.00 · Record #1"},
        {61, Outcome::Complete, true, "Playtest complete · 0:02.03 · Practice: no time record"},
        {61, Outcome::GameOver, false, "Playtest ended · 0:02.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets its own builder and application. With one shared table of times, 1800
        // would rank behind 1799 and could not be Record #1.
        ApplicationBuilder b;
        auto app = studio_open(b);
        ASSERT_TRUE(app && app->studio.open());
        project::Project p = app->studio.editor.project;
        // An enabled event that never fires still makes the run practice.
        if (c.event) studio_fixture::add_event(p, triggers::AfterTicks{100000});
        edit(*app, p);
        app->studio.act(app->studio_session, Command{Command::Playtest{}});
        ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
        // The clock and the outcome are both in place before tick() runs, since that one call ends
        // the playtest and writes the result line.
        app->campaign.game.trial->final_clock = c.ticks;
        app->campaign.game.events.outcome = c.outcome;
        EXPECT_EQ(text_of(app->studio.tick(app->studio_session)), "ok");
        EXPECT_EQ(app->studio.editor.status, c.text);
        EXPECT_TRUE(app->studio.editor.active) << "back in the preview";
        EXPECT_FALSE(app->studio.editor.testing);
    }
}

// Eligibility is lost for good: the setting is changed, seen by one tick and put back, and the
// finished run still counts as practice.
TEST(StudioMode, AChangedGameplaySettingDisqualifiesTheRestOfThePlaytest) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    ASSERT_TRUE(app->studio.editor.testing);
    app->settings.keep_enemies_active = true;
    // This tick has to come between the two changes. It is what notices the setting; changed and
    // restored with no tick between, the difference would go unseen.
    EXPECT_EQ(text_of(app->studio.tick(app->studio_session)), "ok");
    app->settings.keep_enemies_active = false;
    EXPECT_EQ(text_of(app->studio.tick(app->studio_session)), "ok");
    EXPECT_FALSE(app->studio.opened->records_eligible);
    // 90 ticks at 30 a second make the 0:03.00 expected below.
    app->campaign.game.trial->final_clock = 90;
    app->campaign.game.events.outcome = Outcome::Complete;
    EXPECT_EQ(text_of(app->studio.tick(app->studio_session)), "ok");
    EXPECT_EQ(app->studio.editor.status, "Playtest complete · 0:03.00 · Practice: no time record");
}

TEST(StudioMode, AMessageAndACompleteCueInOneTickShowTheMessageThenTheResult) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // One event carries both cues, so they are due in the same tick and the order in the list
    // decides which text is left in the status line.
    with_start_event(*app, {studio_fixture::cue(actions::Message{"Go", 60}), studio_fixture::cue(actions::Complete{})});
    // The message lands first: without the Complete it would stay.
    ASSERT_EQ(text_of(app->studio.cue(app->studio_session, actions::Message{"Go", 60}, false)), "ok");
    EXPECT_EQ(app->studio.editor.status, "Go");
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    // Start events run within the Playtest command itself, so the playtest is already over when
    // act() returns. That is why testing isn't asserted first, as it is in other tests.
    EXPECT_TRUE(app->studio.editor.active) << "the first tick ended the playtest";
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The time that follows is left open.
    EXPECT_EQ(app->studio.editor.status.rfind("Playtest complete · ", 0), 0u) << app->studio.editor.status;
    EXPECT_NE(app->studio.editor.status.find("Practice: no time record"), std::string::npos);
}

TEST(StudioMode, AMessageClearsAtItsDeadline) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // The 2 is how many ticks the message stays, counted in game ticks and not in seconds.
    with_start_event(*app, {studio_fixture::cue(actions::Message{"Hide", 2})});
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
    // The message is up as soon as the command returns, because the start event has already fired
    // by then.
    EXPECT_EQ(app->studio.editor.status, "Hide");
    ASSERT_TRUE(app->play.game_tick(0));
    EXPECT_EQ(app->studio.editor.status, "Hide");
    // The text is looked at again only after two more ticks, so the test asks that it is gone by
    // the third update and leaves open in which of the last two it went.
    ASSERT_TRUE(app->play.game_tick(0));
    ASSERT_TRUE(app->play.game_tick(0));
    EXPECT_EQ(app->studio.editor.status, "");
}

TEST(StudioMode, AFailedPlaytestLeavesThePausedPreviewWithTheMessage) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // No second-game disc is connected in this home.
    project::Project p =
        with_start_event(*app, {studio_fixture::cue(actions::Sound{project::Game::Morvek2, 0, 5, 100, 64})});
    // add_wav() puts the audio into the project and returns the id that the CustomSound cue refers
    // to. This second event needs no disc, so it can load whichever state the first event is in.
    const std::string wav = studio_fixture::add_wav(p);
    studio_fixture::add_event(p, triggers::Start{}, {studio_fixture::cue(actions::CustomSound{wav, 100, 64})});
    // A disabled event's audio is never loaded.
    p.events.front().enabled = false;
    edit(*app, p);
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    EXPECT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
    app->studio.act(app->studio_session, Command{Command::Return{}});
    ASSERT_TRUE(app->studio.editor.active);

    p.events.front().enabled = true;
    // Enabling that one event is the sole difference from the project that just played, so the
    // refusal below can be laid to its sound.
    edit(*app, p);
    app->studio.act(app->studio_session, Command{Command::Playtest{}});
    EXPECT_TRUE(app->studio.editor.active);
    EXPECT_FALSE(app->studio.editor.testing);
    EXPECT_TRUE(app->paused);
    // The load fails before play begins, and the player is left in the editor with the reason in
    // the status line, not in a playtest with a silent cue.
    EXPECT_EQ(app->studio.editor.status, "Connect a Morvek 2 disc from the game launcher");
}

TEST(StudioMode, OnlyEditsToWhatTheGameIsBuiltFromRebuildThePreview) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // This reference is read again after both refreshes, so it relies on refresh() updating the
    // session in place and not replacing it.
    level_editor::mode::Opened& session = *app->studio.opened;
    // One second is cut to 0.25, which at 30 ticks a second makes 7.5: seven whole ticks, with 0.5
    // left over. The accumulator therefore counts in ticks, not seconds.
    app->studio.advance_preview(app->studio_session, 1.0);
    EXPECT_EQ(session.preview_tick, 7u) << "a frame counts a quarter of a second at most";
    EXPECT_DOUBLE_EQ(session.preview_accumulator, 0.5);
    // A further 0.25 s adds 7.5 to the 0.5 kept, which makes exactly 8 ticks: 7 + 8 = 15. If the
    // remainder were dropped, the clock would show 14.
    app->studio.advance_preview(app->studio_session, 0.25);
    EXPECT_EQ(session.preview_tick, 15u) << "the half carried";

    // An event or the graphics: no rebuild, the clock runs on.
    project::Project p = app->studio.editor.project;
    studio_fixture::add_event(p, triggers::AfterTicks{60});
    p.graphics.sky.enabled = !p.graphics.sky.enabled;
    edit(*app, p);
    EXPECT_EQ(text_of(app->studio.refresh(app->studio_session)), "ok");
    // The preview clock serves as the sign of a rebuild, since a new game sets it back to 0. Still
    // at 15, it shows that the refresh kept the game and took over just the graphics.
    EXPECT_EQ(session.preview_tick, 15u);
    EXPECT_EQ(app->settings.graphics.sky.enabled, p.graphics.sky.enabled) << "graphics copied into the settings";

    // The hero: a new game, the clock from 0.
    p.character = 1;
    edit(*app, p);
    EXPECT_EQ(text_of(app->studio.refresh(app->studio_session)), "ok");
    EXPECT_EQ(session.preview_tick, 0u);
    EXPECT_EQ(app->campaign.options.character, 1);
    EXPECT_EQ(app->studio.editor.preview_revision, app->studio.editor.revision);
}

TEST(StudioMode, CuesChangeTheSettingsAndAMorvek2SoundNeedsItsDisc) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // Setting the time also switches the sky on, as the time alone would have nothing to show on.
    ASSERT_EQ(text_of(app->studio.cue(app->studio_session, actions::TimeOfDay{300}, true)), "ok");
    EXPECT_TRUE(app->settings.graphics.sky.enabled);
    EXPECT_EQ(app->settings.graphics.sky.time, 300);
    ASSERT_EQ(text_of(app->studio.cue(app->studio_session, actions::Weather{settings::weather::WeatherMode::Original}, true)), "ok");
    EXPECT_EQ(app->settings.graphics.weather.mode, settings::weather::WeatherMode::Original);
    // A cue whose audio can't be had reports it through the returned Status. The same text is
    // given for sounds and music, as both need the disc.
    EXPECT_EQ(text_of(app->studio.cue(app->studio_session, actions::Sound{project::Game::Morvek2, 0, 5, 100, 64}, true)),
              "Connect a Morvek 2 disc from the game launcher");
    EXPECT_EQ(text_of(app->studio.cue(app->studio_session, actions::Music{project::Game::Morvek2, 1}, true)),
              "Connect a Morvek 2 disc from the game launcher");
    EXPECT_EQ(text_of(app->studio.cue(app->studio_session, actions::CustomMusic{"missing"}, true)), "Missing custom audio asset");
    // The editor's Cue command is the same cue as a preview.
    app->studio.act(app->studio_session, Command{Command::Cue{actions::Complete{}}});
    // Read straight after the command: no tick has run that would act on the outcome.
    EXPECT_EQ(app->campaign.game.events.outcome, Outcome::Complete);
}

TEST(StudioMode, AMorvek2SoundBankIsReadFromTheSelectedDiscOnce) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // The same bytes go onto the disc and are parsed for the expected value, so the comparison
    // covers the way from disc to bank.
    const morvek_assets::Bytes v00 = morvek_test::program_bank(2, 3);
    morvek_test::Morvek2Disc game(morvek_test::Edition::Europe);
    game.add_sound_banks({.stage_banks = {{{'V', 0}, v00}}});
    const auto files = game.files();
    morvek_test::TempDir folder;
    // Set before remember(), so that the selected disc is written to a registry file inside the
    // temporary folder and looked up there later.
    b.env.set("MORVEK_M2_CONFIG", (folder.path() / "morvek2-disc.json").string());
    const auto cue = game.write(folder.path(), files, morvek_test::SectorFormat::Iso, "disc").cue;
    ASSERT_EQ(text_of(morvek_pc::morvek2::discs::remember(cue)), "ok");
    size_t opened = 0;
    // Replaces the real opener with one that counts its calls and answers from memory. The path
    // check shows that the studio asks for the disc that was remembered.
    app->morvek2_openers.second_game = [&](const std::filesystem::path& path) {
        ++opened;
        EXPECT_EQ(path, cue);
        return morvek_assets::Result<morvek_assets::morvek2::DiscInput>(game.input(files));
    };
    // Nothing is cached yet, so this call opens the disc; it accounts for the single opening
    // counted below.
    const auto bank = app->studio.bank(app->studio_session, project::Game::Morvek2, 0);
    ASSERT_TRUE(bank.ok()) << bank.error();
    EXPECT_EQ(**bank, morvek_assets::audio::bank::Bank::parse(v00).value());
    // The picker's listing reads the cached bank.
    app->studio.act(app->studio_session, Command{Command::LoadBank{1, 0}});
    EXPECT_EQ(opened, 1u);
    EXPECT_FALSE((app->studio.editor.bank_sounds[{1, 0}].empty()));
    // A bank the disc lacks is the disc's own refusal.
    const auto missing = app->studio.bank(app->studio_session, project::Game::Morvek2, 1);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("V_E_01.vab"), std::string::npos) << missing.error();
}

// The second game's banks and music come from the registry's selected
// disc, opened once for each bank or track not cached yet: the kit's
// Japanese disc, whose hero 0 has a bank of nine one-tone programs on map
// 0 (the last a longer effect) and 124 on the kit's map, and the eight
// music themes.
TEST(StudioMode, Morvek2BanksAndMusicComeFromTheSelectedDiscOnce) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(b.home / "m2");
    ASSERT_EQ(text_of(morvek_pc::morvek2::discs::remember(kit.cue)), "ok");
    size_t opened = 0;
    app->morvek2_openers.second_game =
        [&](const std::filesystem::path& path) -> morvek_assets::Result<morvek_assets::morvek2::DiscInput> {
        ++opened;
        EXPECT_EQ(path, kit.cue);
        // The written image, raw Mode 2 as the music needs, verified against the kit's own profile.
        const auto& m2kit = morvek_test::Morvek2Kit::shared();
        return morvek_assets::morvek2::DiscInput{MORVEK_TRY(source::platform::open_disc_recording(path, nullptr)),
                                                 m2kit.game.profile(m2kit.files)};
    };
    const auto m2 = uint8_t(project::Game::Morvek2);

    // Loads the bank through the picker's command, which fills bank_sounds under the pair of game
    // number and bank number.
    app->studio.act(app->studio_session, Command{Command::LoadBank{m2, 0}});
    // operator[] makes an empty entry when there is none, so a failed load shows up as size 0 and
    // the ASSERT prints the reason from the status.
    const auto& listing = app->studio.editor.bank_sounds[{m2, 0}];
    ASSERT_EQ(listing.size(), 9u) << app->studio.editor.status;
    // A sound's number is program * 16 + tone: entry 1 is program 1, tone 0, hence 16, and entry 8
    // is program 8, hence 128. Numbers such as 1 to 15 have no entry, as these programs hold one
    // tone each.
    EXPECT_EQ(listing[1].first, 16);
    EXPECT_EQ(listing[1].second, "016 · program 1, tone 0 · sample 2");
    EXPECT_EQ(listing[8].second, "128 · program 8, tone 0 · sample 9");
    EXPECT_EQ(opened, 1u);

    // The numbers lie on the edges of what exists. Sound 1 is tone 1 of program 0, which has just
    // tone 0; 9 * 16 = 144 is the first program past the nine; 123 * 16 is the last of 124. Track
    // 7 is the last of eight, and 8 is one too many.
    const struct {
        project::Action action;
        const char* result;
    } cases[] = {
        {actions::Sound{project::Game::Morvek2, 0, 16, 100, 64}, "ok"},
        {actions::Sound{project::Game::Morvek2, 0, 1, 100, 64}, "Sound 1 is empty in bank 0"},
        {actions::Sound{project::Game::Morvek2, 0, 8 * 16, 100, 64}, "ok"},
        {actions::Sound{project::Game::Morvek2, 0, 9 * 16, 100, 64}, "Sound 144 is empty in bank 0"},
        {actions::Sound{project::Game::Morvek2, morvek_test::kKitMap, 123 * 16, 100, 64}, "ok"},
        {actions::Sound{project::Game::Morvek2, 24, 0, 100, 64}, "Invalid Morvek 2 sound bank"},
        {actions::Music{project::Game::Morvek2, 7}, "ok"},
        {actions::Music{project::Game::Morvek2, 8}, "Music track is unavailable"},
    };
    // load_audio() fetches what an action needs into the session's cache without starting it. The
    // order matters for the counts below: bank 0 is already there from the listing, so its four
    // rows don't open the disc.
    for (const auto& c : cases) EXPECT_EQ(text_of(app->studio.load_audio(app->studio_session, c.action)), c.result) << c.result;
    level_editor::mode::sounds::Cache& sounds = app->studio.opened->sounds;
    // Refused requests leave nothing behind: neither bank 24 nor track 8 has an entry, though each
    // cost an opening of the disc.
    EXPECT_EQ(sounds.banks.size(), 2u) << "banks 0 and the kit's map";
    ASSERT_EQ(sounds.clips.size(), 1u);
    // at() throws on a missing key, where operator[] would quietly add an empty clip and hide a
    // wrong track number.
    const auto& clip = sounds.clips.at({project::Game::Morvek2, 7});
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->frames.size(), 0u) << "a second of the theme";
    // Banks 0 (listed), the map's, 24 (refused), tracks 7 and 8.
    EXPECT_EQ(opened, 5u);

    // Cached sounds and music play on without the disc.
    EXPECT_EQ(text_of(app->studio.cue(app->studio_session, actions::Sound{project::Game::Morvek2, 0, 16, 100, 64}, true)), "ok");
    EXPECT_EQ(app->studio.editor.status, "Audio preview ready");
    EXPECT_EQ(text_of(app->studio.cue(app->studio_session, actions::Music{project::Game::Morvek2, 7}, true)), "ok");
    EXPECT_EQ(opened, 5u);

    // A disc connected earlier but no longer selected is asked for again.
    const std::filesystem::path config =
        morvek_pc::storage::UserFile::path(morvek_pc::storage::UserFile::M2Config).value();
    // Removing the registry file leaves no disc selected. Bank 2 and track 2 are asked for next
    // because neither is cached; a cached one would succeed and prove nothing.
    std::filesystem::remove(config);
    EXPECT_EQ(text_of(app->studio.load_audio(app->studio_session, actions::Sound{project::Game::Morvek2, 2, 0, 100, 64})),
              "Connect a Morvek 2 disc from the game launcher");
    EXPECT_EQ(text_of(app->studio.load_audio(app->studio_session, actions::Music{project::Game::Morvek2, 2})),
              "Connect a Morvek 2 disc from the game launcher");
    // The count hasn't moved, so both requests were turned down before the opener was called.
    EXPECT_EQ(opened, 5u);
}

// built_actors has the player at index 0 and the project's actor i at i + 1. A disabled actor
// keeps an empty entry, so the indices that triggers use don't shift when one is switched off.
TEST(StudioMode, ACampaignProjectMapsItsCharactersAndADisabledOneKeepsItsIndex) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    project::Project p = studio_fixture::campaign_project();
    p.campaign->source = level_editor::campaign::sources::Morvek{morvek_test::kKitStage, 1};
    p.campaign->terrain.clear();
    p.campaign->actors[1].enabled = false;
    ASSERT_EQ(text_of(app->studio.editor.select(p, app->assets)), "ok");
    auto built = app->studio.build(app->studio_session, true);
    ASSERT_TRUE(built.ok()) << built.error();
    // Four entries: the player and the three placed actors. Actor 1 was disabled, so the empty one
    // is at index 2.
    ASSERT_EQ(app->studio.built_actors.size(), 4u);
    EXPECT_EQ(app->studio.built_actors[0], built->player);
    EXPECT_TRUE(app->studio.built_actors[1].has_value());
    EXPECT_FALSE(app->studio.built_actors[2].has_value()) << "disabled";
    ASSERT_TRUE(app->studio.built_actors[3].has_value());
    EXPECT_NE(*app->studio.built_actors[1], *app->studio.built_actors[3]);
    // The preview's characters stand at rest.
    const morvek_core::actor::Actor* guard = built->roster.get(*app->studio.built_actors[1]);
    ASSERT_NE(guard, nullptr);
    // The preview is built with true as the second argument, and its characters carry the dormant
    // bit; the build further down passes false, as for a playtest.
    EXPECT_NE(guard->attribute & morvek_core::actor::kDormant, 0);

    // Two actors on one spot take distinct characters, in placement order.
    p.campaign->actors[1] = p.campaign->actors[0];
    // The whole actor was copied, its position and its enabled state with it, so the one disabled
    // above is back in use and stands exactly where actor 0 does.
    p.campaign->actors[1].name = "Twin";
    ASSERT_EQ(text_of(app->studio.editor.select(p, app->assets)), "ok");
    auto twin = app->studio.build(app->studio_session, false);
    ASSERT_TRUE(twin.ok()) << twin.error();
    // Both entries are dereferenced in the next line, so they must hold a value first.
    ASSERT_TRUE(app->studio.built_actors[1] && app->studio.built_actors[2]);
    // Matching by position alone would give both the same character. The lower slot going to the
    // earlier actor keeps the mapping the same from build to build.
    EXPECT_LT(*app->studio.built_actors[1], *app->studio.built_actors[2]);
}

// Defeated triggers read one flag per project character: none for a
// disabled one, a slot past the roster as defeated, a fallen character
// only with a non-negative maximum.
TEST(StudioMode, TheDefeatedFlagsFollowTheActorSlots) {
    // The four states that a trigger can find behind a project character. Two of them have health
    // 0 and differ just in the sign of the maximum.
    enum class Slot { Absent, PastTheRoster, FallenNegativeMaximum, Fallen };
    const struct {
        Slot slot;
        bool defeated;
    } cases[] = {{Slot::Absent, false}, {Slot::PastTheRoster, true}, {Slot::FallenNegativeMaximum, false},
                 {Slot::Fallen, true}};
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // Adds an event with no cues as a shell; its trigger and cues are filled in below and
    // committed by a second edit.
    with_start_event(*app, {});
    project::Project p = app->studio.editor.project;
    // The 1 is an index into actor_slots, where 0 is the player, so it means the target.
    p.events.back().trigger = triggers::Defeated{1};
    p.events.back().cues = {studio_fixture::cue(actions::Flag{"down", true})};
    edit(*app, p);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.slot));
        // Each case begins a playtest of its own and leaves it at the end, so a slot or a health
        // value changed by one case doesn't reach the next.
        app->studio.act(app->studio_session, Command{Command::Playtest{}});
        ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
        level_editor::mode::Opened& session = *app->studio.opened;
        ASSERT_EQ(session.actor_slots.size(), 2u) << "the player and the target";
        // The first tick saw the target as the game built it: begin anew.
        app->studio.editor.runtime = level_editor::events::Runtime{};
        morvek_core::game::Game& game = app->campaign.game;
        // Fetched before the switch, since the Absent and PastTheRoster cases overwrite the slot
        // that leads to the actor.
        morvek_core::actor::Actor* target = game.roster.get_mut(*session.actor_slots[1]);
        ASSERT_NE(target, nullptr);
        switch (c.slot) {
            case Slot::Absent: session.actor_slots[1].reset(); break;
            // Five past the size is no valid index, and the lookup must cope with it. A character
            // no longer in the roster counts as defeated, while an empty slot does not.
            case Slot::PastTheRoster: session.actor_slots[1] = game.roster.slots.size() + 5; break;
            case Slot::FallenNegativeMaximum:
                target->health = 0;
                target->max_health = -1;
                break;
            case Slot::Fallen:
                target->health = 0;
                target->max_health = 10;
                break;
        }
        // The tick is moved on by hand and the studio's tick called directly. A full game_tick()
        // would run the game over the altered actor and could change its health before the trigger
        // reads it.
        ++game.tick;
        ASSERT_EQ(text_of(app->studio.tick(app->studio_session)), "ok");
        // The Flag cue is the visible trace of the trigger: "down" is set exactly when the event
        // fired.
        EXPECT_EQ(app->studio.editor.runtime.flags.contains("down"), c.defeated);
        app->studio.act(app->studio_session, Command{Command::Return{}});
    }
}

TEST(StudioMode, AppearancesNeedTheCharacterCatalogue) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    project::Project p = app->studio.editor.project;
    studio_fixture::replace_model(p, 0);  // the player's: looked up, never imported
    edit(*app, p);
    auto built = app->studio.build(app->studio_session, true);
    // build() hands the failure back as its result, so the test reads the error there and not in
    // the editor's status.
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), "Character catalogue has not finished loading") << "no game view in this run";
}

// The tile-mission editor's playtest and a Level Studio playtest of the
// same mission load the same stage.
TEST(StudioMode, BothPlaytestModesLoadATileMissionAlike) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->tiles.open(app->tiles_session);
    ASSERT_TRUE(app->tiles.editor.open && app->tiles.editor.mission);
    // Copied out of the editor, as the same mission is needed again after the tile editor has been
    // left.
    const morvek_assets::trial::mission::Mission mission = *app->tiles.editor.mission;
    app->tiles.editor.hero = 0;
    app->tiles.act(app->tiles_session, trial::Action::Play);
    ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
    // Copied while the playtest is still running; the Return that follows leaves that game.
    const morvek_core::game::Game played = app->campaign.game;
    // Two steps back, from the playtest to the tile editor and from there to the title. Level
    // Studio refuses to open until the second is done.
    app->tiles.act(app->tiles_session, trial::Action::Return);
    app->tiles.act(app->tiles_session, trial::Action::Title);

    app->studio.act(app->studio_session, Command{Command::Open{}});
    ASSERT_TRUE(app->studio.open()) << app->studio.editor.status;
    project::Project p = project::Project::create(mission);
    ASSERT_EQ(text_of(app->studio.editor.select(p, app->assets)), "ok");
    // Built with false, the playtest form, to be set against a game that was itself a playtest.
    auto built = app->studio.build(app->studio_session, false);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_TRUE(built->assets == played.assets);
    // Equal generator states are a strict check: a build that drew one random number more or less
    // would end in a different state even if the stage looked the same.
    EXPECT_TRUE(built->random == played.random) << "the generator after the same terrain build";
}

// Every build starts from a fresh generator: building again, after a
// build of the other kind in between, gives the same game.
TEST(StudioMode, ABuildIsAFunctionOfTheProjectAlone) {
    ApplicationBuilder b;
    auto app = studio_open(b);
    ASSERT_TRUE(app && app->studio.open());
    // The order of builds is tile, campaign, tile, campaign, so each kind is built once before and
    // once after the other.
    auto tile = app->studio.build(app->studio_session, true);
    ASSERT_TRUE(tile.ok()) << tile.error();
    // Kept because select() replaces the editor's project, and the same one must be put back for
    // the second build.
    const project::Project tile_project = app->studio.editor.project;
    project::Project p = studio_fixture::campaign_project();
    p.campaign->source = level_editor::campaign::sources::Morvek{morvek_test::kKitStage, 1};
    p.campaign->terrain.clear();
    ASSERT_EQ(text_of(app->studio.editor.select(p, app->assets)), "ok");
    auto first = app->studio.build(app->studio_session, true);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_EQ(text_of(app->studio.editor.select(tile_project, app->assets)), "ok");
    auto again = app->studio.build(app->studio_session, true);
    ASSERT_TRUE(again.ok()) << again.error();
    // Compares whole games. Anything left over from the campaign build, such as a generator that
    // ran on, would make the second tile game differ from the first.
    EXPECT_TRUE(tile.value() == again.value());
    ASSERT_EQ(text_of(app->studio.editor.select(p, app->assets)), "ok");
    auto second = app->studio.build(app->studio_session, true);
    ASSERT_TRUE(second.ok()) << second.error();
    // The same check the other way round, with a tile build lying between the two campaign builds.
    EXPECT_TRUE(first.value() == second.value());
}

}  // namespace studio_mode_test
}  // namespace morvek_pc::window
