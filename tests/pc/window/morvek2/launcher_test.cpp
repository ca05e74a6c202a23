// The quick launcher's second-game actions in the main window: connecting
// discs from the path text, the registry and the title's entry, the starts
// and their refusals, and the hosted game's events and clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/sheathing/imports.h"
#include "pc/source/disc_source.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/connect.h"
#include "tests/support/application_builder.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/sector_builder.h"

namespace morvek_pc::window {
namespace {

namespace hosted = morvek2::native;
using host::mode::notice_text;
using Action = morvek_pc::morvek2::menu::Action;
using controls::bindings::Key;
using morvek_assets::morvek2::edition::Edition;
using morvek_test::ApplicationBuilder;

// The discs on file: the kit's (Japanese), the map sandbox's (Japanese, maps
// 4 and 5) and its European twin. The opener reads the file as the program
// does, verified against the disc's own profile.
struct Discs {
    // The three paths below lie inside this folder, so they are good only while the Discs object
    // that owns it lives; the tests make it first and let the cases capture it by reference.
    morvek_test::TempDir folder;
    std::filesystem::path japanese, sandbox, european;

    // The folder names "kit" and "europe" are a contract with openers(), which picks a disc's
    // profile by them. Rename one here alone and that disc is verified against the sandbox's
    // profile instead of its own.
    Discs() {
        japanese = morvek_test::write_morvek2_kit(folder / "kit").cue;
        sandbox = morvek_test::write_morvek2_sandbox(folder / "sandbox").cue;
        const auto& europe = morvek_test::Morvek2Sandbox::europe();
        european = europe.game.write(folder / "europe", europe.files, morvek_test::SectorFormat::Mode2).cue;
    }

    // Every disc verifies against the profile of the one it is.
    static hosted::Openers openers() {
        // Static and without captures: the lambda tells the discs apart from the path alone, so
        // the openers can be handed to an application or a bare connect without tying them to a
        // Discs object.
        hosted::Openers o;
        o.second_game = [](const std::filesystem::path& path) -> morvek_assets::Result<morvek_assets::morvek2::DiscInput> {
            // A file that cannot be opened returns its error here, before any profile is chosen.
            morvek_assets::disc::Disc disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
            // The parent folder's name decides. It survives the canonical form that a connect
            // stores, so a disc reopened from a remembered path gets the same profile as on its
            // first connect. A path under neither "kit" nor "europe" falls through to the shared
            // Japanese sandbox.
            const bool kit = path.parent_path().filename() == "kit";
            const bool europe = path.parent_path().filename() == "europe";
            const auto& sandbox = europe ? morvek_test::Morvek2Sandbox::europe() : morvek_test::Morvek2Sandbox::shared();
            const auto& kit_disc = morvek_test::Morvek2Kit::shared();
            return morvek_assets::morvek2::DiscInput{
                std::move(disc), kit ? kit_disc.game.profile(kit_disc.files) : sandbox.game.profile(sandbox.files)};
        };
        // Just the disc opener is replaced; the stage opener stays the product's own.
        o.stage = Openers::product().stage;
        return o;
    }
    using Openers = hosted::Openers;
};

// The form in which a connect stores a path: absolute, with links resolved, which matters where
// the temporary folder is itself reached through a link. canonical() throws for a path that does
// not exist, so this is for discs already written.
std::string text(const std::filesystem::path& path) { return std::filesystem::canonical(path).string(); }

// Gives null when the build fails, so callers assert the result before use. The openers go in
// before any action is applied, because the generated discs match the test profiles set here.
std::unique_ptr<Application> launcher_app(ApplicationBuilder& b) {
    auto app = b.built();
    if (app) app->morvek2_openers = Discs::openers();
    return app;
}

// Calls connect on a bare menu, without an application. Each case sets the menu up, connects,
// compares the status with the expected refusal or success, and then looks at what the menu holds.
TEST(LauncherConnect, ConnectsFromThePathText) {
    const Discs discs;
    struct Case {
        const char* name;
        std::function<void(morvek_pc::morvek2::menu::Menu&)> setup;
        std::optional<std::string> refusal;  // the message, or its start up to ": "
        // Runs after a refusal as well as after a success; null where the status says enough.
        std::function<void(const morvek_pc::morvek2::menu::Menu&)> check;
    };
    const std::vector<Case> cases = {
        {"a blank path", [](auto& m) { m.path_text = "  \t "; }, std::string(hosted::kNoPath),
         [](const auto& m) { EXPECT_TRUE(m.connected_path.empty()); }},
        {"a missing file", [&](auto& m) { m.path_text = (discs.folder / "none.cue").string(); },
         (discs.folder / "none.cue").string() + ": ", nullptr},
        {"the Japanese kit, padded",
         [&](auto& m) { m.path_text = " " + discs.japanese.string() + "\n"; }, std::nullopt,
         [&](const auto& m) {
             // The setup wrapped the path in a space and a newline. The connect trims them, stores
             // the canonical form and writes it back to the text, so the two fields agree
             // afterwards. The start action relies on that agreement.
             EXPECT_EQ(m.connected_path, text(discs.japanese));
             EXPECT_EQ(m.path_text, m.connected_path);
             EXPECT_EQ(m.game, Edition::Japan);
             // The setup picked neither map nor layout; both come from the disc.
             EXPECT_EQ(m.area, morvek_test::kKitMap);
             EXPECT_EQ(m.patrol_layout, morvek_test::kKitSequence);
             EXPECT_EQ(m.music_tracks, 8u);
             EXPECT_EQ(m.notice, "Morvek 2 (Japan): " + std::to_string(m.areas.size()) +
                                     " areas available. Disc path remembered.");
             // An assert, not an expectation, since the next line indexes the first entry. The
             // count of 1 also shows that no disc from another case's registry is read back.
             ASSERT_EQ(m.discs.size(), 1u) << "the registry read back";
             EXPECT_EQ(m.discs[0].second, m.connected_path);
         }},
        {"a map the disc has is kept",
         [&](auto& m) {
             // The map is chosen before the connect and the disc has it, so the choice stands and
             // the connect adds the layout that belongs to it.
             m.path_text = discs.sandbox.string();
             m.area = morvek_test::kSandboxMap;
         },
         std::nullopt,
         [](const auto& m) {
             EXPECT_EQ(m.area, morvek_test::kSandboxMap);
             EXPECT_EQ(m.patrol_layout, morvek_test::kSandboxSequence);
         }},
        {"a map the disc lacks: the first, without a layout",
         [&](auto& m) {
             // 17 is neither of the sandbox's maps 4 and 5, so the connect replaces it with the
             // disc's first map. Layout 3 must go too: it was chosen for another map, and the
             // first map here has none.
             m.path_text = discs.sandbox.string();
             m.area = 17;
             m.patrol_layout = 3;
         },
         std::nullopt,
         [](const auto& m) {
             EXPECT_EQ(m.area, morvek_test::kSandboxBareMap);
             EXPECT_FALSE(m.patrol_layout);
         }},
        {"a European disc", [&](auto& m) { m.path_text = discs.european.string(); }, std::nullopt,
         [](const auto& m) {
             // The edition comes from the disc, not from anything chosen in the menu. The two
             // areas in the notice are the twin's maps 4 and 5.
             EXPECT_EQ(m.game, Edition::Europe);
             EXPECT_EQ(m.notice, "Morvek 2 (Europe): 2 areas available. Disc path remembered.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder for each case, although connect does not take it: the registry must start
        // empty, or the kit's case would count more than its own disc.
        ApplicationBuilder b;
        morvek_pc::morvek2::menu::Menu m;
        c.setup(m);
        const Status connected = hosted::connect(m, Discs::openers());
        if (c.refusal) {
            ASSERT_FALSE(connected.ok());
            // rfind with position 0 can match only at the very start, so this is a "starts with"
            // test. For the missing file the start is the full path and ": ".
            EXPECT_EQ(connected.error().rfind(*c.refusal, 0), 0u) << connected.error();
            // A refusal ending in ": " is just a beginning, because the system's wording after it
            // varies. Something must follow it, so the message has to be longer. Any other refusal
            // has to match to the last character.
            if (c.refusal->ends_with(": "))
                EXPECT_GT(connected.error().size(), c.refusal->size()) << "the system's text follows";
            else
                EXPECT_EQ(connected.error(), *c.refusal);
        } else {
            ASSERT_TRUE(connected.ok()) << connected.error();
        }
        // On the blank path this shows that the refusal left connected_path empty.
        if (c.check) c.check(m);
    }
}

// preselect takes a layout by its sequence number after a connect, moves the menu to that layout's
// map and returns the layout's index in the menu's list.
TEST(LauncherConnect, StartUpPreselectsTheSequencesLayout) {
    const Discs discs;
    ApplicationBuilder b;
    morvek_pc::morvek2::menu::Menu m;
    m.path_text = discs.sandbox.string();
    ASSERT_TRUE(hosted::connect(m, Discs::openers()).ok());
    // The starting point matters: the connect landed on the map without a layout, so the later
    // change to kSandboxMap can only be preselect's work.
    ASSERT_EQ(m.area, morvek_test::kSandboxBareMap);
    const std::optional<size_t> index = hosted::preselect(m, morvek_test::kSandboxSequence);
    ASSERT_TRUE(index);
    EXPECT_EQ(m.layouts[*index].sequence, morvek_test::kSandboxSequence);
    EXPECT_EQ(m.patrol_layout, morvek_test::kSandboxSequence);
    EXPECT_EQ(m.area, morvek_test::kSandboxMap);
    // No layout has sequence 299. The result is empty and the earlier choice stays, so a caller
    // can try a number without first saving the selection.
    EXPECT_FALSE(hosted::preselect(m, 299));
    EXPECT_EQ(m.patrol_layout, morvek_test::kSandboxSequence) << "an unknown sequence changes nothing";
}

// Each case brings a new application into a state, applies one action and checks the status and
// the launcher's state. A success does not mean that a game started: some actions succeed by
// opening the connection page instead.
TEST(LauncherActions, EachActionAsRuled) {
    const Discs discs;
    struct Case {
        const char* name;
        std::function<void(Application&)> setup;
        Action action;
        // The whole message here, compared for equality, unlike the beginnings allowed in the
        // connect table.
        std::optional<std::string> refusal;
        std::function<void(Application&)> check;
    };
    // Serves as a case's whole setup and as a step inside others. It returns nothing because
    // ASSERT needs a void function, and a failed ASSERT leaves only this lambda; the loop below
    // looks for that before going on.
    const auto connect_kit = [&](Application& app) {
        app.launcher.menu.path_text = discs.japanese.string();
        ASSERT_TRUE(app.launcher.apply(app.launcher_session, Action{Action::Connect{}}).ok());
    };
    const std::vector<Case> cases = {
        {"opening the connection with nothing remembered", nullptr, Action{Action::OpenConnection{}}, std::nullopt,
         [](Application& app) {
             EXPECT_TRUE(app.launcher.menu.connecting);
             EXPECT_FALSE(app.launcher.menu.importing_title);
             EXPECT_TRUE(app.launcher.menu.connected_path.empty());
         }},
        {"opening the connection reconnects the remembered disc",
         [&](Application& app) {
             // Connecting writes the disc to the registry, and the emptied menu then forgets it in
             // memory. A path found afterwards can therefore only have come from the registry.
             connect_kit(app);
             app.launcher.menu = {};
             // Two other menus are opened on purpose, so that the check can see the connection
             // page close them.
             app.menu.open = app.randomizer.editor.open = true;
         },
         Action{Action::OpenConnection{}}, std::nullopt,
         [&](Application& app) {
             EXPECT_TRUE(app.launcher.menu.connecting);
             EXPECT_EQ(app.launcher.menu.connected_path, text(discs.japanese));
             EXPECT_FALSE(app.menu.open || app.randomizer.editor.open);
         }},
        {"starting with an edited path", [&](Application& app) {
             // One extra character is enough: path_text no longer equals connected_path, and the
             // start is refused rather than running the disc connected before the edit.
             connect_kit(app);
             app.launcher.menu.path_text += "x";
         },
         Action{Action::StartEdition{}}, std::string("Load the selected disc first"), nullptr},
        {"starting the Japanese disc's mission natively", connect_kit, Action{Action::StartEdition{}}, std::nullopt,
         [](Application& app) {
             // The assert guards the dereferences below. The map and sequence were never chosen by
             // hand; the kit's sequence comes from the connect.
             ASSERT_TRUE(app.native);
             EXPECT_EQ(app.native->content(), morvek_pc::morvek2::native::Content::Gameplay);
             EXPECT_EQ(app.native->playback.run.sequence, morvek_test::kKitSequence);
         }},
        {"the sandbox switch opens the map in the main game",
         [&](Application& app) {
             // The connect comes first because it settles the map and layout itself. The choices
             // that follow then stand as the player's own when the start reads them.
             app.launcher.menu.path_text = discs.sandbox.string();
             ASSERT_TRUE(app.launcher.apply(app.launcher_session, Action{Action::Connect{}}).ok());
             app.launcher.menu.area = morvek_test::kSandboxMap;
             app.launcher.menu.patrol_layout = morvek_test::kSandboxSequence;
             app.launcher.menu.scenery_sandbox = true;
             app.launcher.menu.music = 2;
             app.launcher.menu.guard_models = false;
             // Set by hand so that the check can see the start close the connection page.
             app.launcher.menu.connecting = true;
         },
         Action{Action::StartEdition{}}, std::nullopt,
         [](Application& app) {
             // The same StartEdition action as in the case before, but with scenery_sandbox on it
             // fills the campaign's sandbox and leaves the native game unset. Music 2 and the
             // switched-off guards must arrive there unchanged.
             EXPECT_FALSE(app.native);
             ASSERT_TRUE(app.campaign.sandbox);
             EXPECT_EQ(app.campaign.sandbox->music.theme, 2u);
             EXPECT_FALSE(app.campaign.sandbox->guard_models);
             EXPECT_FALSE(app.launcher.menu.connecting);
         }},
        {"the game row for an edition without a disc", nullptr, Action{Action::SelectGame{Edition::Europe}},
         std::string("Connect this edition's disc first"), nullptr},
        {"the game row back to the main game",
         [&](Application& app) { connect_kit(app); }, Action{Action::SelectGame{std::nullopt}}, std::nullopt,
         [&](Application& app) {
             // An empty game stands for the main game. Only the choice and its notice are cleared;
             // the disc stays connected, so going back to the second game needs no new connect.
             EXPECT_FALSE(app.launcher.menu.game);
             EXPECT_TRUE(app.launcher.menu.notice.empty());
             EXPECT_EQ(app.launcher.menu.connected_path, text(discs.japanese)) << "the connection stays";
         }},
        {"the Dravel start without the second game's rules", nullptr, Action{Action::StartWithSecondGameRules{}},
         std::string("Select Morvek 2 gameplay rules for a Dravel stage first"), nullptr},
        {"the title's entry without a Japanese disc", nullptr, Action{Action::TitleImport{}}, std::nullopt,
         [](Application& app) {
             // With no Japanese disc to start from, the action still succeeds: it opens the
             // connection page and marks it as opened for the title, a mark that changes how the
             // next connect answers.
             EXPECT_TRUE(app.launcher.menu.connecting && app.launcher.menu.importing_title);
             EXPECT_TRUE(app.launcher.menu.path_text.empty());
             EXPECT_FALSE(app.native);
         }},
        {"a European disc connected for the title",
         [&](Application& app) {
             // With this mark set, a connect that works can still return an error: the disc is
             // connected and remembered, but its edition cannot run the title. The check below
             // therefore looks for the connection in spite of the refusal.
             app.launcher.menu.importing_title = true;
             app.launcher.menu.path_text = discs.european.string();
         },
         Action{Action::Connect{}},
         std::string("This disc is connected. The native title menu currently requires the Japanese edition."),
         [&](Application& app) {
             EXPECT_EQ(app.launcher.menu.connected_path, text(discs.european));
             ASSERT_EQ(app.launcher.menu.discs.size(), 1u);
             EXPECT_EQ(app.launcher.menu.discs[0].first, Edition::Europe);
         }},
        {"closing", [](Application& app) { app.launcher.menu.connecting = app.launcher.menu.importing_title = true; },
         Action{Action::Close{}}, std::nullopt,
         [](Application& app) { EXPECT_FALSE(app.launcher.menu.connecting || app.launcher.menu.importing_title); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the application, so it is destroyed after it. One builder per case also
        // keeps a disc remembered in one case out of the next, which the cases with no disc depend
        // on.
        ApplicationBuilder b;
        auto app = launcher_app(b);
        ASSERT_TRUE(app);
        if (c.setup) c.setup(*app);
        // A fatal failure inside a setup ends only that lambda. Without this line the action would
        // run on a half-made state and report a second, misleading failure. It ends the whole
        // test, not just the case.
        if (::testing::Test::HasFatalFailure()) return;
        const Status applied = app->launcher.apply(app->launcher_session, c.action);
        if (c.refusal) {
            ASSERT_FALSE(applied.ok());
            EXPECT_EQ(applied.error(), *c.refusal);
        } else {
            ASSERT_TRUE(applied.ok()) << applied.error();
        }
        // Reached after an expected refusal too, since a refused action may still have changed the
        // menu.
        if (c.check) c.check(*app);
    }
}

// The request is dropped without an error: the status is ok, and the page staying closed is the
// only sign.
TEST(LauncherActions, NothingOpensDuringAMission) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->launcher.apply(app->launcher_session, Action{Action::OpenConnection{}}).ok());
    EXPECT_FALSE(app->launcher.menu.connecting);
}

// act is the way in that returns no status to the caller. Where apply hands back the refusal, as
// in the table above, act puts the same text in the menu's notice and opens the connection page to
// show it.
TEST(LauncherActions, AFailureIsShownInTheLauncher) {
    ApplicationBuilder b;
    auto app = launcher_app(b);
    ASSERT_TRUE(app);
    app->launcher.act(app->launcher_session, Action{Action::SelectGame{Edition::Japan}});
    EXPECT_EQ(app->launcher.menu.notice, "Connect this edition's disc first");
    EXPECT_TRUE(app->launcher.menu.connecting);
}

// The title's Left and Right lead to the second game's native title: the
// kit's, whose disc holds a menu program and a campaign; the map sandbox's
// Japanese disc, which has neither, is refused with what it lacks.
TEST(LauncherActions, TheTitlesEntryConnectsTheJapaneseDisc) {
    const Discs discs;
    ApplicationBuilder b;
    auto app = launcher_app(b);
    ASSERT_TRUE(app);
    app->launcher.menu.path_text = discs.sandbox.string();
    ASSERT_TRUE(app->launcher.apply(app->launcher_session, Action{Action::Connect{}}).ok());
    // Emptied so that the entry has to find the disc by its connection and not by the text; the
    // same is done again for the kit below.
    app->launcher.menu.path_text.clear();
    const Status refused = app->launcher.apply(app->launcher_session, Action{Action::TitleImport{}});
    ASSERT_FALSE(refused.ok());
    // The disc passes as Japanese and connects, so the refusal comes later, from what the title
    // needs to find on it.
    EXPECT_EQ(refused.error(), "Missing Japanese training mission");
    EXPECT_FALSE(app->native);

    app->launcher.menu.path_text = discs.japanese.string();
    ASSERT_TRUE(app->launcher.apply(app->launcher_session, Action{Action::Connect{}}).ok());
    app->launcher.menu.path_text.clear();
    const Status started = app->launcher.apply(app->launcher_session, Action{Action::TitleImport{}});
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(app->native);
    EXPECT_EQ(app->native->content(), morvek_pc::morvek2::native::Content::Title);
    EXPECT_FALSE(app->launcher.menu.connecting || app->launcher.menu.importing_title);
    // The entry writes the disc's path back into the emptied text, so text and connection agree
    // again.
    EXPECT_EQ(app->launcher.menu.path_text, text(discs.japanese));
    EXPECT_EQ(app->launcher.menu.connected_path, text(discs.japanese));
}

// --- The hosted events and clock ------------------------------------------------------

platform::WindowEvent key(Key k, bool pressed = true) {
    // The last flag marks a synthetic key event, which the routing ignores; it is off here and set
    // by hand in the F3 case below.
    return platform::WindowEvent{platform::event::KeyboardInput{k, pressed, false, false}, nullptr};
}
// The tests drive frames by hand: a redraw runs whatever updates the builder's clock has made due,
// and that clock moves only when a test advances it.
const platform::WindowEvent kRedraw{platform::event::RedrawRequested{}, nullptr};

TEST(HostedFrame, TheClockRunsThirtyUpdatesASecond) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    // One redraw before the count begins, so that anything the first frame runs is already in the
    // starting tick.
    ASSERT_TRUE(app->hosted.event(kRedraw).ok());
    const uint64_t tick = n.playback.content.tick();
    // Each frame is 100 ms, which at thirty updates a second is 3 updates; ten frames make 1
    // second and 30 updates.
    for (int frame = 0; frame < 10; ++frame) {
        b.clock.advance(std::chrono::milliseconds(100));
        ASSERT_TRUE(app->hosted.event(kRedraw).ok());
    }
    EXPECT_EQ(n.playback.content.tick(), tick + 30);
    // A clock that went back runs nothing.
    app->last_frame = b.clock.now() + std::chrono::seconds(5);
    // last_frame now lies 5 seconds ahead of the clock, so the elapsed time is negative. No update
    // may run, and last_frame must come back to now; otherwise the game would stand still until
    // the clock caught up.
    ASSERT_TRUE(app->hosted.event(kRedraw).ok());
    EXPECT_EQ(n.playback.content.tick(), tick + 30);
    EXPECT_EQ(app->last_frame, b.clock.now());
    // Paused: the clock stands.
    ASSERT_TRUE(app->hosted.event(key(Key::F3)).ok());
    EXPECT_TRUE(app->paused);
    // A whole second would be 30 updates if the pause did not hold them back.
    b.clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(app->hosted.event(kRedraw).ok());
    EXPECT_EQ(n.playback.content.tick(), tick + 30);
}

// The rate is worked out over a span of at least half a second, so the displayed number does not
// jump with every frame.
TEST(HostedFrame, TheFrameRateChangesOnlyAfterHalfASecond) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_test::host_kit(*app);
    app->fps = 12;
    app->fps_frames = 10;
    b.clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(app->hosted.event(kRedraw).ok());
    // 400 ms have passed, short of the half second, so the preset 12 is untouched.
    EXPECT_EQ(app->fps, 12);
    b.clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(app->hosted.event(kRedraw).ok());
    // 400 + 100 ms reach the half second: the 10 preset frames over 0.5 s give 20. The frame count
    // then starts again at 0 for the next span.
    EXPECT_FLOAT_EQ(app->fps, 20);
    EXPECT_EQ(app->fps_frames, 0u);
}

// Each case hosts the kit's game, adjusts it, sends its events in order and checks the outcome.
// The clock is never advanced, so a changed tick comes from a key and not from passing time.
TEST(HostedEvents, KeysAsRouted) {
    struct Case {
        const char* name;
        std::function<void(Application&, hosted::Native&)> setup;
        std::vector<platform::WindowEvent> events;
        // Takes the application and not the hosted game, because an event may end that game, as F6
        // does; a reference kept from before would then dangle. The tick is the one from before
        // the events.
        std::function<void(Application&, const uint64_t tick)> check;
    };
    const std::vector<Case> cases = {
        {"F4 while paused steps one update", [](Application& app, auto&) { app.paused = true; },
         {key(Key::F4)}, [](Application& app, uint64_t tick) { EXPECT_EQ(app.native->playback.content.tick(), tick + 1); }},
        {"F4 while running is an ordinary key", nullptr, {key(Key::F4)},
         [](Application& app, uint64_t tick) { EXPECT_EQ(app.native->playback.content.tick(), tick); }},
        {"F4 with an error notice does not step",
         [](Application& app, hosted::Native& n) {
             // Paused as in the stepping case, so the error notice is the one thing that can hold
             // the step back.
             app.paused = true;
             n.error = "lost";
         },
         {key(Key::F4)}, [](Application& app, uint64_t tick) { EXPECT_EQ(app.native->playback.content.tick(), tick); }},
        {"F1 opens and closes the menu", nullptr, {key(Key::F1)},
         [](Application& app, uint64_t) { EXPECT_TRUE(app.native->menu.open()); }},
        {"F9 asks for a screenshot and closes the menu",
         [](Application&, hosted::Native& n) { n.menu.settings.open = true; }, {key(Key::F9)},
         [](Application& app, uint64_t) {
             // The menu was opened in the setup, so its being closed here is the key's doing.
             EXPECT_TRUE(app.native->screenshot);
             EXPECT_FALSE(app.native->menu.open());
         }},
        {"F12 alone loads the selected slot", nullptr, {key(Key::F12)},
         [](Application& app, uint64_t) {
             // The test has no game window, so the load cannot go through. The message about
             // savestates is the evidence that the key reached the slot's load; with Control held,
             // the next case gets the one about rewind.
             EXPECT_EQ(app.native->menu.message(), "Wait for the game window before using savestates");
         }},
        {"Control+F12 toggles the review", nullptr, {key(Key::ControlLeft), key(Key::F12)},
         [](Application& app, uint64_t) {
             // Control arrives as a pressed key, not as a ModifiersChanged event like Shift in the
             // focus case, and the routing has to know it from that alone.
             EXPECT_EQ(app.native->menu.message(), "Wait for the game window before using rewind");
             EXPECT_TRUE(app.paused);
         }},
        {"a synthetic F3 is not a key", nullptr,
         {platform::WindowEvent{platform::event::KeyboardInput{Key::F3, true, false, true}, nullptr}},
         [](Application& app, uint64_t) { EXPECT_FALSE(app.paused); }},
        {"unfocused keys do nothing",
         [](Application& app, auto&) { app.focused = false; }, {key(Key::F3)},
         [](Application& app, uint64_t) { EXPECT_FALSE(app.paused); }},
        {"losing focus forgets Shift, so F10 does not open the studio", nullptr,
         {platform::WindowEvent{platform::event::ModifiersChanged{platform::kShift}, nullptr},
          platform::WindowEvent{platform::event::Focused{false}, nullptr},
          platform::WindowEvent{platform::event::Focused{true}, nullptr}, key(Key::F10)},
         [](Application& app, uint64_t) {
             // The first event set Shift, losing focus cleared it, and regaining focus does not
             // bring it back. This matters because a key released while another window has the
             // focus may never be reported here.
             EXPECT_EQ(app.modifiers, 0u);
             EXPECT_TRUE(app.native->menu.tools.clean()) << "plain F10: the clean photo view";
         }},
        {"a zero-sized resize changes nothing", nullptr,
         {platform::WindowEvent{platform::event::Resized{0, 0}, nullptr}},
         [](Application& app, uint64_t) { EXPECT_TRUE(app.native); }},
        {"Enter on a death hold continues",
         [](Application&, hosted::Native& n) { n.playback.hold.pending.emplace(); },
         {key(Key::Enter)},
         [](Application& app, uint64_t) {
             // Enter does not continue by itself; it leaves a Continue action on the playback. The
             // setup only made a hold pending, so the action must come from the key.
             ASSERT_TRUE(app.native->playback.action);
             EXPECT_TRUE(std::holds_alternative<morvek_pc::morvek2::native::campaign::action::Continue>(
                 *app.native->playback.action));
         }},
        {"Escape disarms a waiting tool before anything else sees it",
         [](Application& app, hosted::Native& n) {
             // Two things are set: an armed tool for Escape to disarm, and a held arrow as a
             // witness. Had Escape gone on to act as Back, the arrow would have been released.
             n.menu.tools.debug.click_kill = true;
             app.controls.key(Key::ArrowUp, true);
         },
         {key(Key::Escape)},
         [](Application& app, uint64_t) {
             // Escape must also not have left the hosted game, and the lines below dereference it.
             ASSERT_TRUE(app.native);
             EXPECT_FALSE(app.native->menu.tools.armed());
             EXPECT_TRUE(app.controls.held(Key::ArrowUp)) << "the Back command's tail would release the keys";
         }},
        {"F6 leaves for the main game's launcher", nullptr, {key(Key::F6)},
         [](Application& app, uint64_t) {
             // The hosted game is destroyed by its own key event, so nothing may use the reference
             // from host_kit after this.
             EXPECT_FALSE(app.native);
             EXPECT_TRUE(campaign::on<campaign::screen::Launcher>(app.campaign));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        hosted::Native& n = morvek_test::host_kit(*app);
        if (c.setup) c.setup(*app, n);
        // Read after the setup and before the first event, so the checks measure the events alone.
        const uint64_t tick = n.playback.content.tick();
        for (const platform::WindowEvent& e : c.events) {
            const Status handled = app->hosted.event(e);
            ASSERT_TRUE(handled.ok()) << handled.error();
        }
        c.check(*app, tick);
    }
}

}  // namespace
}  // namespace morvek_pc::window

namespace morvek_pc::window {
namespace {

using Kind = settings::menu::Item::Kind;
namespace profiles = morvek_core::ai::profiles;

// Each case puts one profile setting in a known state, edits its row once and checks both the
// settings and the running mission.
TEST(BehaviorRows, TheProfileRowsStepAndReset) {
    struct Case {
        const char* name;
        std::function<void(profiles::Settings&)> from;
        Kind row;
        int32_t step;
        // With reset on, the step is ignored: the combat row resets to Mixed although its step is
        // 5.
        bool reset;
        std::function<bool(const profiles::Settings&)> expected;
    };
    // The profile rows go round: forward from Mixed comes Original, and back from Original comes
    // the last entry, Mixed for combat and TracePlayer for idle. The seed does not go round but
    // stops at its ends: 65535 + 10 stays 65535, and 0 - 3 stays 0. Its reset value is 1, not 0.
    const std::vector<Case> cases = {
        {"combat forward from mixed", [](auto& p) { p.combat = profiles::Combat::Mixed; }, Kind::CombatProfile, 1,
         false, [](const auto& p) { return p.combat == profiles::Combat::Original; }},
        {"combat back from original", [](auto& p) { p.combat = profiles::Combat::Original; }, Kind::CombatProfile, -1,
         false, [](const auto& p) { return p.combat == profiles::Combat::Mixed; }},
        {"combat reset", [](auto& p) { p.combat = profiles::Combat::Coward; }, Kind::CombatProfile, 5, true,
         [](const auto& p) { return p.combat == profiles::Combat::Mixed; }},
        {"idle back from original", [](auto& p) { p.idle = profiles::Idle::Original; }, Kind::UndetectedBehavior, -1,
         false, [](const auto& p) { return p.idle == profiles::Idle::TracePlayer; }},
        {"the seed stays at its top", [](auto& p) { p.seed = 65535; }, Kind::AssignmentSeed, 10, false,
         [](const auto& p) { return p.seed == 65535; }},
        {"the seed stays at 0", [](auto& p) { p.seed = 0; }, Kind::AssignmentSeed, -3, false,
         [](const auto& p) { return p.seed == 0; }},
        {"the seed reset", [](auto& p) { p.seed = 900; }, Kind::AssignmentSeed, 0, true,
         [](const auto& p) { return p.seed == 1; }},
        {"quick turns reset on", [](auto& p) { p.quick_turns = false; }, Kind::PatrolQuickTurns, 0, true,
         [](const auto& p) { return p.quick_turns; }},
        {"profiles toggled", [](auto& p) { p.enabled = false; }, Kind::BehaviorProfiles, 1, false,
         [](const auto& p) { return p.enabled; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        c.from(app->settings.behavior_profiles);
        // An empty notice means that the edit went through; a refusal would carry text.
        EXPECT_FALSE(notice_text(app->play.edit_behavior(c.row, c.step, c.reset)));
        EXPECT_TRUE(c.expected(app->settings.behavior_profiles));
        // The setup changed only the settings, so the mission can match them only because the edit
        // copies them over. That holds for the seed at its ends too, where the row's own value
        // does not change.
        EXPECT_TRUE(app->campaign.game.intelligence.behavior_profiles == app->settings.behavior_profiles)
            << "the running game follows";
    }
}

// These rows edit one selected guard, not the global profiles. An empty override means Follow
// global and takes a place in the cycle beside the named profiles.
TEST(BehaviorRows, TheGuardRowsCycleThroughFollowGlobal) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    EXPECT_EQ(notice_text(app->play.edit_behavior(Kind::GuardCombatOverride, 1, false)),
              std::optional<std::string>("Start a mission before editing guard behavior"));
    // The new application is built before the old one is released. The reference to its game is
    // taken only after this line, since one into the old application would dangle.
    app = b.playing();
    ASSERT_TRUE(app);
    morvek_core::game::Game& game = app->campaign.game;
    // The player is an actor but not a guard, so the row must refuse with the text about protected
    // actors.
    app->debug.selected_actor = game.player;
    EXPECT_EQ(notice_text(app->play.edit_behavior(Kind::GuardCombatOverride, 1, false)),
              std::optional<std::string>(
                  "Select an ordinary living guard; story actors, bosses, civilians and animals are protected"));
    // The first guard that takes an override.
    std::optional<size_t> guard;
    // Tries the first 64 actor slots. The override value belongs to the selected actor and is
    // renewed by update, so each slot is selected, updated and then read. The loop stops at the
    // first slot not marked kNotOverridable and leaves it selected.
    for (size_t i = 0; i < 64 && !guard; ++i) {
        app->debug.selected_actor = i;
        ASSERT_TRUE(app->debug.update(game).ok());
        if (app->debug.combat_override != debug::Debug::kNotOverridable) guard = i;
    }
    ASSERT_TRUE(guard) << "the kit's mission has a guard";
    app->debug.selected_actor = *guard;
    // Looks the guard up again at each call and returns a copy, so every check sees the state
    // after the latest edit.
    const auto overrides = [&] { return game.roster.get(*guard)->behavior_overrides; };
    // The cycle, traced: Follow global + 1 is Original, + 6 more is Mixed, + 1 more is Follow
    // global again, so eight steps lead back to the start.
    EXPECT_FALSE(notice_text(app->play.edit_behavior(Kind::GuardCombatOverride, 1, false)));
    EXPECT_EQ(overrides().combat, profiles::Combat::Original) << "after Follow global";
    EXPECT_FALSE(notice_text(app->play.edit_behavior(Kind::GuardCombatOverride, 6, false)));
    EXPECT_EQ(overrides().combat, profiles::Combat::Mixed);
    EXPECT_FALSE(notice_text(app->play.edit_behavior(Kind::GuardCombatOverride, 1, false)));
    EXPECT_FALSE(overrides().combat) << "mixed wraps to Follow global";
    // One step back from Follow global goes round to the last idle profile. The combat override,
    // changed above, has its own value and is not touched by this row.
    EXPECT_FALSE(notice_text(app->play.edit_behavior(Kind::GuardIdleOverride, -1, false)));
    EXPECT_EQ(overrides().idle, profiles::Idle::TracePlayer);
    // The step of 3 is ignored, as in the global rows, but the reset leaves the override empty
    // instead of setting a profile.
    EXPECT_FALSE(notice_text(app->play.edit_behavior(Kind::GuardIdleOverride, 3, true)));
    EXPECT_FALSE(overrides().idle) << "a reset follows the global profile";
    EXPECT_TRUE(app->debug.actors_edited);
}

}  // namespace
}  // namespace morvek_pc::window

namespace morvek_pc::window {
namespace {

// The moves file the import reads: the fixture's moves, encoded.
std::filesystem::path moves_file(const std::filesystem::path& folder) {
    const auto bytes = morvek_pc::sheathing::imports::encode(morvek_test::brennomar_moves());
    // An expectation and not an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    const std::filesystem::path path = folder / "mine.m2moves";
    // The string is built from the range of bytes, not from a C string, so a zero byte among the
    // encoded moves does not cut the file short.
    morvek_test::write_text(path, std::string(bytes.value().begin(), bytes.value().end()));
    return path;
}

// Runs twice, because an open studio changes one result: the moves are stored and switched on in
// both runs, but the settings file is written only without the studio.
TEST(UnarmedMoves, ImportStoresTheMovesAndTurnsThemOn) {
    for (const bool studio : {false, true}) {
        SCOPED_TRACE(studio ? "with the studio open" : "alone");
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        if (studio) app->studio.opened.emplace();
        const std::filesystem::path source = moves_file(b.home.path());
        // Takes the place of the file dialog: a shell command whose output is the chosen path. The
        // doubled backslash leaves \n for the shell's printf, and the single quotes keep a path
        // with spaces in one piece.
        const morvek_test::FakeZenity zenity("printf '%s\\n' '" + source.string() + "'");
        EXPECT_EQ(notice_text(app->play.import_unarmed()),
                  std::optional<std::string>(
                      "Imported Brennomar punches and kicks. Sheathe your weapons to use them (H by default)."));
        const auto& group = app->settings.sheathing;
        EXPECT_TRUE(group.enabled && group.unarmed);
        EXPECT_EQ(group.unarmed_style, morvek_core::game::sheathing::UnarmedStyle::Brennomar);
        // load takes no path: it reads the copy the import stored, not the source file, so equal
        // moves show that encoding, import and storage lose nothing.
        const auto stored = morvek_pc::sheathing::imports::load();
        ASSERT_TRUE(stored.ok()) << stored.error();
        EXPECT_TRUE(stored.value() == morvek_test::brennomar_moves());
        // Alone, the file must exist; with the studio open, it must not. The settings checked
        // above are then changed in memory only.
        EXPECT_EQ(std::filesystem::exists(b.settings_file()), !studio) << "the studio keeps settings.json as it was";
        // Two filters: the discs and archives, then the exported moves.
        const std::string args = zenity.args();
        // Each letter of an extension is listed in both cases, so DISC.CUE and disc.cue both
        // match. The expected text is searched for inside the arguments, so other options around
        // it do not matter.
        EXPECT_NE(args.find("--title=Import Brennomar moves from your Morvek 2 disc\n"
                            "--file-filter=Morvek 2 disc or archive | *.[cC][uU][eE] *.[bB][iI][nN] *.[iI][sS][oO] "
                            "*.[zZ][iI][pP] *.[tT][aA][rR] *.[gG][zZ] *.[tT][gG][zZ] *.[zZ][sS][tT] "
                            "*.[tT][zZ][sS][tT] *.[xX][zZ] *.[tT][xX][zZ]\n"
                            "--file-filter=Exported moves | *.[mM]2[mM][oO][vV][eE][sS]\n"),
                  std::string::npos)
            << args;
    }
}

TEST(UnarmedMoves, ExportAnswers) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Nothing has been imported yet. The refusal begins with what to do and goes on with the
    // reason the stored moves could not be read, so only the beginning is compared.
    const auto missing = notice_text(app->play.export_unarmed());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->rfind("Import Brennomar's moves in F1 > Movement first: ", 0), 0u) << *missing;
    {
        // The block ends this dialog before the next one is made. The import inside it is the
        // precondition for the rest, since an export needs stored moves.
        const morvek_test::FakeZenity zenity("printf '%s\\n' '" + moves_file(b.home.path()).string() + "'");
        ASSERT_TRUE(notice_text(app->play.import_unarmed()));
    }
    // A failing exit code without any output is how the dialog reports a cancel. The export must
    // treat it as no answer and not as an error.
    const morvek_test::FakeZenity cancelled("exit 1");
    EXPECT_FALSE(notice_text(app->play.export_unarmed())) << "a cancelled export shows nothing";
    const std::filesystem::path target = b.home / "copy.m2moves";
    // Made while the cancelling dialog is still in scope; the export below has to get this later
    // one's answer, a path to a file that does not exist yet.
    const morvek_test::FakeZenity chosen("printf '%s\\n' '" + target.string() + "'");
    EXPECT_EQ(notice_text(app->play.export_unarmed()),
              std::optional<std::string>("Exported imported game data for personal use on your other devices."));
    EXPECT_TRUE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace morvek_pc::window
