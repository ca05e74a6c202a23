// Pause, suspension and halting on the kit's application: which states
// suspend, what pausing, resuming and halting send to the audio output,
// where each menu command goes, and the keyboard's road into a mission.
#include "pc/window/pause.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <variant>
#include <vector>

#include "pc/audio/audio.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/gpu_device.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_pad.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using campaign::Command;
using controls::bindings::Key;
using morvek_test::ApplicationBuilder;
using morvek_test::Heard;
using namespace morvek_test::command;
using morvek_test::deliver;
using morvek_test::key_down;
using morvek_test::key_up;
using namespace std::chrono_literals;

// Asks the campaign's screen variant whether it currently holds S. S has to be one of the
// variant's alternatives exactly once, or the call does not compile.
template <class S>
bool on(const Application& app) {
    return std::holds_alternative<S>(app.campaign.screen);
}

// Sends one redraw through the event loop without key events. It moves no time by itself: a test
// advances the builder's clock first, and the redraw then runs the updates that have come due. In
// the keyboard test, one second before a frame gives 30 updates.
void frame(Application& app) {
    deliver(
        app, {},
        [&](platform::ActiveEventLoop& loop) {
            app.window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
        },
        KMOD_NONE, false);
}

// Each row changes a fresh state in one or two places and names the expected answer of
// is_suspended. Rows that set two things fix which rule is asked first; rows that set one fix the
// rule itself.
TEST(PauseSuspension, FirstMatchInTheOrderGiven) {
    struct Row {
        const char* name;
        std::function<void(Application&)> setup;
        bool suspended;
    };
    // The setups rely on the defaults of a built application: it has focus, and pause_in_menu and
    // pause_on_defocus are on. That is why a row switches one of these settings off but none has
    // to switch it on.
    const std::vector<Row> rows = {
        {"nothing open", [](Application&) {}, false},
        {"report pending", [](Application& a) { a.report_save.emplace(); }, true},
        {"paused", [](Application& a) { a.paused = true; }, true},
        {"tile-mission editor", [](Application& a) { a.tiles.editor.open = true; }, true},
        {"level studio", [](Application& a) { a.studio.editor.active = true; }, true},
        {"level studio under a showcase", [](Application& a) {
             // The studio alone suspends, as the row before shows. With a showcase playing as well
             // the answer turns to false, so the showcase is asked before the studio.
             a.studio.editor.active = true;
             a.showcase.player.emplace();
         }, false},
        {"second-game launcher", [](Application& a) { a.launcher.menu.connecting = true; }, true},
        {"randomizer", [](Application& a) { a.randomizer.editor.open = true; }, true},
        {"randomizer under a showcase", [](Application& a) {
             // The same precedence for the randomizer: open on its own it suspends, under a
             // playing showcase it does not.
             a.randomizer.editor.open = true;
             a.showcase.player.emplace();
         }, false},
        {"showcase playing", [](Application& a) { a.showcase.player.emplace(); }, false},
        {"showcase paused", [](Application& a) { a.showcase.player.emplace().paused = true; }, true},
        {"showcase picking", [](Application& a) { a.showcase.player.emplace().picker = true; }, true},
        {"settings open, pause_in_menu", [](Application& a) { a.menu.open = true; }, true},
        {"settings open, pause_in_menu off", [](Application& a) {
             // An open settings window suspends only by way of pause_in_menu, so with the setting
             // off play goes on behind it.
             a.menu.open = true;
             a.settings.pause_in_menu = false;
         }, false},
        {"a subwindow of the settings", [](Application& a) {
             // pause_in_menu is off here too, so the suspension can only come from the subwindow,
             // which does not depend on that setting.
             a.menu.subwindow_open = true;
             a.settings.pause_in_menu = false;
         }, true},
        {"unfocused, pause_on_defocus", [](Application& a) { a.focused = false; }, true},
        {"unfocused, pause_on_defocus off", [](Application& a) {
             a.focused = false;
             a.settings.pause_on_defocus = false;
         }, false},
        // The hosted session decides alone: the main game's editors do not count.
        {"hosted session, tile-mission editor", [](Application& a) {
             // host_kit installs a hosted session in the application and returns a reference to
             // it, which the rows below use to set its error or its menu in the same statement.
             morvek_test::host_kit(a);
             a.tiles.editor.open = true;
         }, false},
        {"hosted session with an error", [](Application& a) { morvek_test::host_kit(a).error = "lost"; }, true},
        {"hosted session, bindings editor", [](Application& a) {
             morvek_test::host_kit(a);
             a.controls.editor.open = true;
         }, true},
        {"hosted session, preset library", [](Application& a) {
             morvek_test::host_kit(a);
             a.presets.open = true;
         }, true},
        {"hosted session paused", [](Application& a) {
             morvek_test::host_kit(a);
             a.paused = true;
         }, true},
        {"hosted session, unfocused", [](Application& a) {
             morvek_test::host_kit(a);
             a.focused = false;
         }, true},
        {"hosted session, a modal screen",
         [](Application& a) { morvek_test::host_kit(a).menu.settings.subwindow_open = true; }, true},
        {"hosted session, its menu, pause_in_menu",
         [](Application& a) { morvek_test::host_kit(a).menu.settings.open = true; }, true},
        {"hosted session, its menu, pause_in_menu off", [](Application& a) {
             // The open menu belongs to the session, but the setting that decides is the
             // application's own pause_in_menu.
             morvek_test::host_kit(a).menu.settings.open = true;
             a.settings.pause_in_menu = false;
         }, false},
        {"hosted session playing", [](Application& a) { morvek_test::host_kit(a); }, false},
    };
    ApplicationBuilder b;
    // One application serves all the rows, so the loop has to undo the previous row before it
    // applies the next.
    auto app = b.built();
    ASSERT_TRUE(app);
    const Application& fresh = *app;
    // A copy, not a reference: auto drops the reference, so the rows that switch a setting off
    // cannot change what is restored later.
    const auto settings = fresh.settings;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every field that a setup touches is put back here. A new row that sets something else
        // needs its reset in this block, or its state leaks into the rows after it and changes
        // their answers.
        app->report_save.reset();
        app->paused = false;
        app->tiles.editor.open = app->studio.editor.active = app->launcher.menu.connecting = app->randomizer.editor.open = false;
        app->showcase.player.reset();
        // Dropping the session also drops its error and its menu state, so these need no resets of
        // their own.
        app->native.reset();
        app->menu.open = app->menu.subwindow_open = false;
        app->controls.editor.open = app->presets.open = false;
        app->focused = true;
        app->settings = settings;
        row.setup(*app);
        EXPECT_EQ(app->is_suspended(), row.suspended);
    }
}

// Sets up leftovers of running play (a held key, unspent time, a captured pointer) and checks that
// one sync_pause call clears them all.
TEST(PauseSuspension, SyncPauseRestartsTheClockAndDropsInput) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->controls.key(Key::KeyW, true);
    // Any value other than zero would do: it stands for time not yet turned into updates, so that
    // the zero expected below proves a reset.
    app->step_accumulator = 12345;
    app->orbit.mouse_look = true;
    // Opens a gap between the last frame and now. Since last_frame must equal the clock after the
    // sync, these three seconds are not counted as elapsed play.
    b.clock.advance(3s);
    // The flag is written directly, not through set_paused, so that everything checked below is
    // the work of sync_pause.
    app->paused = true;
    app->sync_pause();
    EXPECT_EQ(app->step_accumulator, 0u);
    EXPECT_EQ(app->last_frame, b.clock.now());
    EXPECT_FALSE(app->controls.held(Key::KeyW));
    EXPECT_FALSE(app->orbit.mouse_look);  // suspended: the pointer is given back
}


// A sound belongs to a change of the suspended state, not to a change of the paused flag. The test
// takes both apart by resuming while the settings window still suspends the game.
TEST(PauseAudio, SoundsMarkOnlyRealTransitions) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));

    app->set_paused(true);
    // Reading consumes: count and entries cover what was sent since the previous read. Each
    // expectation therefore speaks of the calls just before it, and a skipped read would add old
    // sounds to the next count.
    EXPECT_EQ(heard.count(kPlayUi), 1u);  // the pause sound
    app->set_paused(true);
    EXPECT_EQ(heard.count(kPlayUi), 0u);  // already paused
    // Resuming into the open settings window: still suspended, no sound.
    app->menu.open = true;
    // The flag goes from true to false, but the open menu keeps is_suspended true before and
    // after, so there is no transition to mark.
    app->set_paused(false);
    EXPECT_FALSE(app->paused);
    EXPECT_EQ(heard.count(kPlayUi), 0u);
    app->menu.open = false;
    app->set_paused(true);
    // Throws away the pause sound just sent, so that the count after the resume holds the resume
    // sound alone.
    heard.entries();
    app->set_paused(false);
    EXPECT_EQ(heard.count(kPlayUi), 1u);  // the resume sound
    app->set_paused(false);
    EXPECT_EQ(heard.count(kPlayUi), 0u);
}

// The pair is the output's paused state together with whether music plays through it.
// sync_audio_pause compares the wanted pair with the one the audio holds and sends a message only
// when they differ.
TEST(PauseAudio, ThePausePairIsSentWhenItChanges) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    audio::Audio& audio = *app->audio;

    struct Row {
        bool music_while_paused;
        bool keep;
    };
    // The same round of suspending, repeating and resuming, once with the music setting off and
    // once with it on. Each round ends resumed, so the second starts with a change to send.
    for (const Row row : {Row{false, false}, Row{true, true}}) {
        SCOPED_TRACE(row.music_while_paused);
        app->settings.music_while_paused = row.music_while_paused;
        // Losing focus suspends without touching the paused flag, so the audio is shown to follow
        // the suspended state as a whole.
        app->focused = false;
        app->sync_audio_pause();
        EXPECT_TRUE(audio.paused);
        EXPECT_EQ(audio.music_while_paused, row.keep);
        const auto sent = heard.entries();
        // An assertion that ends the test, because the next lines read the first element and an
        // empty list has none.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].kind, kPause);
        EXPECT_EQ(sent[0].value, 1.0);
        // Nothing has changed since the last call, so the repeat must stay silent. Callers may
        // thus sync as often as they like without flooding the output.
        app->sync_audio_pause();  // the same pair again
        EXPECT_EQ(heard.count(kPause), 0u);
        app->focused = true;
        app->sync_audio_pause();
        EXPECT_FALSE(audio.paused);
        EXPECT_EQ(heard.count(kPause), 1u);
    }
    // Music never goes on through a rewind preview.
    app->settings.music_while_paused = true;
    // With the setting on and the game paused, music would go on, as in the second round above.
    // The preview is the only difference, so it alone turns the music off.
    app->rewind.playback.preview = true;
    app->paused = true;
    app->sync_audio_pause();
    EXPECT_TRUE(audio.paused);
    EXPECT_FALSE(audio.music_while_paused);
}

// The content of a kind, default-made: only its kind matters to the pause.
template <size_t Kind>
void show(morvek2::native::Native& n) {
    n.playback.content.value.emplace<Kind>();
}

// A hosted session's pause pair: its content and screens decide whether
// music plays through the pause; a stream it holds silences the output.
TEST(PauseAudio, AHostedSessionsContentDecidesTheMusic) {
    using morvek2::native::Native;
    // The field paused is what the test sets on the application; suspend and keep are the pair
    // expected in the audio afterwards. They can differ: a modal screen suspends with paused
    // false.
    struct Row {
        const char* name;
        std::function<void(Native&)> setup;
        bool paused;
        bool suspend;
        bool keep;
    };
    // Gives the session a pending hold. Kept as a named function because two rows need it, once
    // alone and once with the live death scene on top.
    const auto hold = [](Native& n) { n.playback.hold.pending.emplace(); };
    const std::vector<Row> rows = {
        {"gameplay, paused", [](Native&) {}, true, true, true},
        {"a movie", show<1>, true, true, false},
        {"the prologue", show<3>, true, true, false},
        {"the introduction", show<6>, true, true, false},
        {"a 3-D cutscene", show<7>, true, true, false},
        {"another 3-D cutscene", show<8>, true, true, false},
        {"the mission selection", show<2>, true, true, true},
        {"a modal screen", [](Native& n) { n.menu.settings.subwindow_open = true; }, false, true, false},
        {"a death hold while playing", hold, false, true, true},
        {"a live death scene while playing",
         [&](Native& n) {
             // The same hold as in the row before, which suspends the output. The live death scene
             // cancels that effect, so the expected suspend goes from true to false while keep
             // stays true.
             hold(n);
             n.playback.hold.live_death_scene = true;
         },
         false, false, true},
        {"playing", [](Native&) {}, false, false, true},
    };
    ApplicationBuilder b;
    auto app = b.built();  // the title front end: the session's screen is its own
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    // The setting allows music in every row, so an expected keep of false can only come from the
    // session's content or screen.
    app->settings.music_while_paused = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a session of its own, dropped at the end of the round, so holds, screens
        // and content do not carry over. The paused flag lives in the application and is written
        // anew each time.
        row.setup(morvek_test::host_kit(*app));
        app->paused = row.paused;
        app->sync_audio_pause();
        EXPECT_EQ(app->audio->paused, row.suspend);
        EXPECT_EQ(app->audio->music_while_paused, row.keep);
        app->native.reset();
    }
}

TEST(PauseAudio, AnErrorHaltsAndStopsTheMusicEvenDuringAPreview) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    app->settings.music_while_paused = true;
    // The audio starts as already paused with music on. The error must therefore change only the
    // music half, and that alone has to be enough to send the one message counted below.
    app->audio->music_while_paused = true;  // the pair music plays through
    app->audio->paused = true;
    app->rewind.playback.preview = true;
    // A recognisable tick, which must reappear in the printed line as "Tick 77".
    app->campaign.game.tick = 77;
    testing::internal::CaptureStderr();
    app->pause_error("Broken");
    // The whole line is compared: the tick, the given text and the retry hint. A change of wording
    // in pause_error has to be made here as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tick 77: Broken. Press F5 to retry.\n");
    EXPECT_TRUE(app->paused && app->halted);
    EXPECT_EQ(app->pause_diagnostic, "Broken");
    // The front end shows the same text with another hint, while pause_diagnostic keeps the bare
    // text without any hint.
    EXPECT_EQ(app->frontend->notice, "Broken \u2014 F6: quick launcher");
    EXPECT_TRUE(app->audio->paused);
    EXPECT_FALSE(app->audio->music_while_paused);
    EXPECT_EQ(heard.count(kPause), 1u);
    // Already (on, off): nothing more is sent; the newer text replaces the older.
    testing::internal::CaptureStderr();
    app->pause_error("Worse");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard.count(kPause), 0u);
    EXPECT_EQ(app->pause_diagnostic, "Worse");
    // Halted: the pair keeps the music off though music plays while paused.
    app->rewind.playback.preview = false;
    // The game is still paused and the setting still allows music. With the preview cleared, the
    // halt is the only thing left that can hold the music off.
    app->sync_audio_pause();
    EXPECT_FALSE(app->audio->music_while_paused);
}

// Resuming out of a rewind preview needs the shown update in the history. The test tries it first
// without and then with that update, and checks both outcomes down to the sound.
TEST(PauseAudio, ARefusedRewindResumeLeavesTheGamePausedWithItsNotice) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    app->set_paused(true);
    heard.entries();
    // Previewing an update the history no longer holds.
    const uint64_t tick = app->campaign.game.tick;
    // The history holds just one update, five after the game's own. If the game stands at tick
    // 100, the history has 105 and a lookup of 100 finds nothing, so the resume is refused.
    morvek_test::push_frames(app->rewind.history, {tick + 5});
    app->rewind.playback.preview = true;
    app->set_paused(false);
    EXPECT_TRUE(app->paused);
    // The refusal still ends the review: nothing is left half set.
    EXPECT_FALSE(app->rewind.playback.preview);
    EXPECT_EQ(app->menu.notice, "The selected rewind state is no longer available");
    EXPECT_EQ(heard.count(kPlayUi), 0u) << "no resume sound";
    EXPECT_FALSE(app->halted);

    // With the shown update in the history the resume goes through.
    app->rewind.playback.preview = true;
    // The update pushed before is removed first, so the history consists of exactly the tick being
    // shown.
    app->rewind.history.clear();
    morvek_test::push_frames(app->rewind.history, {tick});
    app->set_paused(false);
    EXPECT_FALSE(app->paused);
    EXPECT_FALSE(app->rewind.playback.preview);
    EXPECT_EQ(heard.count(kPlayUi), 1u);
}

// Halting is stricter than pausing: the ways out of a normal pause are tried in turn and must
// fail, and then starting a mission must lift both states together.
TEST(PauseHalting, NeitherThePauseToggleNorTheSingleStepLeavesIt) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    testing::internal::CaptureStderr();
    app->pause_error("Broken");
    testing::internal::GetCapturedStderr();
    app->command(controls::Pause{});
    EXPECT_TRUE(app->paused);
    const uint64_t tick = app->campaign.game.tick;
    // A single step is requested as the debug tools would do. While halted it must not move the
    // tick, yet the request has to be used up, or it would run as a surprise step once the halt is
    // over.
    app->debug.steps_requested = 1;
    app->advance_simulation(1.0);
    EXPECT_EQ(app->campaign.game.tick, tick);
    EXPECT_EQ(app->debug.steps_requested, 0u);
    // A menu command that builds no new game leaves it halted; starting the mission clears it.
    app->command(Command::Up);
    EXPECT_TRUE(app->halted);
    // Puts the campaign on the screen from which Confirm starts the mission, without walking the
    // menus there.
    app->campaign.screen = campaign::screen::Inventory{};
    testing::internal::CaptureStdout();
    app->command(Command::Confirm);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(on<campaign::screen::Playing>(*app));
    EXPECT_FALSE(app->halted || app->paused);
    // The diagnostic goes together with the halt, so no old error text is left beside a running
    // game.
    EXPECT_FALSE(app->pause_diagnostic);
}

// A hosted session that refuses an event keeps its text and pauses; the
// session's pending controller request goes.
TEST(PauseHalting, AHostedSessionsRefusedEventPausesIt) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // F8 saves the settings, which cannot be written here.
    std::filesystem::remove_all(b.config());
    morvek_test::write_text(b.config(), "not a folder");
    testing::internal::CaptureStderr();
    // The session is installed inside the loop and the key is handled after that: the error lands
    // in this very session, and its motor value, set here, is cleared.
    deliver(*app, {key_down(SDL_SCANCODE_F8)}, [&](platform::ActiveEventLoop&) {
        auto& native = morvek_test::host_kit(*app);
        // std::get throws if the session's content is not Gameplay, so a changed kit shows up here
        // at once. The value 1 stands for a pending request that the refusal has to drop.
        std::get<morvek_pc::morvek2::native::campaign::content::Gameplay>(native.playback.content.value)
            .session.feedback.motor_a = 1;
    });
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app->native);
    ASSERT_TRUE(app->native->error);
    // The text kept in the session must also be in the printed output, behind the name of its
    // sequence. It is a search, so other output around it does no harm.
    EXPECT_NE(printed.find("JP sequence 9: " + *app->native->error), std::string::npos) << printed;
    EXPECT_EQ(std::get<morvek_pc::morvek2::native::campaign::content::Gameplay>(app->native->playback.content.value)
                  .session.feedback.motor_a,
              0);
    // Paused but not halted: the refusal stops play without the stricter state that pause_error
    // sets.
    EXPECT_TRUE(app->paused);
    EXPECT_FALSE(app->halted);
    // The single tick is refused while the error stands.
    const uint64_t tick = app->native->playback.content.tick();
    // A refused step still reports success; only the unchanged tick tells that nothing ran.
    // Callers cannot take ok to mean that the session advanced.
    const auto stepped = app->hosted.step();
    ASSERT_TRUE(stepped.ok()) << stepped.error();
    EXPECT_EQ(app->native->playback.content.tick(), tick);
}

// results_accept decides from the page and the time it has been shown whether a confirmation
// counts. The table tests each waiting page on both sides of its limit, and others at one value.
TEST(PauseCommands, TheResultsGuard) {
    using Tag = frontend::Page::Tag;
    struct Row {
        Tag page;
        uint64_t ticks;
        bool accepted;
    };
    // Title, movie and briefing accept at once. The missions page refuses at 30 and accepts at 31,
    // the results page at 31 and 32, and the volume page at 15 and 16. Character and shop are
    // tried below the ordinary limit only.
    for (const Row r : {Row{Tag::Title, 0, true}, Row{Tag::Movie, 0, true}, Row{Tag::Briefing, 0, true},
                        Row{Tag::Missions, 30, false}, Row{Tag::Missions, 31, true}, Row{Tag::Results, 31, false},
                        Row{Tag::Results, 32, true}, Row{Tag::Volume, 15, false}, Row{Tag::Volume, 16, true},
                        Row{Tag::Character, 0, false}, Row{Tag::Shop, 15, false}}) {
        SCOPED_TRACE(testing::Message() << int(r.page) << " after " << r.ticks);
        EXPECT_EQ(pause::results_accept(r.page, r.ticks), r.accepted);
    }
}

// Sends one input into a prepared state and checks where it ended up. The open tools, the
// front-end screens, the results guard and plain play each have their own rows.
TEST(PauseCommands, EachRuleInOrder) {
    struct Row {
        const char* name;
        std::function<void(Application&)> setup;
        // Takes either the pause toggle or a campaign command, so one table can cover both kinds
        // of input.
        controls::MenuInput input;
        std::function<void(const Application&)> check;
    };
    // The check for an input that must have no effect: the mission is still on screen and the game
    // did not pause. Some rows use it whole, others call it after a check of their own.
    const auto stays_playing = [](const Application& a) {
        EXPECT_TRUE(on<campaign::screen::Playing>(a));
        EXPECT_FALSE(a.paused);
    };
    // The results screen with the front end on a page shown for some updates.
    const auto on_results = [](Application& a, frontend::Page::Tag tag, uint32_t ticks) {
        a.campaign.screen = campaign::screen::Results{};
        a.frontend->set_page(frontend::Page{tag, 0, {}});
        // Written after set_page, so the count holds whatever set_page does with it.
        a.frontend->page_ticks = ticks;
    };
    const std::vector<Row> rows = {
        {"studio open: ignored", [](Application& a) { a.studio.editor.active = true; }, controls::Pause{}, stays_playing},
        {"second-game launcher: Back closes it", [](Application& a) { a.launcher.menu.connecting = true; }, Command::Back,
         [](const Application& a) { EXPECT_FALSE(a.launcher.menu.connecting); }},
        {"second-game launcher: the toggle is ignored", [](Application& a) { a.launcher.menu.connecting = true; },
         controls::Pause{}, [](const Application& a) {
             EXPECT_TRUE(a.launcher.menu.connecting);
             EXPECT_FALSE(a.paused);
         }},
        {"tile-mission editor: the toggle is ignored", [](Application& a) { a.tiles.editor.open = true; },
         controls::Pause{}, stays_playing},
        {"randomizer: Back closes it", [](Application& a) { a.randomizer.editor.open = true; }, Command::Back,
         [](const Application& a) { EXPECT_FALSE(a.randomizer.editor.open); }},
        {"randomizer: other codes ignored", [](Application& a) { a.randomizer.editor.open = true; }, Command::Retry,
         [&](const Application& a) {
             // Both halves matter: the editor must stay open, and the Retry must not have slipped
             // through to the mission below, where it would reopen the shop.
             EXPECT_TRUE(a.randomizer.editor.open);
             stays_playing(a);
         }},
        {"showcase: the toggle pauses", [](Application& a) { a.showcase.player.emplace(); }, controls::Pause{},
         [](const Application& a) { EXPECT_TRUE(a.paused); }},
        {"showcase: Retry ignored", [](Application& a) { a.showcase.player.emplace(); }, Command::Retry, stays_playing},
        {"front-end screen: the toggle is ignored",
         [](Application& a) { a.campaign.screen = campaign::screen::Inventory{}; }, controls::Pause{},
         [](const Application& a) {
             // Neither effect may occur: the toggle does not pause here, and it does not act as a
             // confirmation that would leave the screen.
             EXPECT_TRUE(on<campaign::screen::Inventory>(a));
             EXPECT_FALSE(a.paused);
         }},
        {"front-end screen: Confirm reaches the campaign",
         [](Application& a) { a.campaign.screen = campaign::screen::Inventory{}; }, Command::Confirm,
         [](const Application& a) { EXPECT_TRUE(on<campaign::screen::Playing>(a)); }},
        {"results, an ordinary page shown 15 updates: Confirm dropped",
         [&](Application& a) { on_results(a, frontend::Page::Tag::Shop, 15); }, Command::Confirm,
         [](const Application& a) { EXPECT_TRUE(on<campaign::screen::Results>(a)); }},
        {"results, an ordinary page shown 16 updates: Confirm reaches the campaign",
         [&](Application& a) { on_results(a, frontend::Page::Tag::Shop, 16); }, Command::Confirm,
         [](const Application& a) { EXPECT_TRUE(on<campaign::screen::Inventory>(a)); }},
        {"results, the results page shown 31 updates: Confirm dropped",
         [&](Application& a) { on_results(a, frontend::Page::Tag::Results, 31); }, Command::Confirm,
         [](const Application& a) { EXPECT_TRUE(on<campaign::screen::Results>(a)); }},
        {"results, the title page: Confirm at once",
         [&](Application& a) { on_results(a, frontend::Page::Tag::Title, 0); }, Command::Confirm,
         [](const Application& a) { EXPECT_TRUE(on<campaign::screen::Inventory>(a)); }},
        {"play: the toggle pauses", [](Application&) {}, controls::Pause{},
         [](const Application& a) { EXPECT_TRUE(a.paused); }},
        {"outside simulation: the toggle is ignored",
         [](Application& a) { a.campaign.screen = campaign::screen::Launcher{}; }, controls::Pause{},
         [](const Application& a) { EXPECT_FALSE(a.paused); }},
        {"Back disarms the pick modes", [](Application& a) {
             // All three modes are armed together and one Back must clear them all. The check also
             // asks that the mission plays on, so this Back is used up by the disarming.
             a.debug.teleport_armed = true;
             a.debug.place_actor = true;
             a.orbit.mouse_look = true;
         }, Command::Back, [&](const Application& a) {
             EXPECT_FALSE(a.debug.teleport_armed || a.debug.place_actor || a.orbit.mouse_look);
             stays_playing(a);
         }},
        {"Back on the launcher opens the title",
         [](Application& a) { a.campaign.screen = campaign::screen::Launcher{}; }, Command::Back,
         [](const Application& a) {
             // Besides the screen, the front end has to be on its default page, not on one left
             // from before.
             EXPECT_TRUE(on<campaign::screen::Frontend>(a));
             EXPECT_EQ(a.frontend->page, frontend::Page{});
         }},
        {"play: Retry reopens the shop", [](Application&) {}, Command::Retry,
         [](const Application& a) { EXPECT_TRUE(on<campaign::screen::Inventory>(a)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new application for each row, unlike the suspension table: a command may change the
        // campaign, the screen and the saved file, which is more than a few resets could undo.
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        row.setup(*app);
        // Capturing has to be ended before the checks run, so both calls stand directly around the
        // command.
        testing::internal::CaptureStdout();  // "Saved {path}"
        app->command(row.input);
        testing::internal::GetCapturedStdout();
        row.check(*app);
    }
}

// From the quick launcher into the kit mission with the keyboard alone.
TEST(PauseCommands, TheKeyboardRoadIntoAMission) {
    ApplicationBuilder b;
    // Makes the application begin on the launcher, which the first frame then confirms.
    b.startup.quick = true;
    auto app = b.built();
    ASSERT_TRUE(app);
    frame(*app);
    ASSERT_TRUE(on<campaign::screen::Launcher>(*app));
    EXPECT_EQ(app->campaign.cursor, campaign::kStartRow);

    testing::internal::CaptureStdout();
    // Press and release are both sent, so the key is not still held when the later steps add their
    // own keys.
    deliver(*app, {key_down(SDL_SCANCODE_RETURN), key_up(SDL_SCANCODE_RETURN)});
    const std::string saved = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(on<campaign::screen::Inventory>(*app));
    EXPECT_NE(saved.find("Saved " + app->storage.path.string()), std::string::npos) << saved;
    // The save has to be complete by the time the shop opens: marked as saved, nothing pending,
    // and the file present on disk.
    EXPECT_TRUE(app->campaign.saved);
    EXPECT_FALSE(app->campaign.pending);
    EXPECT_TRUE(std::filesystem::is_regular_file(app->storage.path));

    // The shop is the front end's page, opened by the mission preparation;
    // its proceed starts the mission.
    ASSERT_TRUE(app->frontend);
    EXPECT_EQ(app->frontend->page.tag, frontend::Page::Tag::Shop);
    // The shop's answer is queued by hand and handled at once by frontend_events, which stands in
    // for working through the page's own controls.
    app->frontend->events.push_back(frontend::Event{frontend::Event::Proceed{}});
    app->play.frontend_events();
    ASSERT_TRUE(on<campaign::screen::Playing>(*app));
    EXPECT_FALSE(app->paused || app->halted);

    // Copied before the key goes down. Both values are needed later, one to count the updates and
    // one to show that the held key moved the player.
    const auto start = app->campaign.game.player_actor().position;
    const uint64_t tick = app->campaign.game.tick;
    deliver(*app, {key_down(SDL_SCANCODE_W)});
    b.clock.advance(1s);
    frame(*app);
    // One second of clock time gives 30 updates in a single frame, so the frame catches up on all
    // the time due and does not run just one update.
    EXPECT_EQ(app->campaign.game.tick - tick, 30u);
    EXPECT_NE(app->campaign.game.player_actor().position, start);

    // W is released before P is pressed, so the movement does not go on after the resume.
    deliver(*app, {key_up(SDL_SCANCODE_W), key_down(SDL_SCANCODE_P), key_up(SDL_SCANCODE_P)});
    EXPECT_TRUE(app->paused);
    const uint64_t paused_at = app->campaign.game.tick;
    b.clock.advance(1s);
    frame(*app);
    // The same second that gave 30 updates in play gives none while paused.
    EXPECT_EQ(app->campaign.game.tick, paused_at);

    // The second P resumes first; F5 then acts on a running mission and reopens the shop, as Retry
    // does from play.
    deliver(*app, {key_down(SDL_SCANCODE_P), key_up(SDL_SCANCODE_P)});
    testing::internal::CaptureStdout();
    deliver(*app, {key_down(SDL_SCANCODE_F5), key_up(SDL_SCANCODE_F5)});
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(on<campaign::screen::Inventory>(*app));
}

// The launcher menu takes the commands first: Up and Down walk the main
// game's row order (Continue, then the menu's own rows), Right on a launch
// option still reaches the campaign, and a request the main window refuses
// opens the connection view with the refusal.
TEST(PauseCommands, TheLauncherMenuTakesTheArrowsFirst) {
    ApplicationBuilder b;
    b.startup.quick = true;
    auto app = b.built();
    ASSERT_TRUE(app);
    frame(*app);
    ASSERT_TRUE(on<campaign::screen::Launcher>(*app));
    ASSERT_EQ(app->campaign.cursor, campaign::kStartRow);
    // The values are row numbers, not places on the screen, so they do not rise evenly. Five
    // presses of Down must visit 0, 8, 7, 13 and 4 in this order; a change to the menu's rows or
    // their order has to be followed here.
    for (const uint64_t row : {0, 8, 7, 13, 4}) {
        app->command(Command::Down);
        EXPECT_EQ(app->campaign.cursor, row);
    }
    // The walk ended on row 4, a launch option. Right changes the mission there and must leave the
    // connection view closed.
    const uint64_t mission = app->campaign.options.mission;
    app->command(Command::Right);
    EXPECT_NE(app->campaign.options.mission, mission);
    EXPECT_FALSE(app->launcher.menu.connecting);
    // Up goes back one place in the same order, from 4 to 13 and not to 3. On row 13 Right opens
    // the connection view instead of changing an option.
    app->command(Command::Up);
    EXPECT_EQ(app->campaign.cursor, 13u);
    app->command(Command::Right);
    EXPECT_TRUE(app->launcher.menu.connecting);
    EXPECT_EQ(app->launcher.menu.notice, "") << "no disc remembered: the connection view only";
    EXPECT_FALSE(app->launcher.menu.second_game_rules);
}

// A mission started from the launcher reloads the view for the new game:
// the old mission's cosmetic state goes and its texture memory is written.
TEST(PauseCommands, AStartedMissionReloadsTheView) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->campaign.screen = campaign::screen::Launcher{};
    // Screen and cursor are set directly so that the first Confirm acts on the start row.
    app->campaign.cursor = campaign::kStartRow;
    testing::internal::CaptureStdout();
    deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        // An assertion inside the lambda leaves only the lambda when it fails, not the test, but
        // it does keep the lines below from using a view that is not there.
        ASSERT_TRUE(app->view) << "the resume made the view";
        morvek_test::DriverAllocations driver;
        view::View& v = *app->view;
        // The first Confirm prepares the mission and opens the shop; the second, further down,
        // starts it. The view is expected to reload on the second.
        app->play.action(Command::Confirm);
        ASSERT_TRUE(on<campaign::screen::Inventory>(*app));
        // Three leftovers are planted between the two steps: a sky clock, a texture revision and
        // an error text. Each has to be gone or brought up to date after the start, which a view
        // carried over unchanged would not show.
        v.sky_clock.emplace();
        v.vram_revision = 0;
        v.pack_error = "old";
        app->play.action(Command::Confirm);
        ASSERT_TRUE(on<campaign::screen::Playing>(*app));
        EXPECT_FALSE(app->paused || app->halted);
        EXPECT_FALSE(v.sky_clock);
        EXPECT_FALSE(v.pack_error);
        // Equal revisions mean that the view has taken over the texture memory of the new game,
        // not kept the mark planted above.
        EXPECT_EQ(v.vram_revision, app->campaign.game.assets.vram.revision);
        app->view.reset();  // released while its window lives
    }, KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
}

// With the game view's GUI showing a popup, Back closes the popup and
// nothing else; the next Back reaches the play rules.
TEST(PauseCommands, ABackThatClosesAPopupGoesNoFurther) {
    // Called before the application is built, so the choice of driver is in place when the window
    // and its renderer are made.
    morvek_test::pin_software_driver();
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The callback returns quietly when there is no view or GUI. This flag turns that case into a
    // failure at the end, where the test would otherwise pass without checking anything.
    bool ran = false;
    testing::internal::CaptureStdout();  // the renderer line
    deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app->view || !app->view->overlay) return;
            ran = true;
            morvek_test::DriverAllocations driver;  // the GUI's GL textures
            view::View& v = *app->view;
            // Runs one GUI frame that can open the popup and draws it while it is open. ImGui
            // wants EndPopup only after a BeginPopup that returned true, so it stays inside the
            // condition.
            const auto popup = [&](bool open) {
                v.overlay->custom(v.window()->sdl(), v.renderer, [&](ImGuiContext&) {
                    if (open) ImGui::OpenPopup("Pick");
                    if (ImGui::BeginPopup("Pick")) {
                        ImGui::TextUnformatted("choice");
                        ImGui::EndPopup();
                    }
                });
            };
            popup(true);
            ASSERT_EQ(v.overlay->context->OpenPopupStack.Size, 1);
            // Serves as a witness: a Back that reaches the play rules disarms it, so while it
            // stays armed the command was stopped earlier.
            app->debug.teleport_armed = true;
            app->command(Command::Back);
            // A further GUI frame without the open request. The popup stack is read only after it,
            // and passing true would open the popup again and hide the result.
            popup(false);
            EXPECT_EQ(v.overlay->context->OpenPopupStack.Size, 0);
            EXPECT_TRUE(app->debug.teleport_armed) << "the Back went no further";
            // With no popup left the same command now goes through, which shows that the first one
            // was stopped by the popup and not by something else.
            app->command(Command::Back);
            EXPECT_FALSE(app->debug.teleport_armed);
            app->view.reset();
        },
        KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran) << "no view with its GUI";
}

// A game controller's start pauses play through the frame's pad routing;
// while paused its confirm button is the pause toggle.
TEST(PauseCommands, AGamepadTogglesThePause) {
    ApplicationBuilder b;
    // Switches off SDL's HIDAPI joystick drivers. SDL reads this when its joystick support starts,
    // so it has to be set before the application is built.
    b.env.set("SDL_JOYSTICK_HIDAPI", "0");
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_test::VirtualPad pad("Virtual pad");
    ASSERT_TRUE(pad.attached());
    app->controls.poll(true);
    // The press inside the loop, which flushes SDL's queue when it starts.
    const auto frame_after = [&](const std::function<void()>& input) {
        deliver(
            *app, {},
            [&](platform::ActiveEventLoop& loop) {
                input();
                app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
            },
            KMOD_NONE, false);
    };
    testing::internal::CaptureStdout();  // the controller's name, when first used
    frame_after([&] { pad.press(SDL_CONTROLLER_BUTTON_START); });
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app->paused);
    // Letting go of the button must not toggle again; only the press counts. It also leaves the
    // pad with no button held before the next press.
    frame_after([&] { pad.release(SDL_CONTROLLER_BUTTON_START); });
    EXPECT_TRUE(app->paused);
    // In this state the confirm button resumes, and the game has to be running after this single
    // press.
    frame_after([&] { pad.press(SDL_CONTROLLER_BUTTON_A); });
    EXPECT_FALSE(app->paused);
}

}  // namespace
}  // namespace morvek_pc::window
