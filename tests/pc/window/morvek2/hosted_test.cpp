// The main window hosting the second game: where an entry's playback comes
// from and what a refused entry leaves alone, what entering clears, the
// single tick, the shared commands and leaving, the hosted report, the Level
// Studio's return, the rewind commands, the randomizer toggle, the GUI
// pass's requests and the frame's pad, rumble, review and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/codec.h"
#include "assets/format.h"
#include "pc/morvek2/native/benchmark.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/cli.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/entry.h"
#include "tests/support/application_builder.h"
#include "tests/support/audio_capture.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/png_reader.h"
#include "tests/support/screenshot_names.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::window {
namespace {

namespace hosted = morvek2::native;
namespace m2 = ::morvek_pc::morvek2::native;
using hosted::NativeCommand;
using hosted::NativeEntry;
using morvek_assets::morvek2::edition::Edition;
using morvek_test::ApplicationBuilder;
using Playback = m2::campaign::Playback;

constexpr const char* kJapanesePath = "/discs/jp.cue";
constexpr const char* kEuropeanPath = "/discs/eu.cue";

// Openers that hand out the kit's disc and the kit's hosted stage, and
// count what they were asked for.
struct FakeDiscs {
    std::vector<std::string> opened;
    std::optional<std::string> refusal;  // every disc open fails with it
    bool campaign_disc = false;          // the campaign fixture's disc, with its title, instead of the kit's
    hosted::Openers openers() {
        hosted::Openers o;
        o.second_game = [this](const std::filesystem::path& path) -> morvek_assets::Result<morvek_assets::morvek2::DiscInput> {
            opened.push_back(path.string());
            if (refusal) return morvek_assets::fail(*refusal);
            if (campaign_disc) return morvek_test::CampaignDisc::shared().input();
            return morvek_test::Morvek2Kit::shared().input();
        };
        // The stage's opening is where this fixture stops: its arguments
        // are the answer.
        o.stage = [this](const std::filesystem::path& path, uint64_t stage, uint16_t character, uint64_t layout,
                         morvek_assets::script::Language language) -> morvek_assets::Result<m2::dravel::Source> {
            opened.push_back(path.string());
            return morvek_assets::fail(morvek_assets::format("stage {} hero {} layout {} language {}", stage,
                                                             character, layout, int(language)));
        };
        return o;
    }
};

TEST(HostedEntry, ThePlaybackFollowsTheLauncher) {
    const morvek_test::TempDir home;
    morvek_test::ScopedEnv env({{"HOME", home.path().string()},
                                {"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()}});
    struct Case {
        const char* name;
        NativeEntry entry;
        std::function<void(morvek_pc::morvek2::menu::Menu&, session::Options&)> setup;
        std::optional<std::string> refusal;  // of the disc opens
        std::variant<std::string, uint8_t> answer;  // the message, or the content kind
        bool campaign_disc = false;
    };
    const auto dravel = [](morvek_pc::morvek2::menu::Menu& m, session::Options& o) {
        m.second_game_rules = true;
        m.discs = {{Edition::Europe, kEuropeanPath}, {Edition::Japan, kJapanesePath}};
        o.mission = 1;
        o.layout = 2;
    };
    const auto launcher_disc = [](morvek_pc::morvek2::menu::Menu& m, session::Options&) {
        m.game = Edition::Japan;
        m.discs = {{Edition::Japan, kJapanesePath}};
        m.connected_path = kJapanesePath;
    };
    const std::vector<Case> cases = {
        {"a European disc only", NativeEntry::Campaign,
         [&](auto& m, auto& o) {
             dravel(m, o);
             m.discs = {{Edition::Europe, kEuropeanPath}};
         },
         std::nullopt, std::string(hosted::kNoJapaneseDisc)},
        {"an unknown mission", NativeEntry::Campaign,
         [&](auto& m, auto& o) {
             dravel(m, o);
             o.mission = 77;
         },
         std::nullopt, std::string(hosted::kUnknownDravelMission)},
        {"a random layout", NativeEntry::Campaign,
         [&](auto& m, auto& o) {
             dravel(m, o);
             o.layout = 0;
         },
         std::nullopt, std::string(hosted::kDravelLayout)},
        {"the Japanese disc refused", NativeEntry::Campaign, dravel, "bad disc", std::string("bad disc")},
        {"a Dravel stage", NativeEntry::Campaign, dravel, std::nullopt, std::string("stage 4 hero 0 layout 2 language 0")},
        {"a Dravel stage, the second hero in Japanese", NativeEntry::Campaign,
         [&](auto& m, auto& o) {
             dravel(m, o);
             m.hero = 1;
             o.language = morvek_assets::script::Language::Japanese;
         },
         std::nullopt, std::string("stage 4 hero 1 layout 2 language 3")},
        {"the title", NativeEntry::Title, launcher_disc, std::nullopt, uint8_t{0}, true},
        // The switch for the main game's stages counts only with the main game as source.
        {"the title with the switch on", NativeEntry::Title,
         [&](auto& m, auto& o) {
             dravel(m, o);
             m.connected_path = kJapanesePath;
         },
         std::nullopt, uint8_t{0}, true},
        {"no mission layout", NativeEntry::Campaign, launcher_disc, std::nullopt,
         std::string(hosted::kNoJapaneseLayout)},
        {"the selected layout", NativeEntry::Campaign,
         [&](auto& m, auto& o) {
             launcher_disc(m, o);
             m.patrol_layout = morvek_test::kKitSequence;
         },
         std::nullopt, uint8_t{5}},
    };
    const std::vector<morvek_assets::game::Stage> stages = {{.index = 4, .mission = 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_pc::morvek2::menu::Menu launcher;
        session::Options options;
        c.setup(launcher, options);
        FakeDiscs discs;
        discs.refusal = c.refusal;
        discs.campaign_disc = c.campaign_disc;
        const hosted::Launch launch{launcher, options, stages, 7, "/discs/dravel.cue"};
        auto made = hosted::playback_for(c.entry, launch, discs.openers());
        if (const auto* message = std::get_if<std::string>(&c.answer)) {
            ASSERT_FALSE(made.ok());
            EXPECT_EQ(made.error(), *message);
            continue;
        }
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made.value().content.tag(), std::get<uint8_t>(c.answer));
        EXPECT_EQ(made.value().run.difficulty, 2) << "the main game's Normal plus one";
    }
}

TEST(HostedEntry, ACatalogThatCannotBeReadRefusesTheEntry) {
    const morvek_test::TempDir home;
    morvek_test::ScopedEnv env({{"HOME", home.path().string()},
                                {"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()}});
    const auto progress = campaign_saves::Game(campaign_saves::Game::Second).path();
    ASSERT_TRUE(progress.ok()) << progress.error();
    const std::filesystem::path index = std::filesystem::path(progress.value().native() + ".campaigns") / "index.json";
    morvek_test::write_text(index, R"({"version": 1, "active": 3, "next": 4, "slots": [{"id": 0, "name": "Campaign 1"}]})");
    morvek_pc::morvek2::menu::Menu launcher;
    launcher.game = Edition::Japan;
    launcher.connected_path = kJapanesePath;
    const session::Options options;
    const std::vector<morvek_assets::game::Stage> stages;
    FakeDiscs discs;
    auto made = hosted::playback_for(NativeEntry::Title, hosted::Launch{launcher, options, stages, 7, {}},
                                     discs.openers());
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().find("Invalid campaign catalog"), std::string::npos) << made.error();
}

TEST(HostedEntry, ARefusalLeavesTheApplicationAsItWas) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->launcher.menu.second_game_rules = true;
    app->launcher.menu.discs = {{Edition::Europe, kEuropeanPath}};
    app->launcher.menu.connecting = true;
    app->paused = true;
    app->performance.record(performance::CpuFrame{}, std::nullopt);
    const campaign::Screen screen = app->campaign.screen;
    const Status entered = app->hosted.start(NativeEntry::Campaign);
    ASSERT_FALSE(entered.ok());
    EXPECT_EQ(entered.error(), hosted::kNoJapaneseDisc);
    EXPECT_FALSE(app->native);
    EXPECT_TRUE(app->paused && app->launcher.menu.connecting);
    EXPECT_TRUE(app->performance.pending);
    EXPECT_TRUE(app->campaign.screen == screen);
    EXPECT_TRUE(app->frontend);
}

TEST(HostedEntry, EnteringClearsTheMainGamesPauseAndWindows) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->pause_error("lost");
    app->launcher.menu.connecting = app->launcher.menu.importing_title = true;
    app->menu.open = app->randomizer.editor.open = true;
    app->performance.record(performance::CpuFrame{}, std::nullopt);
    const campaign::Screen screen = app->campaign.screen;
    auto playback = morvek_test::kit_campaign(3);
    ASSERT_TRUE(playback.ok()) << playback.error();
    ASSERT_TRUE(app->hosted.enter(std::move(playback).value()).ok());
    ASSERT_TRUE(app->native);
    EXPECT_FALSE(app->paused || app->halted || app->pause_diagnostic);
    EXPECT_FALSE(app->launcher.menu.connecting || app->launcher.menu.importing_title);
    EXPECT_FALSE(app->menu.open || app->randomizer.editor.open);
    EXPECT_FALSE(app->performance.pending);
    EXPECT_FALSE(app->native->drawing || app->native->built.generation || app->native->audio_marker || app->native->error);
    EXPECT_TRUE(app->campaign.screen == screen) << "the main campaign keeps its screen";
    EXPECT_FALSE(app->is_suspended());
}

TEST(HostedStep, OneTickAdvancesTheContentByOne) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    const uint64_t tick = n.playback.content.tick();
    const auto stepped = app->hosted.step();
    ASSERT_TRUE(stepped.ok()) << stepped.error();
    EXPECT_FALSE(stepped.value());
    EXPECT_EQ(n.playback.content.tick(), tick + 1);
    ASSERT_TRUE(n.audio_marker);
    EXPECT_EQ(n.audio_marker->content, n.playback.generation);
    // A pending report save holds the tick back.
    app->report_save.emplace();
    const auto held = app->hosted.step();
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(held.value());
    EXPECT_EQ(n.playback.content.tick(), tick + 1);
    app->report_save.reset();
}

// play-m2's start: the launcher's kit disc and its patrol layout entered
// at the main game's Normal and its starting seed, then left alone. The
// hosted tick plays what the standalone window plays: the guards find the
// hero, strike it down, and the death hold waits.
TEST(HostedStep, AnIdleHeroOnThePatrolLayoutIsStruckDown) {
    const morvek_test::TempDir home;
    morvek_test::ScopedEnv env({{"HOME", home.path().string()},
                                {"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()}});
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_pc::morvek2::menu::Menu launcher;
    launcher.game = Edition::Japan;
    launcher.discs = {{Edition::Japan, kJapanesePath}};
    launcher.connected_path = kJapanesePath;
    launcher.patrol_layout = morvek_test::kKitPatrolSequence;
    FakeDiscs discs;
    const hosted::Launch launch{launcher, session::Options{}, {}, session::kDefaultSeed, "/discs/dravel.cue"};
    auto made = hosted::playback_for(NativeEntry::Campaign, launch, discs.openers());
    ASSERT_TRUE(made.ok()) << made.error();
    ASSERT_TRUE(app->hosted.enter(std::move(made).value()).ok());
    hosted::Native& n = *app->native;
    int16_t health = 0;
    int update = 0;
    for (; update < 3000 && n.content() == m2::Content::Gameplay; ++update) {
        const auto* gameplay = std::get_if<m2::campaign::content::Gameplay>(&n.playback.content.value);
        ASSERT_NE(gameplay, nullptr);
        health = gameplay->session.world.agents[gameplay->session.world.player_id].actor.health;
        if (health == 0) break;
        const auto stepped = app->hosted.step();
        ASSERT_TRUE(stepped.ok()) << "update " << update << ": " << stepped.error();
    }
    EXPECT_EQ(health, 0) << "the hero still stands after " << update << " hosted updates";
    // The area is lost: its death hold, then the failure panel.
    for (int more = 0; more < 600 && n.content() == m2::Content::Gameplay; ++more) {
        if (n.playback.hold.pending) n.playback.action = m2::campaign::action::Continue{};
        ASSERT_TRUE(app->hosted.step().ok());
    }
    EXPECT_TRUE(std::holds_alternative<m2::campaign::content::MissionFailed>(n.playback.content.value))
        << "content " << int(n.playback.content.tag());
}

// A tick that begins another content plays none of its sounds and starts
// the new content's audio.
TEST(HostedStep, AContentChangeRestartsTheAudio) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_test::Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    auto played = Playback::load(morvek_test::CampaignDisc::shared().input(), morvek_test::kSessionSequences[0], 2, 7,
                                 m2::campaign::Loadout{}, std::nullopt);
    ASSERT_TRUE(played.ok()) << played.error();
    ASSERT_TRUE(app->hosted.enter(std::move(played).value()).ok());
    hosted::Native& n = *app->native;
    const auto first = app->hosted.step();
    ASSERT_TRUE(first.ok()) << first.error();
    (void)heard.kinds();
    const uint64_t generation = n.playback.generation;
    n.playback.action = m2::campaign::action::ToMissionSelection{};
    const auto changed = app->hosted.step();
    ASSERT_TRUE(changed.ok()) << changed.error();
    ASSERT_NE(n.playback.generation, generation);
    const std::vector<size_t> kinds = heard.kinds();
    EXPECT_EQ(morvek_test::count(kinds, morvek_test::command::kPlay), 0u);
    EXPECT_GE(morvek_test::count(kinds, morvek_test::command::kClearEffects), 1u);
    EXPECT_EQ(n.audio_marker->content, n.playback.generation);
}

TEST(HostedStep, TheSameSeedGivesTheSameCampaign) {
    auto run = [] {
        ApplicationBuilder b;
        auto app = b.built();
        EXPECT_TRUE(app);
        if (!app) return std::vector<uint8_t>{};
        hosted::Native& n = morvek_test::host_kit(*app, 11);
        for (int i = 0; i < 300; ++i) {
            const auto stepped = app->hosted.step();
            EXPECT_TRUE(stepped.ok()) << stepped.error();
            if (!stepped.ok()) break;
        }
        const auto taken = n.playback.snapshot();
        EXPECT_TRUE(taken.ok()) << taken.error();
        return taken.ok() ? m2::campaign::state::serialise(taken.value()) : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

TEST(HostedCommands, BackAtTheOutermostLevelLeaves) {
    struct Case {
        const char* name;
        bool title;
        bool main_title;  // the main game's title, else its quick launcher
    };
    for (const Case c : {Case{"from gameplay", false, false}, Case{"from the title", true, true}}) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        hosted::Native& n = morvek_test::host_kit(*app);
        if (c.title) {
            auto title = m2::title::Title::load(morvek_test::CampaignDisc::shared().input());
            ASSERT_TRUE(title.ok()) << title.error();
            n.playback.content.value = m2::campaign::content::Title{std::move(title).value()};
        }
        app->performance.record(performance::CpuFrame{}, std::nullopt);
        testing::internal::CaptureStdout();
        const Status left = app->hosted.shared_command(NativeCommand::Back);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(left.ok()) << left.error();
        EXPECT_FALSE(app->native);
        EXPECT_FALSE(app->performance.pending);
        if (c.main_title) {
            EXPECT_TRUE(std::holds_alternative<campaign::screen::Frontend>(app->campaign.screen));
        } else {
            EXPECT_TRUE(std::holds_alternative<campaign::screen::Launcher>(app->campaign.screen));
            EXPECT_EQ(app->campaign.cursor, campaign::kStartRow);
        }
    }
}

TEST(HostedCommands, PauseToggleMenuAndLeave) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::Pause).ok());
    EXPECT_TRUE(app->paused && app->is_suspended());
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::Pause).ok());
    EXPECT_FALSE(app->paused);
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::ToggleMenu).ok());
    EXPECT_TRUE(n.menu.open());
    EXPECT_TRUE(n.menu_busy());
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::ToggleMenu).ok());
    EXPECT_FALSE(n.menu.open());
    app->menu.subwindow_open = true;
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::Refresh).ok());
    EXPECT_FALSE(app->menu.subwindow_open) << "the common tail with the menu closed";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::Leave).ok());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(app->native);
    EXPECT_TRUE(std::holds_alternative<campaign::screen::Launcher>(app->campaign.screen));
}

// F9 in the hosted game: the frame drawn again at the surface's size into
// "morvek2-{sequence}-{tick}-{time}.png", the time in nanoseconds since
// 1970; the kit's gameplay shows its floor across the lower half.
TEST(HostedScreenshot, TheShotIsTheDrawnFrameNamedWithItsSequenceTickAndTime) {
    morvek_test::pin_software_driver();
    ApplicationBuilder b;
    const morvek_test::TempDir shots;
    b.env.set("MORVEK_SCREENSHOTS", shots.path().string());
    auto app = b.built();
    ASSERT_TRUE(app);
    const auto now = [] {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
    };
    bool drawn = false;
    uint64_t before = 0, after = 0, sequence = 0, tick = 0;
    std::array<uint32_t, 2> size{};
    std::string message;
    testing::internal::CaptureStderr();
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        if (drawn || !app->view) return;
        drawn = true;
        hosted::Native& n = morvek_test::host_kit(*app);
        n.screenshot = true;
        before = now();
        const Status redrawn = app->hosted.redraw();
        after = now();
        ASSERT_TRUE(redrawn.ok()) << redrawn.error();
        sequence = n.playback.run.sequence;
        tick = n.playback.content.tick();
        size = {app->view->config.width, app->view->config.height};
        message = n.menu.message();
    }, KMOD_NONE, true, true);
    (void)testing::internal::GetCapturedStderr();
    ASSERT_TRUE(drawn) << "no view";
    EXPECT_EQ(message, "Screenshot saved; path in terminal");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(shots.path())) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const auto numbers = morvek_test::screenshot_numbers(files[0].filename().string(), "morvek2-");
    ASSERT_TRUE(numbers && numbers->size() == 3) << files[0];
    EXPECT_EQ((*numbers)[0], morvek_test::kKitSequence);
    EXPECT_EQ((*numbers)[0], sequence);
    EXPECT_EQ((*numbers)[1], tick);
    EXPECT_GE((*numbers)[2], before);
    EXPECT_LE((*numbers)[2], after);
    const std::optional<morvek_test::Picture> picture = morvek_test::read_png(files[0]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, size[0]);
    EXPECT_EQ(picture->height, size[1]);
    // The floor's ramp, green to red, never as blue as the grey bodies.
    size_t floor = 0, lower = 0;
    for (uint32_t y = picture->height / 2; y < picture->height; ++y)
        for (uint32_t x = 0; x < picture->width; ++x, ++lower) {
            const uint8_t* p = &picture->rgba[(size_t(y) * picture->width + x) * 4];
            floor += int(p[2]) + 40 < std::max<int>(p[0], p[1]);
        }
    EXPECT_GT(floor * 2, lower) << "most of the lower half is the floor";
}

TEST(HostedReport, ItIsTheSecondGamesReport) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_test::host_kit(*app);
    ASSERT_TRUE(app->hosted.step().ok());
    const auto bytes = app->play.diagnostic_report();
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const nlohmann::json report = nlohmann::json::parse(bytes.value());
    EXPECT_EQ(report["engine"], "morvek2-jp");
    EXPECT_EQ(report["session"]["sequence"], morvek_test::kKitSequence);
    EXPECT_EQ(report["runtime"]["screen"], "playing");
    EXPECT_TRUE(report["runtime"]["performance"].is_object());
    EXPECT_EQ(report["recent_inputs"]["inputs"].size(), 1u);
    EXPECT_EQ(app->play.report_file_name(),
              "morvek-report-" + std::string(program_version()) + "-m2jp-s9-tick1.json");
}

TEST(HostedStudio, TheReturnRebuildsTheDrawingAndRestartsTheClock) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    ASSERT_TRUE(app->hosted.step().ok());
    n.drawing.emplace();
    n.built.generation = n.playback.generation;
    n.transport.updates = 12;
    n.restore_after_studio(nullptr);
    EXPECT_FALSE(n.drawing || n.built.generation);
    EXPECT_EQ(n.transport.updates, 0u);
    EXPECT_EQ(n.transport.audio_sync, n.playback.generation);
}

// The hosted slot actions: every answer reaches the preferences menu and
// the frame clock restarts. A save or load over a drawn scene needs the
// game window, which this application does not open.
TEST(HostedStates, TheSlotActionsAnswerInTheMenu) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->hosted.state_action(false).error(), "Open native M2 before using its savestates");
    hosted::Native& n = morvek_test::host_kit(*app);
    for (const bool load : {false, true}) {
        b.clock.advance(std::chrono::seconds(2));
        EXPECT_EQ(app->hosted.state_action(load).error(), "Wait for the game window before using savestates");
        EXPECT_EQ(n.menu.message(), "Wait for the game window before using savestates");
        EXPECT_EQ(app->last_frame, b.clock.now());
    }
    // F11 saves and F12 loads through the same action; nothing says they
    // are unavailable.
    for (const auto k : {controls::bindings::Key::F11, controls::bindings::Key::F12}) {
        n.menu.notice("");
        const platform::WindowEvent pressed{platform::event::KeyboardInput{k, true, false, false}, nullptr};
        ASSERT_TRUE(app->hosted.event(pressed).ok());
        EXPECT_EQ(n.menu.message(), "Wait for the game window before using savestates");
    }
}

// Every rewind command ends in the menu's notice; all but marking a range
// pause play first. Without the game window nothing reaches the rewinder.
TEST(HostedRewind, CommandsAnswerInTheMenu) {
    struct Case {
        const char* name;
        m2::rewind::Action command;
        bool pauses;
    };
    const std::vector<Case> cases = {
        {"toggle review", m2::rewind::PlayBackward{}, true},
        {"resume", m2::rewind::Resume{}, true},
        {"seek", m2::rewind::Seek{4}, true},
        {"select range", m2::rewind::Select{1, 3}, false},
        {"export", m2::rewind::Export{}, true},
        {"import", m2::rewind::Import{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        hosted::Native& n = morvek_test::host_kit(*app);
        n.menu.settings.open = true;
        app->hosted.rewind_action(c.command);
        EXPECT_EQ(n.menu.message(), "Wait for the game window before using rewind");
        EXPECT_EQ(app->paused, c.pauses);
        EXPECT_TRUE(n.menu.open()) << "a refused command leaves the menu open";
    }
    // Control+F12 and the pause command during review take the same road.
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    n.rewind.reviewing = true;
    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::Pause).ok());
    EXPECT_EQ(n.menu.message(), "Wait for the game window before using rewind");
    EXPECT_TRUE(app->paused) << "the refused resume leaves play paused";
}

// The result of a rewind command or of review playback brings the hosted
// state in step: a failure asking for a rebuild drops the drawing's mark; a
// restore into other content adopts it; review silences the audio once
// however often a result arrives.
TEST(HostedRewind, ResultsKeepTheHostedStateInStep) {
    using Outcome = m2::savestate::Outcome<std::optional<std::string>>;
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_test::Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    hosted::Native& n = morvek_test::host_kit(*app);
    const uint64_t generation = n.playback.generation;

    n.built.generation = generation;
    n.rewind.playing = true;
    app->hosted.rewind_result(Outcome(m2::savestate::Failure{"kept", false}));
    EXPECT_EQ(n.built.generation, std::optional<uint64_t>(generation));
    EXPECT_FALSE(n.rewind.playing);
    EXPECT_EQ(n.menu.message(), "kept");
    app->hosted.rewind_result(Outcome(m2::savestate::Failure{"rebuild", true}));
    EXPECT_FALSE(n.built.generation) << "the next frame rebuilds the drawing";
    EXPECT_EQ(n.menu.message(), "rebuild");

    // A restore into other content: the mark follows, the error and the
    // touches go, the menu stays open.
    n.built.generation = generation + 7;
    n.error = "lost";
    n.menu.settings.open = true;
    app->touch.fingers.push_back(touch::Finger{touch::ControlId::stick(0)});
    app->hosted.rewind_result(Outcome(std::optional<std::string>("Rewound")));
    EXPECT_EQ(n.built.generation, std::optional<uint64_t>(generation));
    EXPECT_FALSE(n.error);
    EXPECT_TRUE(n.menu.open());
    EXPECT_TRUE(app->touch.fingers.empty());
    EXPECT_EQ(n.menu.message(), "Rewound");

    // Review: silenced once, the marker asks play to start the audio again.
    (void)heard.kinds();
    n.rewind.reviewing = true;
    for (int i = 0; i < 3; ++i) app->hosted.rewind_result(Outcome(std::optional<std::string>{}));
    const std::vector<size_t> kinds = heard.kinds();
    EXPECT_EQ(morvek_test::count(kinds, morvek_test::command::kClearEffects), 1u);
    EXPECT_EQ(morvek_test::count(kinds, morvek_test::command::kSetMusic), 1u);
    ASSERT_TRUE(n.audio_marker);
    EXPECT_EQ(n.audio_marker->content, generation);
    EXPECT_TRUE(n.audio_marker->silenced);
    EXPECT_EQ(n.menu.message(), "Rewound") << "no notice keeps the last";
}

// F7 and the menu's request open and close the randomizer setup; nothing
// says it is unavailable.
TEST(HostedRandomizer, TheToggleOpensTheSetup) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->hosted.toggle_randomizer().error(), "Morvek 2 is not running");
    hosted::Native& n = morvek_test::host_kit(*app);
    n.menu.settings.open = true;
    const platform::WindowEvent f7{platform::event::KeyboardInput{controls::bindings::Key::F7, true, false, false},
                                   nullptr};
    ASSERT_TRUE(app->hosted.event(f7).ok());
    EXPECT_TRUE(n.menu.randomizer_open());
    EXPECT_FALSE(n.menu.open()) << "the setup replaces the settings window";
    EXPECT_TRUE(n.menu_busy());
    m2::preferences::Action action;
    action.toggle_randomizer = true;
    const hosted::BeforePass before{app->settings, n.menu_busy(), n.menu.modal_open(), app->paused};
    ASSERT_TRUE(app->hosted.requests(action, before).ok());
    EXPECT_FALSE(n.menu.randomizer_open());
    EXPECT_EQ(n.menu.message().find("not available"), std::string::npos);
}

// After the GUI pass only a change of menu, dialog, pause or pause setting
// re-derives the pause: an unchanged frame keeps the frame clock and the
// held keys, or the 30 Hz clock never fills.
TEST(HostedRequests, AnUnchangedFrameKeepsTheClockAndTheKeys) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    const auto held = controls::bindings::Key::ArrowUp;
    struct Case {
        const char* name;
        std::function<void(Application&, hosted::BeforePass&)> change;
        bool resynced;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Application&, hosted::BeforePass&) {}, false},
        {"paused", [](Application& a, hosted::BeforePass&) { a.paused = true; }, true},
        {"the menu opened", [](Application& a, hosted::BeforePass&) { a.native->menu.settings.open = true; }, true},
        {"a pause setting", [](Application& a, hosted::BeforePass&) { a.settings.pause_in_menu = !a.settings.pause_in_menu; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->paused = false;
        n.menu.settings.open = false;
        hosted::BeforePass before{app->settings, n.menu_busy(), n.menu.modal_open(), app->paused};
        app->last_frame = b.clock.now();
        app->controls.key(held, true);
        b.clock.advance(std::chrono::milliseconds(40));
        c.change(*app, before);
        m2::preferences::Action action;
        ASSERT_TRUE(app->hosted.requests(action, before).ok());
        EXPECT_EQ(app->last_frame != b.clock.now() - std::chrono::milliseconds(40), c.resynced);
        EXPECT_EQ(app->controls.held(held), !c.resynced);
        app->controls.clear();
    }
}

// An export whose report cannot be encoded exports nothing: the encoder's
// message is the notice, and play is not paused.
TEST(HostedRewind, AnExportWhoseReportFailsExportsNothing) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    n.error = std::string("lost \xFF");  // not UTF-8
    app->paused = false;
    app->hosted.rewind_action(m2::rewind::Export{});
    EXPECT_NE(n.menu.message().find("invalid UTF-8"), std::string::npos) << n.menu.message();
    EXPECT_FALSE(app->paused);
}

// --- Frames through a game view ---------------------------------------------------------

const platform::WindowEvent kFrameRequest{platform::event::RedrawRequested{}, nullptr};

// For a test whose checks hold at any window size: a small window keeps
// the software rasterizer's work per frame small.
void shrink_window(Application& app) {
    SDL_SetWindowSize(app.view->window()->sdl(), 160, 90);
    ASSERT_TRUE(app.view->resize(160, 90).ok());
}

Status next_frame(Application& app, ApplicationBuilder& b, std::chrono::milliseconds step) {
    b.clock.advance(step);
    return app.hosted.event(kFrameRequest);
}

// Only what the settings change is rebuilt: an unchanged frame keeps the
// drawing, a change outside the model options reconfigures the renderer
// and keeps it, a model option replaces it. The kit is paused, so no tick
// touches the wounds: a planted one stays in a kept drawing only.
TEST(HostedFrame, RebuildsOnlyWhatTheSettingsChange) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        hosted::Native& n = morvek_test::host_kit(*app);
        shrink_window(*app);
        ASSERT_EQ(n.content(), morvek_pc::morvek2::native::Content::Gameplay);
        app->paused = true;
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(33)).ok());
        ASSERT_TRUE(n.drawing && n.drawing->gameplay());
        constexpr size_t kPlanted = 999;
        struct Case {
            const char* name;
            std::function<void(settings::Settings&)> change;
            bool replaced;
        };
        const std::vector<Case> cases = {
            {"nothing changed", [](settings::Settings&) {}, false},
            {"the exposure", [](settings::Settings& s) { s.graphics.exposure = 130; }, false},
            {"smooth models", [](settings::Settings& s) { s.graphics.smooth_models = !s.graphics.smooth_models; },
             true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            n.drawing->gameplay()->wounds.hurt.insert(kPlanted);
            c.change(app->settings);
            const Status drawn = next_frame(*app, b, std::chrono::milliseconds(33));
            ASSERT_TRUE(drawn.ok()) << drawn.error();
            ASSERT_TRUE(n.drawing && n.drawing->gameplay());
            EXPECT_EQ(n.drawing->gameplay()->wounds.hurt.count(kPlanted) == 0, c.replaced);
            EXPECT_TRUE(n.built.graphics == m2::preferences::graphics(app->settings));
            EXPECT_EQ(app->view->renderer.graphics.exposure, app->settings.graphics.exposure);
        }
        // GPU timing runs exactly while the performance window is on.
        app->settings.show_performance = true;
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(33)).ok());
        EXPECT_TRUE(app->view->renderer.timing);
        app->settings.show_performance = false;
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(33)).ok());
        EXPECT_FALSE(app->view->renderer.timing);
    });
    if (!ran) GTEST_SKIP() << "no game view";
}

// A tapped system button of the on-screen controls runs its shared command.
TEST(HostedEvents, ATappedSystemButtonRunsItsCommand) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    struct Case {
        const char* name;
        touch::SystemButton button;
        std::function<void(Application&)> check;
    };
    const std::vector<Case> cases = {
        {"settings toggles the menu", touch::SystemButton::Settings,
         [](Application& a) { EXPECT_TRUE(a.native && a.native->menu.open()); }},
        {"pause pauses", touch::SystemButton::Pause, [](Application& a) { EXPECT_TRUE(a.paused); }},
        {"back leaves gameplay for the launcher", touch::SystemButton::Back,
         [](Application& a) { EXPECT_FALSE(a.native); }},
    };
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            morvek_test::host_kit(*app);
            app->paused = false;
            app->touch.touched = true;
            app->touch.layout(touch::Rect{{0, 0}, {1280, 720}}, app->settings.touch, touch::kModePlay, false, false);
            const auto control = std::find_if(app->touch.controls.begin(), app->touch.controls.end(),
                                              [&](const touch::Control& k) {
                                                  return k.id == touch::ControlId::system(c.button);
                                              });
            ASSERT_NE(control, app->touch.controls.end());
            const double scale = app->view->window()->scale_factor();
            for (const touch::Phase phase : {touch::Phase::Started, touch::Phase::Ended}) {
                const platform::WindowEvent tap{
                    platform::event::Touch{7, phase, control->center[0] * scale, control->center[1] * scale}, nullptr};
                const Status handled = app->hosted.event(tap);
                ASSERT_TRUE(handled.ok()) << handled.error();
                if (!app->native) break;
            }
            c.check(*app);
        }
    });
    if (!ran) GTEST_SKIP() << "no game view";
}

// --- The pad, the rumble gate and errors in a frame --------------------------------------

// A game controller the controls have taken as the active one.
struct ActivePad {
    morvek_test::VirtualPad pad;
    explicit ActivePad(Application& app, morvek_test::RumbleRecorder* motors = nullptr)
        : pad("Hosted pad", 0x1234, std::nullopt, motors) {
        testing::internal::CaptureStdout();  // the controller's name, when first used
        app.controls.poll(true);
        pad.press(SDL_CONTROLLER_BUTTON_A);
        app.controls.poll(true);
        pad.release(SDL_CONTROLLER_BUTTON_A);
        app.controls.poll(true);
        testing::internal::GetCapturedStdout();
    }
};

void show_title(hosted::Native& n) {
    auto title = m2::title::Title::load(morvek_test::CampaignDisc::shared().input());
    ASSERT_TRUE(title.ok()) << title.error();
    n.playback.content.value = m2::campaign::content::Title{std::move(title).value()};
}

// The pad as each frame reads it: a controller that goes away pauses play;
// Left or Right at the title leaves for the main game's title, elsewhere
// they are the game's; Start pauses gameplay.
TEST(HostedFrame, ThePadAsEachFrameReadsIt) {
    struct Case {
        const char* name;
        bool title;
        std::function<void(morvek_test::VirtualPad&)> input;
        std::function<void(Application&)> check;
    };
    const auto main_title = [](Application& a) {
        EXPECT_FALSE(a.native);
        EXPECT_TRUE(std::holds_alternative<campaign::screen::Frontend>(a.campaign.screen));
    };
    const auto still_hosted = [](Application& a) {
        ASSERT_TRUE(a.native);
        EXPECT_FALSE(a.paused);
    };
    const std::vector<Case> cases = {
        {"the pad disconnected", false, [](morvek_test::VirtualPad& p) { p.detach(); },
         [](Application& a) {
             ASSERT_TRUE(a.native);
             EXPECT_TRUE(a.paused);
             EXPECT_TRUE(a.is_suspended());
             EXPECT_FALSE(a.controls.active);
         }},
        {"left at the title", true, [](morvek_test::VirtualPad& p) { p.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT); },
         main_title},
        {"right at the title", true, [](morvek_test::VirtualPad& p) { p.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); },
         main_title},
        {"up at the title", true, [](morvek_test::VirtualPad& p) { p.press(SDL_CONTROLLER_BUTTON_DPAD_UP); },
         still_hosted},
        {"left in gameplay", false, [](morvek_test::VirtualPad& p) { p.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT); },
         still_hosted},
        {"start in gameplay", false, [](morvek_test::VirtualPad& p) { p.press(SDL_CONTROLLER_BUTTON_START); },
         [](Application& a) {
             ASSERT_TRUE(a.native);
             EXPECT_TRUE(a.paused);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        b.env.set("SDL_JOYSTICK_HIDAPI", "0");
        auto app = b.playing();
        ASSERT_TRUE(app);
        hosted::Native& n = morvek_test::host_kit(*app);
        if (c.title) show_title(n);
        ActivePad active(*app);
        ASSERT_EQ(app->controls.active, active.pad.instance_id());
        ASSERT_FALSE(app->paused);
        c.input(active.pad);
        testing::internal::CaptureStdout();
        // A frame with an update: the updates read the pad.
        const Status drawn = next_frame(*app, b, std::chrono::milliseconds(40));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(drawn.ok()) << drawn.error();
        c.check(*app);
    }
}

// At the game speed 0 (unpaced) gameplay sends no motor even while the
// game asks for one, and the presentation's sounds are muted: the rain's
// ambience goes silent. At 100 both are heard.
TEST(HostedFrame, AtSpeedZeroGameplayNeitherRumblesNorSounds) {
    ApplicationBuilder b;
    b.env.set("SDL_JOYSTICK_HIDAPI", "0");
    auto app = b.built();
    ASSERT_TRUE(app);
    morvek_test::Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    app->settings.frontend.rumble = true;
    app->settings.graphics.weather.mode = settings::weather::WeatherMode::Rain;
    morvek_test::RumbleRecorder motors;
    ActivePad active(*app, &motors);
    ASSERT_EQ(app->controls.active, active.pad.instance_id());
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        hosted::Native& n = morvek_test::host_kit(*app);
        shrink_window(*app);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(33)).ok());
        for (const uint16_t speed : {uint16_t(100), uint16_t(0)}) {
            SCOPED_TRACE(speed);
            n.menu.tools.debug.simulation_speed_percent = speed;
            // Long enough to outlast the updates an unpaced frame runs.
            auto& session = std::get<m2::campaign::content::Gameplay>(n.playback.content.value).session;
            session.feedback = {1, 200, 30000, morvek_core::effects::RumbleAction::Damage};
            motors.sent.clear();
            (void)heard.entries();
            const uint64_t tick = n.playback.content.tick();
            b.clock.advance_per_read(std::chrono::milliseconds(1));  // an unpaced frame stops at its deadline
            const Status drawn = next_frame(*app, b, std::chrono::milliseconds(33));
            b.clock.advance_per_read(std::chrono::nanoseconds(0));
            ASSERT_TRUE(drawn.ok()) << drawn.error();
            EXPECT_GT(n.playback.content.tick(), tick);
            const bool vibrated = std::any_of(motors.sent.begin(), motors.sent.end(),
                                              [](const auto& s) { return s.low != 0 || s.high != 0; });
            EXPECT_EQ(vibrated, speed != 0);
            std::optional<double> ambience;
            for (const morvek_test::CommandLog::Entry& e : heard.entries())
                if (e.kind == morvek_test::command::kAmbience) ambience = e.value;
            ASSERT_TRUE(ambience) << "the frame sets the ambience";
            EXPECT_EQ(*ambience > 0, speed != 0) << *ambience;
        }
    });
    if (!ran) GTEST_SKIP() << "no game view";
}

// Runs `body` over the kit hosted in an application (the kit's main-game
// mission started first when `playing`) with its game view; the test is
// skipped when no view can be made.
void with_hosted_view(ApplicationBuilder& b, bool playing,
                      const std::function<void(Application&, hosted::Native&)>& body) {
    auto app = playing ? b.playing() : b.built();
    ASSERT_TRUE(app);
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        body(*app, morvek_test::host_kit(*app));
    });
    if (!ran) GTEST_SKIP() << "no game view";
}

// Unpausing while the rewind shows an older position plays on from there,
// also when the pause goes without the review's resume command (the pad's
// Start and the menu's pause row only toggle the flag).
TEST(HostedFrame, UnpausingDuringReviewPlaysOnFromTheReviewedPosition) {
    ApplicationBuilder b;
    with_hosted_view(b, false, [&](Application& app, hosted::Native& n) {
        shrink_window(app);
        app.settings.rewind_seconds = 30;
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(next_frame(app, b, std::chrono::milliseconds(100)).ok());
        const auto& entries = n.rewind.history.entries;
        ASSERT_GE(entries.size(), 6u);
        const uint64_t newest = n.playback.content.tick();
        const uint64_t older = entries[entries.size() / 2].tick;
        app.hosted.rewind_action(m2::rewind::Seek{older});
        ASSERT_TRUE(n.rewind.reviewing) << n.menu.message();
        ASSERT_TRUE(app.paused);
        const uint64_t reviewed = n.playback.content.tick();
        ASSERT_LT(reviewed, newest);
        // A paused frame in review moves nothing.
        ASSERT_TRUE(next_frame(app, b, std::chrono::milliseconds(100)).ok());
        ASSERT_TRUE(n.rewind.reviewing);
        EXPECT_EQ(n.playback.content.tick(), reviewed);
        app.paused = false;
        const Status drawn = next_frame(app, b, std::chrono::milliseconds(100));
        ASSERT_TRUE(drawn.ok()) << drawn.error();
        EXPECT_FALSE(n.rewind.reviewing);
        EXPECT_EQ(n.playback.content.tick(), reviewed + 3);
        ASSERT_FALSE(entries.empty());
        EXPECT_LE(entries.back().tick, reviewed + 3) << "the history branched at the reviewed position";
    });
}

// An error after an update ran ends the frame with it and the update stays
// done: here the drawing's tick lacks the effect sprites it reads.
TEST(HostedFrame, AnErrorAfterAnUpdateKeepsTheUpdate) {
    ApplicationBuilder b;
    with_hosted_view(b, false, [&](Application& app, hosted::Native& n) {
        shrink_window(app);
        ASSERT_TRUE(next_frame(app, b, std::chrono::milliseconds(16)).ok());
        ASSERT_TRUE(n.drawing);
        const uint64_t tick = n.playback.content.tick();
        std::get<m2::campaign::content::Gameplay>(n.playback.content.value).session.assets.sprites.effects.clear();
        const Status drawn = next_frame(app, b, std::chrono::milliseconds(100));
        ASSERT_FALSE(drawn.ok());
        EXPECT_EQ(drawn.error(), "Morvek 2 effect sprite table too short");
        EXPECT_EQ(n.playback.content.tick(), tick + 1) << "the first of three updates ran, then failed";
    });
}

// F6 gives the window back to the main game's launcher, with its title.
TEST(HostedFrame, TheQuickLauncherTakesBackTheWindowTitle) {
    ApplicationBuilder b;
    with_hosted_view(b, true, [&](Application& app, hosted::Native& n) {
        shrink_window(app);
        ASSERT_TRUE(next_frame(app, b, std::chrono::milliseconds(100)).ok());
        SDL_Window* window = app.view->window()->sdl();
        EXPECT_EQ(std::string(SDL_GetWindowTitle(window)),
                  morvek_assets::format("Morvek 2 Japan \u00b7 sequence {} \u00b7 tick {}", morvek_test::kKitSequence,
                                        n.playback.content.tick()));
        testing::internal::CaptureStdout();
        const Status left = app.hosted.event(
            platform::WindowEvent{platform::event::KeyboardInput{controls::bindings::Key::F6, true, false, false},
                                  nullptr});
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(left.ok()) << left.error();
        ASSERT_FALSE(app.native);
        ASSERT_TRUE(app.view);
        const std::string title = SDL_GetWindowTitle(app.view->window()->sdl());
        EXPECT_EQ(title.rfind("Morvek \u2014 gameplay preview", 0), 0u) << title;
    });
}

// A benchmark run takes the hosted frames and events: the game stands, and
// the end puts it back with the run's text and an empty monitor; Escape
// cancels a run at its next frame.
TEST(HostedBenchmark, ARunTakesTheFramesAndGivesThemBack) {
    constexpr std::string_view kOneScene =
        R"([{"id":"kit-close","title":"Kit · close view","sequence":9,"distance":5000.0,"pitch":-0.25}])";
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        hosted::Native& n = morvek_test::host_kit(*app);
        shrink_window(*app);
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(16)).ok());
        m2::benchmark::Benchmarks& runner = n.menu.benchmark;
        runner.scenes = kOneScene;
        runner.clock = [&] { return b.clock.now(); };
        host::benchmark::Options request;
        request.seconds = 1;  // all warm-up: the run ends with its text
        request.offscreen = true;
        runner.shared.request = request;
        const uint64_t tick = n.playback.content.tick();
        for (int i = 0; i < 61; ++i) {
            const Status drawn = next_frame(*app, b, std::chrono::milliseconds(16));
            ASSERT_TRUE(drawn.ok()) << drawn.error();
        }
        EXPECT_FALSE(n.menu.benchmarking());
        EXPECT_EQ(n.menu.message(), std::string(m2::benchmark::kNothingMeasured));
        EXPECT_EQ(n.playback.content.tick(), tick) << "the game stood still";
        EXPECT_EQ(app->performance.cpu.size(), 0u);
        EXPECT_TRUE(n.built.graphics == m2::preferences::graphics(app->settings));
        // The run's Escape reaches neither the menu nor the game.
        runner.shared.request = request;
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(16)).ok());
        ASSERT_TRUE(runner.shared.running());
        ASSERT_TRUE(app->hosted.event(platform::WindowEvent{
                                                         platform::event::KeyboardInput{
                                                             controls::bindings::Key::Escape, true, false, false},
                                                         nullptr})
                        .ok());
        ASSERT_TRUE(app->native);
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(16)).ok());
        EXPECT_FALSE(n.menu.benchmarking());
        EXPECT_EQ(n.menu.message(), std::string(m2::benchmark::kCancelledByUser));
        EXPECT_FALSE(n.menu.open());
        // The report's window holds the game until it is closed.
        EXPECT_TRUE(runner.shared.open);
        runner.shared.open = false;
        ASSERT_TRUE(next_frame(*app, b, std::chrono::milliseconds(100)).ok());
        EXPECT_GT(n.playback.content.tick(), tick);
    });
    if (!ran) GTEST_SKIP() << "no game view";
}

// Back with the title's menu open (opened by a press, as a player opens it)
// closes the menu and stays in the second game; the next Back leaves.
TEST(HostedCommands, BackClosesTheTitlesMenuBeforeLeaving) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    hosted::Native& n = morvek_test::host_kit(*app);
    auto loaded = m2::title::Title::load(morvek_test::CampaignDisc::shared().input());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    m2::title::Title title = std::move(loaded).value();
    for (int i = 0; i < 40 && title.state.fade != 0; ++i) title.step(0, std::nullopt);
    ASSERT_EQ(title.state.fade, 0) << "the title shown";
    title.step(m2::title::kStart, std::nullopt);
    ASSERT_TRUE(title.state.menu_open);
    title.step(0, std::nullopt);
    n.playback.content.value = m2::campaign::content::Title{std::move(title)};

    ASSERT_TRUE(app->hosted.shared_command(NativeCommand::Back).ok());
    ASSERT_TRUE(app->native) << "still in the second game";
    const auto* shown = std::get_if<m2::campaign::content::Title>(&n.playback.content.value);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->screen.state.menu_open);
    testing::internal::CaptureStdout();
    const Status left = app->hosted.shared_command(NativeCommand::Back);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(left.ok()) << left.error();
    EXPECT_FALSE(app->native);
}

}  // namespace
}  // namespace morvek_pc::window
