// Level Studio clips in the showcase: the sound effect their cue event
// plays, the studio opened once for a run of studio clips with the showcase
// player put back whatever the outcome, closed by the next clip of another
// kind, and a clip whose staging fails paused with the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/audio/bank.h"
#include "pc/window/application.h"
#include "pc/window/showcase.h"
#include "tests/support/application_builder.h"
#include "tests/support/demo_clip.h"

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
    app->showcase = demo::Player::create(
        {studio_clip("studio-workspace", Feature::Workspace), studio_clip("studio-views", Feature::Views), plain});

    // The kit has no garden to stage: the example's own message, after the
    // studio opened on the showcase workspace with the showcase back.
    const Status first = app->start_demo_clip();
    ASSERT_FALSE(first.ok());
    ASSERT_TRUE(app->studio_session.has_value()) << first.error();
    EXPECT_TRUE(app->showcase.has_value());
    EXPECT_TRUE(app->studio.showcase);
    EXPECT_TRUE(app->studio.active);
    const auto example = app->studio.mixed_example(app->assets);
    ASSERT_FALSE(example.ok());
    EXPECT_EQ(first.error(), example.error());
    EXPECT_EQ(app->settings.volume, 40) << "kept from the user's settings";
    EXPECT_FALSE(app->settings.show_fps) << "the rest from the defaults";

    // The next studio clip finds the studio open and leaves the settings.
    const studio::Session* session = app->studio_session->get();
    app->settings.show_fps = true;
    app->showcase->reset(1);
    const Status second = app->start_demo_clip();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), first.error());
    ASSERT_TRUE(app->studio_session.has_value());
    EXPECT_EQ(app->studio_session->get(), session);
    EXPECT_TRUE(app->settings.show_fps);

    // Its frames run the workspace's script, which has no example to stage.
    app->paused = false;
    app->halted = false;
    app->pause_diagnostic.reset();
    app->advance_demo(0.02);
    EXPECT_EQ(app->showcase->ticks, 1u);
    EXPECT_TRUE(app->halted);
    EXPECT_EQ(app->pause_diagnostic.value_or(""), "Showcase staging needs the mixed-game example");

    // A clip of another kind leaves the studio first.
    app->showcase->reset(2);
    const Status third = app->start_demo_clip();
    EXPECT_FALSE(app->studio_session.has_value());
    EXPECT_FALSE(app->studio.active);
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error(), "Demo window is not ready");
}

}  // namespace
}  // namespace morvek_pc::window
