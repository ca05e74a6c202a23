// Save states from the shell on the kit's application: the slots through
// the container, save–load–continue against the uninterrupted run, the
// refusals that leave the game as it was, and the same-scene restore.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/savestate/container.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"

namespace morvek_pc::window {
// Named: its batch holds other files' helpers of the same names.
namespace savestate_test {

namespace codec = morvek_assets::codec;
namespace container = ::morvek_pc::savestate;
using host::mode::notice_text;
using morvek_assets::Bytes;
using morvek_test::ApplicationBuilder;

// The pad of update `i` of a scripted run: walking, turning and crouching
// in turns, so the player moves through the kit's stage.
uint16_t scripted_pad(uint64_t i) {
    // Each pad is held for 17 updates, so the seven take 119 before repeating. Update 90 gives 90
    // / 17 = 5, the sixth entry. The pad depends on the index alone, which lets a reloaded game be
    // fed the very input of the first run.
    constexpr uint16_t kPads[] = {0x1000, 0x1000 | 0x2000, 0x4000, 0x8000, 0x0000, 0x1000 | 0x8000, 0x0004};
    return kPads[(i / 17) % std::size(kPads)];
}

// Runs updates `from` to `from + count - 1`, so consecutive calls continue the script where they
// name the next index. A failed assertion leaves this helper, not the calling test.
void run_updates(Application& app, uint64_t from, uint64_t count) {
    for (uint64_t i = from; i < from + count; ++i) ASSERT_TRUE(app.play.game_tick(scripted_pad(i))) << "update " << i;
}

// The whole game as the codec writes it, used as its fingerprint: equal bytes before and after a
// refused load mean that no encoded field changed.
Bytes game_bytes(const Application& app) { return codec::encode(app.campaign.game); }

// Points the application at a temporary folder for its states. The variable is set in the
// constructor, before a test builds its application from `b`. File names count from 1 while
// `debug.savestate_slot` counts from 0, so index 2 is slot-3.mstate.
struct Slots {
    ApplicationBuilder b;
    morvek_test::TempDir states;
    Slots() { b.env.set("MORVEK_STATES", states.path().string()); }
    std::filesystem::path slot(int n) const { return states / ("slot-" + std::to_string(n) + ".mstate"); }
};

TEST(ShellSavestates, SaveLoadContinueEqualsTheUninterruptedRun) {
    Slots s;
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    run_updates(*app, 0, 90);
    const uint64_t tick = app->campaign.game.tick;
    app->debug.savestate_slot = 2;
    EXPECT_EQ(notice_text(app->play.state_action(false)),
              "Saved state 3 \u00b7 M" + std::to_string(app->campaign.options.mission) + " \u00b7 tick " +
                  std::to_string(tick));
    ASSERT_TRUE(std::filesystem::exists(s.slot(3)));
    // Goes on to update 689 for the reference result. The game is then far from the saved tick, so
    // the load has real work to do.
    run_updates(*app, 90, 600);
    const Bytes uninterrupted = game_bytes(*app);

    // Cleared first, so that the pause seen after the load is the load's own doing.
    app->paused = false;
    EXPECT_EQ(notice_text(app->play.state_action(true)), "Loaded state 3 \u00b7 F3 to resume");
    EXPECT_TRUE(app->paused);
    // The tools' pause: the game stays in view under F3's hint, not the
    // game's own pause screen.
    EXPECT_TRUE(app->debug.pause_view);
    EXPECT_FALSE(app->halted);
    EXPECT_EQ(app->campaign.game.tick, tick);
    EXPECT_TRUE(campaign::on<campaign::screen::Playing>(app->campaign));
    // The same indices as after the save, hence the same pads. The updates are called directly, so
    // the pause does not hold them back.
    run_updates(*app, 90, 600);
    // Compared as a plain bool: a mismatch then fails without printing two whole games.
    EXPECT_TRUE(game_bytes(*app) == uninterrupted);
}

TEST(ShellSavestates, SavingNeedsARunningMission) {
    Slots s;
    const struct {
        const char* name;
        std::function<void(Application&)> set;
    } cases[] = {
        {"the launcher", [](Application& a) { a.campaign.screen = campaign::screen::Launcher{}; }},
        {"the results", [](Application& a) { a.campaign.screen = campaign::screen::Results{}; }},
        {"the title", [](Application& a) { a.campaign.screen = campaign::screen::Frontend{}; }},
        {"halted", [](Application& a) { a.halted = true; }},
    };
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One application serves all the cases, so the running screen is kept here and put back
        // after each, along with `halted`. Otherwise the first refusal's cause would still hold in
        // the next case.
        const auto screen = app->campaign.screen;
        c.set(*app);
        EXPECT_EQ(notice_text(app->play.state_action(false)), "Start a mission before saving a state");
        // The refusal must come before the file is created; a slot left behind would look like a
        // saved state.
        EXPECT_FALSE(std::filesystem::exists(s.slot(1)));
        app->campaign.screen = screen;
        app->halted = false;
    }
}

TEST(ShellSavestates, AStateOfAnotherMissionOrHeroChangesNothing) {
    Slots s;
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    run_updates(*app, 0, 30);
    const struct {
        const char* name;
        std::function<void(savestate::LiveState&)> change;
    } cases[] = {
        {"mission 11", [](savestate::LiveState& l) { l.options.mission = 11; }},
        {"hero 2", [](savestate::LiveState& l) { l.options.character = 2; }},
        {"layout 4", [](savestate::LiveState& l) { l.options.layout = 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot is taken from the running game and only its options are changed. Encoding
        // it through the container gives a well-formed file, so the refusal has to come from
        // validation and not from decoding.
        auto live = app->play.snapshot();
        ASSERT_TRUE(live.ok()) << live.error();
        c.change(*live);
        ASSERT_TRUE(morvek_test::write_bytes(s.slot(1), container::encode(*live).value()));
        // Taken after the file is written and just before the load, so the comparisons below see
        // the load's effect alone.
        const Bytes before = game_bytes(*app);
        const auto options = app->campaign.options;
        // Named in front: the file decoded, the restore refused it.
        EXPECT_EQ(notice_text(app->play.state_action(true)),
                  s.slot(1).string() + ": Invalid mission or player in savestate");
        EXPECT_TRUE(game_bytes(*app) == before);
        EXPECT_EQ(app->campaign.options, options);
        EXPECT_FALSE(app->paused);
    }
    // A damaged file is refused by the container, the game untouched too.
    Bytes damaged = morvek_test::read_bytes(s.slot(1));
    // The slot still holds the last case's file. Half of it cannot be a complete container.
    damaged.resize(damaged.size() / 2);
    ASSERT_TRUE(morvek_test::write_bytes(s.slot(1), damaged));
    const Bytes before = game_bytes(*app);
    const auto refused = notice_text(app->play.state_action(true));
    ASSERT_TRUE(refused);
    // Named in front, the container's text whole behind.
    const std::string named = s.slot(1).string() + ": ";
    // Either text will do, since where the cut falls decides which check objects first. The path
    // in front is required in both.
    EXPECT_TRUE(refused->starts_with(named + "Damaged savestate: ") ||
                *refused == named + "Savestate checksum failed; the file is incomplete or damaged")
        << *refused;
    EXPECT_TRUE(game_bytes(*app) == before);
    // Index 1 is slot 2, which this test does not write, so the system's own message for a missing
    // file shows through.
    app->debug.savestate_slot = 1;
    EXPECT_EQ(notice_text(app->play.state_action(true)).value_or(""), "Load " + s.slot(2).string() + ": No such file or directory");
}

// A state of the other game says which it is and where it loads; a payload
// that merely starts alike is the decoder's refusal as before.
TEST(ShellSavestates, TheOtherGamesStateSaysWhichGameItIs) {
    Slots s;
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    run_updates(*app, 0, 10);
    // Only the format tag and four filler bytes, wrapped as a proper container. The file itself is
    // intact, so the outcome depends on how the tag is read.
    const auto payload = [](std::string tag) {
        codec::Writer w;
        codec::write(w, tag);
        for (uint8_t b : {0x07, 0x02, 0x09, 0x00}) w.bytes.push_back(b);
        return container::wrap(w.bytes).value();
    };
    const std::string named = s.slot(1).string() + ": ";
    // The tag has to match as a whole: one changed letter and a mere beginning of it both count as
    // an undecodable state, not as the other game's.
    const struct {
        const char* name;
        std::string tag;
        bool second_game;
    } cases[] = {
        {"the second game's", std::string(container::kSecondGameFormat), true},
        {"one letter off", "native-morvek2-jp-state-2", false},
        {"shorter", "native-morvek2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(morvek_test::write_bytes(s.slot(1), payload(c.tag)));
        const Bytes before = game_bytes(*app);
        // A load without a notice becomes an empty text and fails the comparisons, instead of
        // throwing on an empty optional.
        const std::string refused = notice_text(app->play.state_action(true)).value_or("");
        if (c.second_game) {
            EXPECT_EQ(refused, named + container::kSecondGameState);
        } else {
            EXPECT_TRUE(refused.starts_with(named + "Cannot decode this savestate: ")) << refused;
            // The general refusal must not name the second game, which would send the player there
            // with a file it was not proven to belong to.
            EXPECT_EQ(refused.find("Morvek 2"), std::string::npos) << refused;
        }
        EXPECT_TRUE(game_bytes(*app) == before);
    }
}

// A second-game map's state comes back only into the same map, and then
// plays on as the uninterrupted run.
TEST(ShellSavestates, ASandboxStateComesBackIntoTheSameMap) {
    Slots s;
    auto map = ::morvek_pc::morvek2::Sandbox::read(morvek_test::Morvek2Sandbox::shared().input(), "/discs/morvek2.cue",
                                      morvek_test::kSandboxBareMap, std::nullopt, std::nullopt);
    ASSERT_TRUE(map.ok()) << map.error();
    // The map goes into the startup values before the application is built, so it opens in play
    // with no menu steps.
    s.b.startup.sandbox = *map;
    auto app = s.b.built();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->campaign.sandbox);
    ASSERT_TRUE(campaign::on<campaign::screen::Playing>(app->campaign));
    run_updates(*app, 0, 30);
    app->debug.savestate_slot = 0;
    ASSERT_TRUE(notice_text(app->play.state_action(false)).value_or("").starts_with("Saved state 1"));
    // Updates 30 to 59 are run once here and again after the load, with the same pads both times.
    run_updates(*app, 30, 30);
    const Bytes uninterrupted = game_bytes(*app);

    EXPECT_EQ(notice_text(app->play.state_action(true)), "Loaded state 1 \u00b7 F3 to resume");
    EXPECT_TRUE(app->campaign.sandbox);
    run_updates(*app, 30, 30);
    EXPECT_TRUE(game_bytes(*app) == uninterrupted);

    // Another map refuses it and changes nothing.
    auto other = ::morvek_pc::morvek2::Sandbox::read(morvek_test::Morvek2Sandbox::shared().input(), "/discs/morvek2.cue",
                                        std::nullopt, morvek_test::kSandboxSequence, std::nullopt);
    ASSERT_TRUE(other.ok()) << other.error();
    // The same application moves to the other map while slot 1 keeps the first map's state. That
    // file loaded a moment ago, so only the changed map can cause the refusal.
    ASSERT_TRUE(app->campaign.start_sandbox(*other, app->assets).ok());
    const Bytes elsewhere = game_bytes(*app);
    EXPECT_EQ(notice_text(app->play.state_action(true)),
              s.slot(1).string() + ": Open the same Morvek 2 sandbox map and sequence before loading this state");
    EXPECT_TRUE(game_bytes(*app) == elsewhere);
}

TEST(ShellSavestates, ADeathHoldComesBackWithItsValue) {
    Slots s;
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    run_updates(*app, 0, 20);
    // Set directly, as a death in play would depend on the stage. The value is distinctive, so a
    // default or zero seed would not pass for it.
    app->campaign.screen = campaign::screen::DeathHold{0xC0FFEE};
    ASSERT_TRUE(notice_text(app->play.state_action(false)).value_or("").starts_with("Saved state 1"));
    // Leaves the hold before the load; otherwise the last checks would pass even if the load did
    // not touch the screen.
    app->campaign.screen = campaign::screen::Playing{};
    run_updates(*app, 20, 10);
    EXPECT_EQ(notice_text(app->play.state_action(true)), "Loaded state 1 \u00b7 F3 to resume");
    // Null when another screen is showing, so this checks the kind of screen before its seed is
    // read.
    const auto* hold = std::get_if<campaign::screen::DeathHold>(&app->campaign.screen);
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->seed, 0xC0FFEEu);
}

// F11 in a tile mission, then F12: the mission comes back at the saved
// update (its stage names no campaign mission), still a tile mission.
TEST(ShellSavestates, ATileMissionsStateLoadsBackIntoTheTileMission) {
    Slots s;
    s.b.kit.library = true;  // every tile-mission theme's sound bank, as the players' kit has them
    auto app = s.b.built();
    ASSERT_TRUE(app);
    // The window and its event loop exist for the length of the callback, so everything that needs
    // them happens inside. A fatal assertion in it ends the callback only.
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop& loop) {
        // Down and up between two frames, through the window's handler.
        const auto tap = [&](controls::bindings::Key key) {
            for (const bool pressed : {true, false})
                app->window_event(loop, 0, platform::WindowEvent{platform::event::KeyboardInput{key, pressed}});
        };
        app->tiles.open(app->tiles_session);
        ASSERT_TRUE(app->tiles.editor.open) << app->menu.notice;
        // The overlay is brought up to date with the opened editor before Return reaches it, and
        // again after the key so that the editor can act on it. The mission is running only after
        // the second update.
        app->update_overlay();
        SDL_Window* window = app->view->window()->sdl();
        app->view->overlay->event(window, morvek_test::key_down(SDL_SCANCODE_RETURN));
        app->view->overlay->event(window, morvek_test::key_up(SDL_SCANCODE_RETURN));
        app->update_overlay();
        ASSERT_TRUE(app->campaign.game.trial.has_value()) << app->tiles.editor.status;
        run_updates(*app, 0, 40);
        const uint64_t tick = app->campaign.game.tick;
        // Here the loaded game is compared with the saved moment itself, not with a continued run,
        // so the bytes are taken before F11.
        const Bytes saved = game_bytes(*app);
        tap(controls::bindings::Key::F11);
        // The key path returns nothing to the caller; its outcome is read from the menu's notice.
        ASSERT_TRUE(app->menu.notice.starts_with("Saved state 1")) << app->menu.notice;
        run_updates(*app, 40, 25);
        tap(controls::bindings::Key::F12);
        EXPECT_EQ(app->menu.notice, "Loaded state 1 \u00b7 F3 to resume");
        EXPECT_TRUE(app->campaign.game.trial.has_value());
        EXPECT_EQ(app->campaign.game.tick, tick);
        EXPECT_TRUE(game_bytes(*app) == saved) << "the game as it was saved";
        EXPECT_TRUE(app->paused);
    });
    // Without a view the callback's checks would not have run, and the test would pass having
    // tested nothing.
    ASSERT_TRUE(ran) << "no game view";
}

TEST(ShellSavestates, AStudioPlaytestRefusesEverySlotAction) {
    Slots s;
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    // The three blocking conditions are set one at a time, each of the first two being cleared
    // before the next, so every refusal has a single cause.
    app->studio.opened.emplace();
    const std::string refusal =
        "Return from Level Studio before using campaign savestates or rewind; save the project to keep your map";
    EXPECT_EQ(notice_text(app->play.state_action(false)), refusal);
    // No slot has been written, so a load that looked for the file first would report it missing.
    // Getting the refusal shows that this check comes earlier.
    EXPECT_EQ(notice_text(app->play.state_action(true)), refusal);
    // The snapshot is what rewind is fed from, so it must refuse with the same text as the slots.
    EXPECT_EQ(app->play.snapshot().error(), refusal);
    app->studio.opened.reset();
    app->benchmarks.state.run.emplace();
    EXPECT_EQ(notice_text(app->play.state_action(false)), "Finish the demo or benchmark before using savestates");
    app->benchmarks.state.run.reset();
    app->randomizer.editor.open = true;
    EXPECT_EQ(notice_text(app->play.state_action(true)), "Close the mission/randomizer editor before using savestates");
}

TEST(ShellSavestates, WithoutTheVariableTheSlotLandsInTheXdgDataFolder) {
    // Built without Slots, whose constructor would set the variable and hide the fallback folder.
    ApplicationBuilder b;  // MORVEK_STATES cleared, XDG_DATA_HOME inside the home
    auto app = b.playing();
    ASSERT_TRUE(app);
    ASSERT_TRUE(notice_text(app->play.state_action(false)).value_or("").starts_with("Saved state 1"));
    EXPECT_TRUE(std::filesystem::exists(b.data() / "states" / "slot-1.mstate"));
}

// A rewind restore inside one scene builds nothing again: the restored
// game holds the running game's very geometry lists, the debug tools stay
// and no sound bank is sent.
TEST(ShellSavestates, ASameSceneRestoreKeepsTheSceneAssets) {
    Slots s;
    auto app = s.b.playing();
    ASSERT_TRUE(app);
    morvek_test::Heard heard;
    ASSERT_TRUE(heard.attach(s.b, *app));
    run_updates(*app, 0, 30);
    auto live = app->play.snapshot();
    ASSERT_TRUE(live.ok()) << live.error();
    // Going through bytes gives the state assets of its own, as a decoded state has. Restoring the
    // snapshot directly would not show whether the running lists are kept.
    auto state = container::decode<savestate::State>(container::encode(*live).value());
    ASSERT_TRUE(state.ok()) << state.error();
    const uint64_t tick = app->campaign.game.tick;
    run_updates(*app, 30, 30);

    const auto& running = app->campaign.game.assets;
    // Raw addresses, kept for identity and not for access: equal contents in a new list would
    // still mean that the scene had been built again.
    const auto* map = running.map.get();
    const auto* objects = running.objects.get();
    const auto* models = running.models.get();
    const auto* items = running.item_models.get();
    const auto* weapons = running.weapons.models.get();
    // The decoded state must start with a different list, or the pointer checks after the restore
    // would prove nothing.
    ASSERT_NE(state->game.assets.map.get(), map);
    app->debug.selected_actor = 4;  // fresh tools would select the player
    // Called for its effect, with the result dropped: what was heard up to here must not enter the
    // count below.
    heard.entries();
    // The state is moved into the restore and is spent afterwards. Its game should come back with
    // the running scene's lists in place of its own.
    ASSERT_TRUE(app->play.restore_snapshot(std::move(state).value(), true).ok());
    const auto& restored = app->campaign.game.assets;
    EXPECT_EQ(restored.map.get(), map);
    EXPECT_EQ(restored.objects.get(), objects);
    EXPECT_EQ(restored.models.get(), models);
    EXPECT_EQ(restored.item_models.get(), items);
    EXPECT_EQ(restored.weapons.models.get(), weapons);
    // The tick shows that the game did go back to update 30's state, so the kept pointers are not
    // simply those of a restore that did nothing.
    EXPECT_EQ(app->campaign.game.tick, tick);
    EXPECT_EQ(app->debug.selected_actor, 4u);
    EXPECT_EQ(heard.count(morvek_test::command::kSetBank), 0u);
    EXPECT_TRUE(app->paused);

    // A slot load of the same state reloads the bank and the tools.
    ASSERT_TRUE(notice_text(app->play.state_action(false)).value_or("").starts_with("Saved state 1"));
    heard.entries();
    EXPECT_EQ(notice_text(app->play.state_action(true)), "Loaded state 1 \u00b7 F3 to resume");
    // The contrast to the restore above: exactly one bank is sent, and the selection leaves actor
    // 4 for the player.
    EXPECT_EQ(heard.count(morvek_test::command::kSetBank), 1u);
    EXPECT_EQ(app->debug.selected_actor, app->campaign.game.player);
}

}  // namespace savestate_test
}  // namespace morvek_pc::window
