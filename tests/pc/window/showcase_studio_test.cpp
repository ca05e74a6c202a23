// Level Studio clips in the showcase: the sound effect their cue event
// plays, the studio opened once for a run of studio clips with the showcase
// player put back whatever the outcome, closed by the next clip of another
// kind, and a clip whose staging fails paused with the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/audio/bank.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/window/application.h"
#include "pc/window/showcase.h"
#include "tests/support/application_builder.h"
#include "tests/support/demo_clip.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/sector_builder.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
namespace catalog = demo::catalog;
using Bank = morvek_assets::audio::bank::Bank;
using Feature = demo::studio::Feature;

// A sample of `length` values, all `level` but one `peak` in the middle.
morvek_assets::audio::adpcm::Sample sample(size_t length, int16_t level, int16_t peak, bool looping = false) {
    morvek_assets::audio::adpcm::Sample s;
    s.samples.assign(length, level);
    if (length) s.samples[length / 2] = peak;
    if (looping) s.loop_start = 0;
    return s;
}

// Programs of tones, each tone naming a sample by number.
Bank bank(std::vector<morvek_assets::audio::adpcm::Sample> samples,
          std::vector<std::optional<std::vector<size_t>>> programs) {
    Bank b;
    b.samples = std::move(samples);
    for (const auto& tones : programs) {
        if (!tones) {
            b.programs.emplace_back();
            continue;
        }
        morvek_assets::audio::bank::Program p;
        for (const size_t number : *tones) p.tones.push_back({.sample = number});
        b.programs.push_back(std::move(p));
    }
    return b;
}

TEST(ShowcaseStudio, TheCueSoundIsTheFirstShortAudibleOneShot) {
    const auto loud = sample(22050, 0, 12000);
    const auto empty = morvek_assets::audio::adpcm::Sample{};
    struct Case {
        std::string name;
        Bank bank;
        std::optional<uint16_t> id;
    };
    const std::vector<Case> cases = {
        {"a looping sample passed for a second of sound", bank({empty, sample(4000, 0, 9000, true), sample(44100, 0, 9000)}, {{{1, 2}}}), 1},
        {"one value too long", bank({empty, sample(44101, 0, 9000)}, {{{1}}}), std::nullopt},
        {"the shortest", bank({empty, sample(2205, 0, 9000)}, {{{1}}}), 0},
        {"one value too short", bank({empty, sample(2204, 0, 9000)}, {{{1}}}), std::nullopt},
        {"silent within 256 either way", bank({empty, sample(8000, 256, -256)}, {{{1}}}), std::nullopt},
        {"-257 is heard", bank({empty, sample(8000, 256, -257)}, {{{1}}}), 0},
        {"sample 0 skipped though it would do", bank({loud, loud}, {{{0, 1}}}), 1},
        {"a sample past the bank skipped", bank({empty, loud}, {{{5, 1}}}), 1},
        {"absent programs passed", bank({empty, loud}, {std::nullopt, {{0, 0, 0, 1}}}), 19},
        {"nothing qualifies", bank({empty}, {{{0}}}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(showcase::sound_effect(c.bank), c.id) << c.name;
}

catalog::Clip studio_clip(std::string id, Feature feature) {
    return morvek_test::demo_clip(id, id + " title", 4, {.name = catalog::Feature::Name::Studio, .studio = feature});
}

TEST(ShowcaseStudio, StudioClipsOpenTheStudioOnceAndAnotherClipClosesIt) {
    ApplicationBuilder b;
    b.write_settings("{\n  \"volume\": 40,\n  \"show_fps\": true\n}\n");
    auto app = b.built();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->settings.show_fps);
    catalog::Clip plain = morvek_test::demo_clip("plain", "plain title", 4, {.name = catalog::Feature::Name::Interface});
    app->showcase.player = demo::Player::create(
        {studio_clip("studio-workspace", Feature::Workspace), studio_clip("studio-views", Feature::Views), plain});

    // Without a second-game disc the example cannot be staged: its own
    // message, after the studio opened on the showcase workspace with the
    // showcase back.
    const Status first = app->showcase.start(app->showcase_session);
    ASSERT_FALSE(first.ok());
    ASSERT_TRUE(app->studio.open()) << first.error();
    EXPECT_TRUE(app->showcase.player.has_value());
    EXPECT_TRUE(app->studio.editor.showcase);
    EXPECT_TRUE(app->studio.editor.active);
    const auto example = app->studio.editor.mixed_example(app->assets);
    ASSERT_FALSE(example.ok());
    EXPECT_EQ(first.error(), example.error());
    EXPECT_EQ(app->settings.volume, 40) << "kept from the user's settings";
    EXPECT_FALSE(app->settings.show_fps) << "the rest from the defaults";

    // The next studio clip finds the studio open and leaves the settings.
    const level_editor::mode::Opened* session = &*app->studio.opened;
    app->settings.show_fps = true;
    app->showcase.player->reset(1);
    const Status second = app->showcase.start(app->showcase_session);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), first.error());
    ASSERT_TRUE(app->studio.open());
    EXPECT_EQ(&*app->studio.opened, session);
    EXPECT_TRUE(app->settings.show_fps);

    // Its frames run the workspace's script, which has no example to stage.
    app->paused = false;
    app->halted = false;
    app->pause_diagnostic.reset();
    app->showcase.advance(app->showcase_session, 0.02);
    EXPECT_EQ(app->showcase.player->ticks, 1u);
    EXPECT_TRUE(app->halted);
    EXPECT_EQ(app->pause_diagnostic.value_or(""), "Showcase staging needs the mixed-game example");

    // A clip of another kind leaves the studio first.
    app->showcase.player->reset(2);
    const Status third = app->showcase.start(app->showcase_session);
    EXPECT_FALSE(app->studio.open());
    EXPECT_FALSE(app->studio.editor.active);
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error(), "Demo window is not ready");
}

// Opens the showcase studio with the second kit's bodies and props, then
// starts the first, the weather and the playtest clip of the built-in order.
void stage_studio_clips(Application& app, const morvek_test::Morvek2Kit& second) {
    using level_editor::Command;
    namespace project = level_editor::project;
    const Status library = app.view->load_model_library(app.assets, app.campaign.game, app.settings);
    ASSERT_TRUE(library.ok()) << library.error();
    auto with_bodies = *app.view->library;
    const Status bodies = with_bodies.load_morvek2(second.input());
    ASSERT_TRUE(bodies.ok()) << bodies.error();
    app.view->library = std::make_shared<const visuals::appearance::library::Library>(std::move(with_bodies));
    app.studio.editor = level_editor::Editor::for_showcase();
    const Status opened = app.studio.apply(app.studio_session, Command{Command::Open{}});
    ASSERT_TRUE(opened.ok()) << opened.error();
    const Status props = app.studio.editor.scenery_sources.load(
        app.assets, project::Game::Morvek2, morvek_test::kKitPropsMap,
        [&] { return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(second.game.profile(second.files)); });
    ASSERT_TRUE(props.ok()) << props.error();
    const std::vector<std::string> studio_only = {"--studio"};
    auto player = demo::Player::parse(studio_only);
    ASSERT_TRUE(player.ok()) << player.error();
    app.showcase.player = std::move(player).value();
    ASSERT_EQ(app.showcase.player->order.size(), 14u);

    // The first clip: its line, and the example with its cue event.
    testing::internal::CaptureStdout();
    const Status first = app.showcase.start(app.showcase_session);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(printed, "Studio 1/14: studio-workspace \u2014 A modern workspace\n");
    EXPECT_EQ(app.studio.editor.project.mission.title, "Two eras, one garden");
    ASSERT_FALSE(app.studio.editor.project.events.empty());
    const project::Event& cues = app.studio.editor.project.events.back();
    EXPECT_EQ(cues.name, "M1 then M2 sound cues");
    // The kit's effects: the main game's bank's first short audible one-shot
    // (number 65, the death cry), program 8 of the second game's.
    using project::actions::Sound;
    ASSERT_EQ(cues.cues.size(), 2u);
    EXPECT_EQ(cues.cues[0].action, project::Action(Sound{project::Game::Morvek, 0, 65, 100, 64}));
    EXPECT_EQ(cues.cues[1].action, project::Action(Sound{project::Game::Morvek2, 0, 8 * 16, 100, 64}));
    EXPECT_EQ(cues.cues[1].delay, 30u);
    EXPECT_FALSE(app.paused);
    EXPECT_FALSE(app.halted);

    // The clip `id` at `position` of the order started, its line kept off
    // the output.
    const auto start_at = [&](size_t position, const std::string& id) {
        EXPECT_EQ(app.showcase.player->clips[app.showcase.player->order[position]].id, id);
        app.showcase.player->reset(position);
        testing::internal::CaptureStdout();
        const Status started = app.showcase.start(app.showcase_session);
        testing::internal::GetCapturedStdout();
        return started;
    };

    // Weather ends in the refreshed preview on its environment page.
    const Status weathered = start_at(7, "studio-weather");
    ASSERT_TRUE(weathered.ok()) << weathered.error();
    EXPECT_FALSE(app.studio.editor.testing);
    EXPECT_EQ(app.studio.editor.environment_page, 1);
    EXPECT_FALSE(app.studio.editor.terrain_surfaces.empty()) << "the preview was built";
    EXPECT_EQ(app.studio.editor.project.events.back().name, "M1 then M2 sound cues");
    EXPECT_EQ(app.studio.editor.project.events.size(), 3u) << "the example's two and one added for the clip";

    // The playtest clip ends in a running playtest.
    const Status played = start_at(10, "studio-playtest");
    ASSERT_TRUE(played.ok()) << played.error();
    EXPECT_TRUE(app.studio.editor.testing);
    EXPECT_TRUE(app.studio.open());
    EXPECT_FALSE(app.halted);
    EXPECT_EQ(app.campaign.game.events.outcome, morvek_core::game::events::Outcome::Running);
}

// The built-in studio clips staged whole on the kit (its library variant,
// whose bank 0 holds a short effect) with the second game's kit connected,
// in the window's view. The second game's bodies and map-2 props, which
// read the second game's profile beside an installed program, are loaded
// from the kit first, as a verified disc gives them.
TEST(ShowcaseStudio, TheBuiltInStudioClipsStageOnTheKit) {
    ApplicationBuilder b;
    b.kit.library = true;
    const morvek_test::Morvek2Kit& second = morvek_test::Morvek2Kit::shared();
    morvek_test::TempDir folder;
    b.env.set("MORVEK_M2_CONFIG", (folder / "morvek2-disc.json").string());
    const auto cue = second.game.write(folder.path(), second.files, morvek_test::SectorFormat::Mode2).cue;
    ASSERT_TRUE(morvek_pc::morvek2::discs::remember(cue).ok());
    auto app = b.built();
    ASSERT_TRUE(app);
    app->morvek2_openers.second_game = [&](const std::filesystem::path&) {
        return morvek_assets::Result<morvek_assets::morvek2::DiscInput>(second.input());
    };
    bool ran = false;
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app->view) return;
            ran = true;
            morvek_test::DriverAllocations driver;
            stage_studio_clips(*app, second);
            app->view.reset();  // released while its window lives
        },
        KMOD_NONE, true, true);
    if (!ran) GTEST_SKIP() << "No view";
}

}  // namespace
}  // namespace morvek_pc::window
