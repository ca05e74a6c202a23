// The tile-mission editor's side of the application on the kit: opening
// it, playing and previewing its missions, coming back when a run has
// ended, leaving to the title, the pad while it is open, and which runs
// may set a best time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "core/game/game.h"
#include "pc/trial/library.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
namespace game_trial = morvek_core::game::trial;
using Key = controls::bindings::Key;

// The kit's title with the editor opened on built-in challenge 1.
std::unique_ptr<Application> trial_editing(ApplicationBuilder& b) {
    auto app = b.built();
    // A failed build is handed on as null; the tests check for it before they touch the
    // application.
    if (!app) return app;
    // The settings window is opened first so that its closing below is the work of open().
    app->menu.open = true;
    app->tiles.open(app->tiles_session);
    EXPECT_TRUE(app->tiles.editor.open) << app->menu.notice << app->pause_diagnostic.value_or("");
    EXPECT_FALSE(app->menu.open) << "the settings window closes";
    return app;
}

// Built-in challenge `n` (from 1) made current in the open editor.
void choose_builtin(Application& app, size_t n) {
    // `n` counts from 1 and the list from 0, so challenge 1 is entry 0; at() throws for a number
    // out of range. The ASSERT below leaves this helper alone, and the calling test goes on.
    const auto chosen = app.tiles.editor.select(app.tiles.editor.builtins.at(n - 1), trial::Origin::BuiltIn, n - 1, app.assets);
    ASSERT_TRUE(chosen.ok()) << chosen.error();
}

// The live actor of `kind` other than the player, if any.
const morvek_core::actor::Actor* actor_of_kind(const morvek_core::game::Game& game, int16_t kind) {
    // The hero is skipped by its slot, so one of the same kind is not returned. A slot may yield
    // no actor, hence the null test. An actor that has been cut down can still be found here,
    // which the elimination case relies on to read its state.
    for (const size_t slot : game.roster.live)
        if (const auto* a = game.roster.get(slot); a && slot != game.player && a->kind == kind) return a;
    return nullptr;
}

// What a run of the current mission did, played through the window's own
// pad until the editor came back.
struct ChallengeRun {
    // Counts the update that ended the run as well, the one for which game_tick() returned false.
    int updates = 0;
    int32_t moved_by_150 = 0;  // |z| travelled in the first 150 updates
    // False also when the limit was reached first or the run did not start.
    bool returned = false;
};

// The keys the player holds this update, from the game as it stands.
using Hands = std::function<std::vector<Key>(const morvek_core::game::Game&, int update)>;

// Starts the current mission and drives it one update at a time until the editor is open again or
// `limit` updates have passed. Each round asks `hands` for the keys, brings the keyboard state in
// line with them, makes the pad from it and ticks the game. The editor must be open with a mission
// chosen.
ChallengeRun play_challenge(Application& app, const Hands& hands, int limit) {
    ChallengeRun run;
    app.tiles.act(app.tiles_session, trial::Action::Play);
    // A refused start leaves no trial in the game; the editor's status says why, and becomes the
    // failure's text.
    if (!app.campaign.game.trial) {
        ADD_FAILURE() << app.tiles.editor.status;
        return run;
    }
    // Read after the start, since Play puts the mission's game in place of the one before.
    const int32_t start_z = app.campaign.game.player_actor().position.z;
    std::vector<Key> held;
    while (!app.tiles.editor.open && run.updates < limit) {
        const std::vector<Key> next = hands(app.campaign.game, run.updates);
        // Keys that are no longer wanted go up before the wanted ones go down. A key left out for
        // one update is therefore a real release, and the next time it is wanted it is a fresh
        // press.
        for (const Key k : held)
            if (std::find(next.begin(), next.end(), k) == next.end()) app.controls.key(k, false);
        for (const Key k : next) app.controls.key(k, true);
        held = next;
        // The pad is made from the keys just set, so a choice of the hands counts in this same
        // update.
        const bool ticked = app.play.game_tick(app.play.update_pad());
        ++run.updates;
        // False means either that the run has ended or that the update failed. The open editor
        // tells the two apart.
        if (!ticked) {
            // The update that ends a run leaves play for the editor.
            if (!app.tiles.editor.open) ADD_FAILURE() << app.pause_diagnostic.value_or("the update failed");
            break;
        }
        // Taken once, at the 150th update; a shorter run leaves the distance at 0.
        if (run.updates == 150) run.moved_by_150 = std::abs(app.campaign.game.player_actor().position.z - start_z);
    }
    // Keys still down at the end are let go, so that they do not reach the editor or a later run.
    for (const Key k : held) app.controls.key(k, false);
    run.returned = app.tiles.editor.open;
    return run;
}

// The list is captured by value because the hands outlive this call. An empty list makes a player
// who does nothing.
Hands holding_keys(std::vector<Key> keys) {
    return [keys](const morvek_core::game::Game&, int) { return keys; };
}

// The keys that turn the hero toward (x, z) and walk it there; none once
// it is within `reach`.
std::vector<Key> steer(const morvek_core::game::Game& game, const morvek_core::actor::Actor& hero, int64_t x,
                       int64_t z, int64_t reach) {
    // Hero minus target, not the other way round: an actor facing f looks along -(sin f, cos f),
    // so the angle of this difference is the facing that points the hero at the target.
    const int64_t dx = hero.position.x - x, dz = hero.position.z - z;
    // The squares are taken in 64 bits and compared without a root. With `reach` 0 the test is
    // always false, so such a caller gets a turn or a step at any distance.
    if (dx * dx + dz * dz < reach * reach) return {};
    const auto facing = game.math.atan2(int32_t(dx), int32_t(dz));
    if (!facing.ok()) return {};
    // Angles run to 4096 for a full turn. Shifting the 12 bits to the top of a 16-bit number and
    // back carries the sign, which gives the short way round: a wanted 100 from a present 4000
    // differs by -3900, and becomes 196.
    const int d = int16_t(uint16_t(facing.value() - hero.rotation[1]) << 4) >> 4;  // -2048..2047
    // Within 200 of 4096, about 18 degrees, the hero walks instead of turning. Without that band
    // it could swing from side to side around the exact angle.
    if (d > 200) return {Key::KeyD};  // Right turns toward larger angles
    if (d < -200) return {Key::KeyA};
    return {Key::KeyW};
}

// Walks the hero up to the first live actor of `kind` and, beside it,
// strikes every other update; `in_front`: by way of a point 3,000 before
// the actor's eyes, there to stand facing it.
Hands hunting_kind(int16_t kind, bool in_front = false) {
    // `reached` lives in the lambda and lasts from update to update, hence `mutable`. A Hands made
    // here therefore serves one run; a second run with the same object would begin with the point
    // already reached.
    return [kind, in_front, reached = false](const morvek_core::game::Game& game, int update) mutable
               -> std::vector<Key> {
        const morvek_core::actor::Actor* target = actor_of_kind(game, kind);
        const morvek_core::actor::Actor* hero = game.roster.get(game.player);
        // With the target down there is nothing left to press, and the keys stay up until the run
        // ends by itself.
        if (!target || !hero || target->health <= 0) return {};
        if (in_front) {
            // An actor facing f looks along -(sin f, cos f).
            const double f = target->rotation[1] * 2 * 3.14159265358979 / 4096;
            // With f = 0 the actor looks along -z, and the point lies 3,000 below it in z.
            const auto x = int64_t(target->position.x - 3000 * std::sin(f));
            const auto z = int64_t(target->position.z - 3000 * std::cos(f));
            if (!reached) {
                std::vector<Key> keys = steer(game, *hero, x, z, 500);
                if (!keys.empty()) return keys;
                // Remembered for good: were the distance asked again, a hero turning near the edge
                // of the 500 could be sent back to the point.
                reached = true;
            }
            // Reach 0 keeps the steering going at any distance. Its turns are passed on, but a
            // step forward is dropped, so the hero faces the actor from where it stands.
            const std::vector<Key> keys = steer(game, *hero, target->position.x, target->position.z, 0);
            return keys == std::vector<Key>{Key::KeyW} ? std::vector<Key>{} : keys;
        }
        std::vector<Key> keys = steer(game, *hero, target->position.x, target->position.z, 900);
        if (!keys.empty()) return keys;
        // The key is down on even updates and up on odd ones, so that every strike is a new press;
        // held down, it would be one press.
        return update % 2 == 0 ? std::vector<Key>{Key::KeyJ} : std::vector<Key>{};
    };
}

TEST(TrialMode, PlayReturnPlayAndTitleGoBackToTheGameFromBeforeTheFirstPlay) {
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    // A full copy, compared as a whole at the end.
    const morvek_core::game::Game before = app->campaign.game;
    const session::Options options = app->campaign.options;

    // Hero 1 in the first run and 0 in the second, so that the restored option has to come from
    // before both.
    app->tiles.editor.hero = 1;
    app->tiles.act(app->tiles_session, trial::Action::Play);
    ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
    EXPECT_FALSE(app->tiles.editor.open);
    EXPECT_TRUE(app->tiles.editor.records_allowed);
    EXPECT_FALSE(app->tiles.editor.preview);
    EXPECT_TRUE(campaign::on<campaign::screen::Playing>(app->campaign));
    EXPECT_EQ(app->campaign.options.character, 1) << "the editor's hero";
    EXPECT_FALSE(app->is_suspended());
    EXPECT_TRUE(std::filesystem::exists(b.data() / "trials.json")) << "the draft saved before the run";

    // Back in the editor with the mission's game kept behind it.
    app->tiles.act(app->tiles_session, trial::Action::Return);
    EXPECT_TRUE(app->tiles.editor.open);
    EXPECT_EQ(app->tiles.editor.status, "Returned to editor; your map is unchanged");
    // Return leaves the finished mission's game in place; it is Title that puts the earlier one
    // back.
    EXPECT_TRUE(app->campaign.game.trial.has_value());
    EXPECT_FALSE(campaign::on<campaign::screen::Playing>(app->campaign));

    // A second play replaces the first run, not the kept game.
    app->tiles.editor.hero = 0;
    app->tiles.act(app->tiles_session, trial::Action::Play);
    ASSERT_TRUE(app->campaign.game.trial.has_value());
    app->tiles.act(app->tiles_session, trial::Action::Return);
    app->tiles.act(app->tiles_session, trial::Action::Title);
    EXPECT_FALSE(app->tiles.editor.open);
    // `parked` is empty again once the game kept since the first play has gone back.
    EXPECT_FALSE(app->tiles.parked.has_value());
    EXPECT_TRUE(app->campaign.game == before) << "the game from before the first play";
    EXPECT_EQ(app->campaign.options.character, options.character);
    EXPECT_TRUE(campaign::on<campaign::screen::Frontend>(app->campaign)) << "the title";
}

// With no run started there is no kept game to bring back, so Title has to leave the current one
// untouched.
TEST(TrialMode, TitleWithoutPlayChangesNoGame) {
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    const morvek_core::game::Game before = app->campaign.game;
    app->tiles.act(app->tiles_session, trial::Action::Title);
    EXPECT_FALSE(app->tiles.editor.open);
    EXPECT_TRUE(app->campaign.game == before);
    EXPECT_TRUE(campaign::on<campaign::screen::Frontend>(app->campaign));
}

TEST(TrialMode, APreviewStartsPausedAndNeverRecords) {
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    app->tiles.act(app->tiles_session, trial::Action::Preview);
    ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
    EXPECT_TRUE(app->tiles.editor.preview);
    // Barred from the start, whatever the settings are; compare the plain Play above, which allows
    // records.
    EXPECT_FALSE(app->tiles.editor.records_allowed);
    EXPECT_TRUE(app->paused);
    EXPECT_TRUE(app->debug.pause_view) << "the map in view, not the game's pause screen";
    EXPECT_TRUE(app->is_suspended());
    // The free camera itself comes with the debug tools (their toggle does
    // nothing yet); the preview asks for it and aims it at the player.
}

TEST(TrialMode, PlayWithoutAMissionOrThemeStaysInTheEditor) {
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    const morvek_core::game::Game before = app->campaign.game;
    // The mission is still there, so the theme is what stops the run.
    app->tiles.editor.theme.reset();
    app->tiles.act(app->tiles_session, trial::Action::Play);
    EXPECT_EQ(app->tiles.editor.status, "Trial theme is not loaded");
    EXPECT_TRUE(app->tiles.editor.open);
    // Now both are missing, and the message is the mission's: that check comes before the one for
    // the theme.
    app->tiles.editor.mission.reset();
    app->tiles.act(app->tiles_session, trial::Action::Preview);
    EXPECT_EQ(app->tiles.editor.status, "Choose a trial mission first");
    EXPECT_TRUE(app->tiles.editor.open);
    // A refused start must not have replaced the game or set one aside, or a later Title would
    // bring back the wrong one.
    EXPECT_TRUE(app->campaign.game == before);
    EXPECT_FALSE(app->tiles.parked.has_value());
}

TEST(TrialMode, TheEditorStaysShutDuringARandomizerRun) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // An engaged `randomized` is what marks such a run; its content does not matter to open().
    app->campaign.randomized.emplace();
    app->tiles.open(app->tiles_session);
    EXPECT_FALSE(app->tiles.editor.open);
    // Cleared first, or the key below would be refused for the same reason.
    app->campaign.randomized.reset();
    // F10 outside play opens it.
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F10), morvek_test::key_up(SDL_SCANCODE_F10)});
    EXPECT_TRUE(app->tiles.editor.open);
}

TEST(TrialMode, OpeningEndsTheInputRecording) {
    ApplicationBuilder b;
    // Set before the application is built, since the builder passes it on.
    b.record_path = b.home / "recordings";
    auto app = b.built();
    ASSERT_TRUE(app);
    app->campaign.inventory();
    // Captured so that what the start writes to stderr stays out of the test's output.
    testing::internal::CaptureStderr();
    app->play.campaign_action(campaign::Command::Confirm);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app->recording.active());
    // Twelve updates with the same pad value, which the recording keeps as one run. A run still
    // going has yet to be written, so closing the recording must write it out.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(app->play.game_tick(0x1000));
    app->tiles.open(app->tiles_session);
    EXPECT_TRUE(app->tiles.editor.open);
    EXPECT_FALSE(app->recording.active());
    // The header's four lines and the run of the twelve updates after them.
    std::string text;
    // The name of the file is not known here, so the whole folder is read.
    for (const auto& entry : std::filesystem::directory_iterator(*b.record_path)) text += morvek_test::read_text(entry.path());
    // More than four line ends means that something followed the header, namely that last run.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 4) << text;
}

// A run ends once its result sequence has played, not when the result
// begins: only then is its end state set, which a best time needs.
TEST(TrialMode, AFinishedRunComesBackAfterItsResultSequence) {
    // One way for a run to end, and the start and end of the status line that the editor must then
    // show.
    struct Case {
        const char* name;
        game_trial::Phase phase;
        bool practice;  // the sight changed during the run
        const char* begins;
        const char* ends;
    };
    const Case cases[] = {
        {"spotted", game_trial::phase::Failed{game_trial::Reason::Spotted, 0}, false, "You were spotted — ", ""},
        {"cleared", game_trial::phase::Cleared{0}, false, "Mission complete — ", " · Record #1"},
        {"cleared in practice", game_trial::phase::Cleared{0}, true, "Mission complete — ",
         " · Practice: no time record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = trial_editing(b);
        ASSERT_TRUE(app && app->tiles.editor.open);
        app->tiles.act(app->tiles_session, trial::Action::Play);
        ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
        // The sight differs for a single update and is put back before the result. That one update
        // must be enough to make the run a practice one.
        if (c.practice) app->settings.sight_percent = 90;
        ASSERT_TRUE(app->play.game_tick(0));
        app->settings.sight_percent = 100;
        // The result is set by hand, so the test goes straight to its sequence without playing the
        // mission.
        app->campaign.game.trial->phase = c.phase;
        int updates = 0;
        while (!app->tiles.editor.open && updates < 600) {
            // The return value is left alone here, because the update that ends the run returns
            // false. The open editor is the sign to stop, and 600 updates the bound if it does not
            // come.
            app->play.game_tick(0);
            ++updates;
            if (updates == 1) { EXPECT_FALSE(app->tiles.editor.open) << "the result has only begun"; }
        }
        ASSERT_TRUE(app->tiles.editor.open) << "no return after " << updates << " updates";
        EXPECT_GT(updates, 150) << "the result sequence plays first";
        const std::string& status = app->tiles.editor.status;
        EXPECT_TRUE(status.starts_with(c.begins) && status.ends_with(c.ends)) << status;
        // A nonzero `end` shows that the sequence had run through before the editor came back.
        EXPECT_NE(trial::playtest_result(app->campaign.game).end, 0);
        EXPECT_FALSE(campaign::on<campaign::screen::Playing>(app->campaign));
        // One side is made a std::string so that the characters are compared and not two pointers.
        // Of the three cases only the clear without practice leaves a record.
        EXPECT_EQ(app->tiles.editor.mission->records.size(), c.ends == std::string(" · Record #1") ? 1u : 0u);
    }
}

TEST(TrialMode, WhichRunsMaySetABestTime) {
    struct Case {
        const char* name;
        // Applied to a running challenge in its starting state, so a case states one difference
        // and nothing else.
        std::function<void(Application&)> change;
        bool eligible;
    };
    // Not every change from the defaults counts. Escalation {3, 0} still allows a record where {3,
    // 5} does not, and a circle button that crouches does where one that guards does not.
    const Case cases[] = {
        {"as set up", [](Application&) {}, true},
        {"sight 90 %", [](Application& a) { a.settings.sight_percent = 90; }, false},
        {"escalation 3, 0", [](Application& a) { a.settings.damage_escalation = {3, 0}; }, true},
        {"escalation 3, 5", [](Application& a) { a.settings.damage_escalation = {3, 5}; }, false},
        {"circle guards", [](Application& a) { a.settings.circle_action = morvek_core::input::CircleAction::Guard; },
         false},
        {"circle crouches",
         [](Application& a) { a.settings.circle_action = morvek_core::input::CircleAction::Crouch; }, true},
        {"walking", [](Application& a) { a.settings.walking.enabled = true; }, false},
        {"execution scene", [](Application& a) { a.settings.dismemberment.execution_scene = true; }, false},
        {"behaviour profiles", [](Application& a) { a.settings.behavior_profiles.enabled = true; }, false},
        {"guard controls", [](Application& a) { a.settings.guard_controls = true; }, false},
        {"god mode", [](Application& a) { a.campaign.game.player_actor().invulnerable = true; }, false},
        {"unseen player", [](Application& a) { a.campaign.game.intelligence.ignore_player = true; }, false},
        {"half speed", [](Application& a) { a.debug.simulation_speed_percent = 50; }, false},
        {"free camera", [](Application& a) { a.debug.free_camera.emplace(); }, false},
    };
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    app->tiles.act(app->tiles_session, trial::Action::Play);
    ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
    // Copies of everything a case may touch, taken while the challenge runs. They are put back
    // before each case, or one barred setting would carry over and make the next case fail for the
    // wrong reason.
    const settings::Settings settings = app->settings;
    const morvek_core::game::Game game = app->campaign.game;
    const debug::Debug tools = app->debug;
    for (const Case& c : cases) {
        app->settings = settings;
        app->campaign.game = game;
        app->debug = tools;
        c.change(*app);
        // Asked directly, without an update, so this is the judgement on the present state alone;
        // the lasting effect is tested after the loop.
        EXPECT_EQ(trial::records_eligible(app->settings, app->debug, app->campaign.game), c.eligible) << c.name;
    }
    // Lost for good once seen in an update, whatever comes after.
    app->settings = settings;
    app->campaign.game = game;
    app->debug = tools;
    ASSERT_TRUE(app->play.game_tick(0));
    EXPECT_TRUE(app->tiles.editor.records_allowed);
    // Three updates: as set up, with the sight at 90, and with it back at 100. The last one would
    // be eligible by itself, yet the mark stays off.
    app->settings.sight_percent = 90;
    ASSERT_TRUE(app->play.game_tick(0));
    app->settings.sight_percent = 100;
    ASSERT_TRUE(app->play.game_tick(0));
    EXPECT_FALSE(app->tiles.editor.records_allowed);
}

// The pad while the editor is open: the shoulders turn its tabs, a menu
// command goes to the editor and its request is carried out.
TEST(TrialMode, ThePadTurnsTheTabsAndPlays) {
    ApplicationBuilder b;
    // Turns off SDL's HIDAPI joystick drivers; set before the application is built.
    b.env.set("SDL_JOYSTICK_HIDAPI", "0");
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    morvek_test::VirtualPad pad("Virtual pad");
    ASSERT_TRUE(pad.attached());
    // Polled once before the first frame, as the pad was attached after the application had been
    // built.
    app->controls.poll(true);
    // Runs `input` inside the event loop and asks for a redraw straight after it, so that the
    // pad's change is seen by this very frame.
    const auto frame_after = [&](const std::function<void()>& input) {
        morvek_test::deliver(
            *app, {},
            [&](platform::ActiveEventLoop& loop) {
                input();
                app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
            },
            KMOD_NONE, false);
    };
    testing::internal::CaptureStdout();  // the controller's name, when first used
    // The editor starts on Missions, so one step left wraps round to Share and the right shoulder
    // comes back from there.
    frame_after([&] { pad.press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->tiles.editor.tab, trial::Tab::Share);
    // The release gets a frame of its own, so the button is seen to go up before the next one is
    // pressed.
    frame_after([&] { pad.release(SDL_CONTROLLER_BUTTON_LEFTSHOULDER); });
    frame_after([&] { pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); });
    EXPECT_EQ(app->tiles.editor.tab, trial::Tab::Missions);
    frame_after([&] { pad.release(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); });
    EXPECT_TRUE(app->tiles.editor.open);
    // On the missions list the button plays the chosen mission, within the same frame.
    frame_after([&] { pad.press(SDL_CONTROLLER_BUTTON_A); });
    EXPECT_FALSE(app->tiles.editor.open) << app->tiles.editor.status;
    EXPECT_TRUE(app->campaign.game.trial.has_value()) << "the mission plays";
}

// The kit's built-in challenges played as a player plays them: the keys
// held through the window's pad, the game ticked until the editor is back.
TEST(TrialMode, TheKitsChallengesPlayToTheirResults) {
    struct Case {
        const char* name;
        // Counted from 1, as choose_builtin() takes it.
        size_t builtin;
        bool stealth;  // "Fail if spotted"
        Hands hands;
        const char* begins;
        const char* ends;
        // Best times expected on the mission and, after Title, in the saved library.
        size_t records;
    };
    // Challenge 3 is run twice with the same guard, of kind 30. Without stealth the hero may walk
    // up and strike; with it, the hero is led to a point before the guard's eyes and has to be
    // seen.
    const Case cases[] = {
        {"01 reach the lord, W held", 1, false, holding_keys({Key::KeyW}), "Mission complete — ", " · Record #1", 1},
        {"03 eliminate: the guard is cut down", 3, false, hunting_kind(30), "Mission complete — ", " · Record #1", 1},
        {"03 spotted standing before the guard", 3, true, hunting_kind(30, true), "You were spotted — ", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = trial_editing(b);
        ASSERT_TRUE(app && app->tiles.editor.open);
        choose_builtin(*app, c.builtin);
        // Set after the choice, because selecting the challenge loads its own mission into the
        // editor.
        app->tiles.editor.mission->stealth = c.stealth;
        // The 3,000 updates, 100 seconds of play, are a bound for a run that goes wrong.
        const ChallengeRun run = play_challenge(*app, c.hands, 3000);
        ASSERT_TRUE(run.returned) << "no return after " << run.updates << " updates; " << app->tiles.editor.status;
        const std::string& status = app->tiles.editor.status;
        EXPECT_TRUE(status.starts_with(c.begins) && status.ends_with(c.ends)) << status;
        if (c.builtin == 1) {
            // The walk is measured as well as the result, so a clear that came without the hero
            // moving would be noticed.
            EXPECT_GT(run.moved_by_150, 4000) << "the hero walks";
            EXPECT_LE(run.updates, 1000);
        }
        if (c.builtin == 3 && !c.stealth) {
            // The mission's game is still there behind the editor, so the guard's last state can
            // be read.
            const auto* guard = actor_of_kind(app->campaign.game, 30);
            ASSERT_TRUE(guard);
            EXPECT_EQ(guard->status, morvek_core::actor::state::State::Dead) << "the guard is down";
        }
        EXPECT_EQ(app->tiles.editor.mission->records.size(), c.records);
        app->tiles.act(app->tiles_session, trial::Action::Title);  // kept on the way out
        const auto kept = trial::library::Library::load(b.data() / "trials.json");
        ASSERT_TRUE(kept.ok()) << kept.error();
        // Summed over all the lists, so a time filed under a wrong mission as a second entry would
        // show up too.
        size_t records = 0;
        for (const auto& list : kept.value().records) records += list.size();
        EXPECT_EQ(records, c.records);
    }
}

// Left alone the hero stands until the clock runs out at 59:59.
TEST(TrialMode, AnIdleChallengeRunsOutOfTime) {
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    choose_builtin(*app, 1);
    // No keys at all. The bound leaves 530 updates after the clock's end for the result sequence
    // to play.
    const ChallengeRun run = play_challenge(*app, holding_keys({}), 108500);
    ASSERT_TRUE(run.returned) << "no return after " << run.updates << " updates; " << app->tiles.editor.status;
    // At 30 updates a second 59:59 is 3,599 * 30 = 107,970 updates, so a run that came back sooner
    // ended for some other reason.
    EXPECT_GT(run.updates, 107970);
    EXPECT_TRUE(app->tiles.editor.status.starts_with("Time expired — ")) << app->tiles.editor.status;
    EXPECT_TRUE(app->tiles.editor.mission->records.empty());
}

TEST(TrialMode, EveryBuiltInChallengeLoadsOnTheKit) {
    ApplicationBuilder b;
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    ASSERT_EQ(app->tiles.editor.builtins.size(), 16u);
    for (size_t n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        choose_builtin(*app, n);
        app->tiles.act(app->tiles_session, trial::Action::Play);
        ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
        EXPECT_FALSE(app->tiles.editor.open);
        EXPECT_EQ(app->campaign.game.player_actor().motion.action, 0x0501) << "the hero in its stance";
        // One update is run for each challenge: it shows that the mission not only loads but can
        // also be ticked.
        ASSERT_TRUE(app->play.game_tick(app->play.update_pad())) << app->pause_diagnostic.value_or("");
        // Back to the editor, where the next challenge can be chosen.
        app->tiles.act(app->tiles_session, trial::Action::Return);
        ASSERT_TRUE(app->tiles.editor.open);
    }
}

// A hero that has no walk would stand frozen: the run is refused.
TEST(TrialMode, AHeroWithoutAWalkIsRefusedAtLoad) {
    ApplicationBuilder b;
    // The walk, action 0x0200, is taken out of the hero's own motions and out of the shared ones
    // below, so that neither list can supply it. This has to come before the application is built
    // from the kit.
    for (auto& row : b.kit.trial.characters)
        if (row.kind == 0) std::erase_if(row.motions, [](const auto& r) { return r.action == 0x0200; });
    std::erase_if(b.kit.trial.motions, [](const auto& r) { return r.action == 0x0200; });
    auto app = trial_editing(b);
    ASSERT_TRUE(app && app->tiles.editor.open);
    const morvek_core::game::Game before = app->campaign.game;
    app->tiles.editor.hero = 0;
    app->tiles.act(app->tiles_session, trial::Action::Play);
    EXPECT_EQ(app->tiles.editor.status, "Tile-mission hero has no walking motion (action 0x0200)");
    EXPECT_TRUE(app->tiles.editor.open);
    // The refusal comes before anything is replaced, so the game is the same as before Play.
    EXPECT_TRUE(app->campaign.game == before);
    // The other hero's own row was left as it was, so with the shared walk gone it still has one
    // and the same mission starts.
    app->tiles.editor.hero = 1;
    app->tiles.act(app->tiles_session, trial::Action::Play);
    EXPECT_TRUE(app->campaign.game.trial.has_value()) << "the other hero walks: " << app->tiles.editor.status;
}

}  // namespace
}  // namespace morvek_pc::window
