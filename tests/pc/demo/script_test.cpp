// The per-frame side of a clip: the shaping of its scripts, what each
// feature's script writes into the live settings at a moment, the camera it
// asks for, and the readout line under its caption.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/demo/scripts.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "tests/support/demo_clip.h"
#include "tests/support/sword_guard_game.h"

namespace demo_script_test {
namespace {

using morvek_pc::demo::Player;
namespace catalog = morvek_pc::demo::catalog;
namespace presentation = morvek_pc::demo::presentation;
using catalog::Feature;
using Name = Feature::Name;
using morvek_pc::settings::Settings;
using morvek_pc::debug::Debug;

// A player over one clip of `seconds`, its clock at progress p.
Player at(Feature feature, float p, uint16_t seconds = 20) {
    Player player = Player::create({morvek_test::demo_clip("clip", "Clip", seconds, feature)});
    // Sixty ticks make a second, so progress 0.5 of the default 20 seconds is tick 600. The
    // product is rounded, not cut: 0.7 as a float lies slightly under 0.7, and cutting 0.7 × 1200
    // would give tick 839 instead of 840 and put a moment chosen on a boundary into the stage
    // before it.
    player.ticks = uint64_t(std::llround(double(p) * 60.0 * seconds));
    return player;
}

// Runs the script once over default settings, so a check sees the defaults plus what the script
// wrote for this one moment. Nothing carries over from an earlier moment, which means a script has
// to write its full state each time it is asked.
Settings animated(const Player& player, Debug* debug = nullptr) {
    Settings s;
    presentation::animate(player, s, debug);
    return s;
}

TEST(DemoShaping, PulseStageAlternatingAndParts) {
    // The pulse rests at 0 up to 0.12, peaks at 0.5 and is back at 0 by 0.88. The lantern rows
    // further down sample the same three moments and expect 0, 220 and 0.
    EXPECT_EQ(presentation::pulse(0.0f), 0.0f);
    EXPECT_NEAR(presentation::pulse(0.12f), 0.0f, 1e-6);
    EXPECT_NEAR(presentation::pulse(0.5f), 1.0f, 1e-6);
    EXPECT_NEAR(presentation::pulse(0.88f), 0.0f, 1e-6);
    // A stage is the progress times the count, cut to a whole number and held inside the range.
    // 1.0 × 4 is 4, one past the last index, so the end of a clip has to stay in stage 3, and a
    // negative progress in stage 0.
    EXPECT_EQ(presentation::stage(0.99f, 4), 3u);
    EXPECT_EQ(presentation::stage(1.0f, 4), 3u);
    EXPECT_EQ(presentation::stage(-0.5f, 4), 0u);
    // Converting NaN to an integer is undefined in C++, so it needs a defined answer of its own:
    // the last stage, here 2 of 0 to 2.
    EXPECT_EQ(presentation::stage(NAN, 3), 2u);
    // One sample from each quarter: the switch is off, on, off, on, so a clip shows both states
    // twice.
    const bool quarters[] = {presentation::alternating(0.1f), presentation::alternating(0.3f),
                             presentation::alternating(0.6f), presentation::alternating(0.9f)};
    EXPECT_EQ(std::vector<bool>(std::begin(quarters), std::end(quarters)),
              (std::vector<bool>{false, true, false, true}));
    // A part is the index together with the progress inside it. 0.5 of two parts is exactly where
    // the second begins, hence index 1 at 0.0. The end of the clip is index 1 at 1.0, not a third
    // part at 0.0, so the last part can reach its own end.
    EXPECT_EQ(presentation::part(0.5f, 2), (presentation::Part{1, 0.0f}));
    EXPECT_EQ(presentation::part(1.0f, 2), (presentation::Part{1, 1.0f}));
    EXPECT_EQ(presentation::part(0.25f, 2), (presentation::Part{0, 0.5f}));
    EXPECT_EQ(presentation::part(-1.0f, 3), (presentation::Part{0, 0.0f}));
}

// Each row names a feature, a progress and a check on the settings that its script leaves behind.
// The moments are picked inside a stage or at a peak, so the expected numbers can be worked out
// from the shaping functions tested above.
TEST(DemoScripts, FeaturesWriteTheirSettingsAtTheirMoments) {
    const struct {
        const char* name;
        Feature feature;
        float p;
        std::function<void(const Settings&)> check;
    } cases[] = {
        {"lanterns at 0.12", {.name = Name::Lanterns}, 0.12f,
         [](const Settings& s) { EXPECT_EQ(s.graphics.lighting.intensity, 0); }},
        {"lanterns at 0.5", {.name = Name::Lanterns}, 0.5f,
         [](const Settings& s) {
             // The peak of the pulse. The directional light goes to 0 at the same time, which
             // leaves the lanterns to carry the picture.
             EXPECT_EQ(s.graphics.lighting.intensity, 220);
             EXPECT_TRUE(s.graphics.lighting.enabled);
             EXPECT_EQ(s.graphics.lighting.directional.intensity, 0);
         }},
        {"lanterns at 0.88", {.name = Name::Lanterns}, 0.88f,
         [](const Settings& s) { EXPECT_EQ(s.graphics.lighting.intensity, 0); }},
        {"presets by seventh", {.name = Name::Presets}, 0.2f,
         [](const Settings& s) { EXPECT_EQ(s.graphics.preset(), 3); }},
        {"presets at the end", {.name = Name::Presets}, 1.0f,
         [](const Settings& s) { EXPECT_EQ(s.graphics.preset(), 6); }},
        {"antialiasing with the default scene", {.name = Name::Antialiasing}, 0.7f,
         [](const Settings& s) { EXPECT_EQ(s.graphics.samples, 1u); }},
        {"artwork alternates when the clip does not say", {.name = Name::Artwork}, 0.1f,
         [](const Settings& s) { EXPECT_FALSE(s.graphics.asset_pack); }},
        {"bloom first half", {.name = Name::Bloom}, 0.25f,
         [](const Settings& s) {
             // 0.25 is the middle of the first half and 0.75 the middle of the second, so part
             // gives 0.5 in both. The first half shows strength at threshold 100; the second holds
             // strength at 45 and shows the threshold at 200.
             EXPECT_EQ(s.graphics.post.bloom, 65);
             EXPECT_EQ(s.graphics.post.bloom_threshold, 100);
         }},
        {"bloom second half", {.name = Name::Bloom}, 0.75f,
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.post.bloom, 45);
             EXPECT_EQ(s.graphics.post.bloom_threshold, 200);
         }},
        {"color grading cools first", {.name = Name::ColorGrading}, 0.0f,
         [](const Settings& s) { EXPECT_EQ(s.graphics.post.temperature, -40); }},
        {"distance filtering in its sixth seventh", {.name = Name::DistanceFiltering}, 0.8f,
         [](const Settings& s) {
             // 0.8 × 7 is 5.6, so this is stage 5, the sixth step. Anisotropy is checked together
             // with bilinear and mipmaps because the step has to leave all three set.
             EXPECT_TRUE(s.graphics.bilinear && s.graphics.mipmaps);
             EXPECT_EQ(s.graphics.anisotropy, 8);
         }},
        {"rain haze on the common staging", {.name = Name::RainHaze}, 0.5f,
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.weather.mode, morvek_pc::settings::weather::WeatherMode::Rain);
             EXPECT_EQ(s.graphics.weather.haze, 100);
             EXPECT_EQ(s.graphics.weather.pooling, 600);
             EXPECT_TRUE(s.graphics.sky.enabled);
             EXPECT_EQ(s.graphics.sky.time, 720);
         }},
        {"snow footprints keep the original blood", {.name = Name::SnowFootprints}, 0.5f,
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.weather.mode, morvek_pc::settings::weather::WeatherMode::Snow);
             // Only the hit style stays Original here; the gush style is Modern. The two are
             // separate settings, and a script that wrote one value to both would fail one of
             // these lines.
             EXPECT_EQ(s.graphics.blood.hit, morvek_pc::settings::blood::Style::Original);
             EXPECT_EQ(s.graphics.blood.gush_style, morvek_pc::settings::blood::Style::Modern);
             EXPECT_EQ(s.graphics.sky.time, 600);
             EXPECT_FALSE(s.graphics.blob_shadows);
         }},
        {"shop lighting clock", {.name = Name::ShopLighting}, 0.335f,
         [](const Settings& s) {
             EXPECT_TRUE(s.graphics.shop_lighting);
             // Progress 0.335 does not fall exactly on 720, so the clock is allowed to be one off.
             EXPECT_NEAR(s.graphics.sky.time, 720, 1);
             EXPECT_EQ(s.graphics.weather.mode, morvek_pc::settings::weather::WeatherMode::Clear);
         }},
        {"remake modern presets", {.name = Name::Remake, .remake = morvek_pc::demo::remake::Feature::ModernPresets},
         0.6f,
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.preset(), 8);
             EXPECT_TRUE(s.sharp_text);
         }},
        {"remake snow drift before half",
         {.name = Name::Remake, .remake = morvek_pc::demo::remake::Feature::SnowDrift}, 0.49f,
         [](const Settings& s) {
             // Progress 0.49 is tick 588 of 1200. The drift is still 0 while the wind already
             // blows at 60, so the first half differs from the second by its drift and not by a
             // lack of wind.
             EXPECT_EQ(s.graphics.weather.snow_drift, 0);
             EXPECT_EQ(s.graphics.weather.wind, 60);
         }},
        {"enemy behavior", {.name = Name::EnemyBehavior, .behavior = morvek_core::ai::profiles::Combat::Flanker},
         0.5f,
         [](const Settings& s) {
             // The profile comes from the clip's feature, not from the script: the script turns
             // profiles on and passes the clip's choice through.
             EXPECT_TRUE(s.behavior_profiles.enabled);
             EXPECT_EQ(s.behavior_profiles.combat, morvek_core::ai::profiles::Combat::Flanker);
         }},
    };
    for (const auto& c : cases) {
        // The checks are lambdas that know nothing of their row, so the trace is what puts the
        // row's name into a failure message.
        SCOPED_TRACE(c.name);
        c.check(animated(at(c.feature, c.p)));
    }

    // `artwork` false keeps the pack off throughout.
    for (const float p : {0.0f, 0.3f, 0.6f, 0.9f}) {
        // Left alone, the artwork would alternate by quarters: off at 0.0 and 0.6, on at 0.3 and
        // 0.9. The second and fourth samples are therefore the ones that show the clip's own value
        // winning.
        Player art = at({.name = Name::Artwork}, p);
        art.clips[0].artwork = false;
        EXPECT_FALSE(animated(art).graphics.asset_pack) << p;
    }
    // A clip that sets fog starts its script with it.
    Player foggy = at({.name = Name::Moon}, 0.5f);
    // The script has already run to the middle of the clip here, so this also shows that it does
    // not switch the fog back on.
    foggy.clips[0].fog = false;
    EXPECT_FALSE(animated(foggy).graphics.fog);
}

TEST(DemoScripts, TheClipHoldsItsEndStateAfterItsLength) {
    Player moon = at({.name = Name::Moon}, 0.0f, 20);
    // 1200 ticks are exactly 20 seconds. At 5000 the bare quotient would be above 4, so progress
    // has to be capped. Whole settings are compared, which means no single value may keep moving
    // after the end.
    moon.ticks = 1200;
    EXPECT_EQ(moon.progress(), 1.0f);
    const Settings end = animated(moon);
    moon.ticks = 5000;
    EXPECT_EQ(animated(moon), end);
}

TEST(DemoScripts, DebugToolSwitchesFollowTheStages) {
    // The same object goes through both calls. Hitboxes are on after the first and have to be off
    // after the second, so a stage must clear the switches of earlier stages as well as set its
    // own.
    Debug tools;
    animated(at({.name = Name::Inspection}, 0.1f), &tools);
    EXPECT_TRUE(tools.hitboxes && tools.labels);
    EXPECT_FALSE(tools.sight || tools.patrols);
    animated(at({.name = Name::Inspection}, 0.9f), &tools);
    EXPECT_FALSE(tools.hitboxes);
    EXPECT_TRUE(tools.patrols && tools.xray && tools.inspect_actor);

    // 0.9 × 5 is 4.5, so this is the last fifth of the speed steps, at 400 %. The clip is 10
    // seconds long here, and the step follows progress, not seconds.
    Player speed = at({.name = Name::Simulation}, 0.9f, 10);
    animated(speed, &tools);
    EXPECT_EQ(tools.simulation_speed_percent, 400);
    // Without tools the settings still change and nothing else happens.
    EXPECT_TRUE(animated(at({.name = Name::Photo}, 0.9f)).show_hud == false);
}

TEST(DemoReadouts, LinesAndMetersAtTheirMoments) {
    const auto line = [](Feature feature, float p, const std::function<void(Player&, Settings&)>& set = {}) {
        Player player = at(feature, p);
        Settings s;
        // The order matters. The script runs first and `set` changes the player or the settings
        // afterwards, so the script cannot overwrite the values under test. The readout then
        // describes what it is handed, even where that differs from what the script would write.
        presentation::animate(player, s, nullptr);
        if (set) set(player, s);
        return presentation::readout(player, s, nullptr);
    };
    EXPECT_EQ(line({.name = Name::Bloom}, 0.25f), (presentation::Readout{"Bloom strength (%): 65", 1, 1.0f}));
    EXPECT_EQ(line({.name = Name::Bloom}, 0.75f), (presentation::Readout{"Bloom threshold (%): 200", 1, 1.0f}));
    // The simulation clip's fourth fifth runs at 200 %.
    EXPECT_EQ(line({.name = Name::Simulation}, 0.7f), (presentation::Readout{"Simulation speed (%): 200", 1, 0.5f}));

    const auto text = [&](Feature feature, float p, const std::function<void(Player&, Settings&)>& set = {}) {
        return line(feature, p, set).text;
    };
    // Some captions follow the count of game updates instead of progress. The cases below keep
    // progress fixed and change only this count, with values on either side of a switch.
    const auto updates = [](uint64_t u) { return [u](Player& p, Settings&) { p.updates = u; }; };
    const std::string bleeding_first = "Optional gameplay: enemy hits start bleeding · 3 HP/s in this demonstration";
    EXPECT_EQ(text({.name = Name::Bleeding}, 0.5f, updates(149)), bleeding_first);
    // With a start position of 0, rfind can match only at the very beginning and returns 0 if it
    // does, so this is a test for how the text starts. Update 149 still shows the first caption
    // and 150 the next.
    EXPECT_EQ(text({.name = Name::Bleeding}, 0.5f, updates(150)).rfind("Opponent stands down", 0), 0u);
    EXPECT_EQ(text({.name = Name::Bleeding}, 0.5f, updates(240)).rfind("Use a bandage", 0), 0u);
    const std::string full = "Full stick tilt: original run speed · weapons and combat retained";
    // The full-tilt caption comes twice. Both ends of each stretch are sampled: 90 to 119 and 210
    // to 239, with other text at 120 and at 240.
    for (const uint64_t u : {90, 119, 210, 239}) EXPECT_EQ(text({.name = Name::AnalogWalking}, 0, updates(u)), full);
    EXPECT_EQ(text({.name = Name::AnalogWalking}, 0, updates(120)).rfind("Light stick tilt", 0), 0u);
    EXPECT_EQ(text({.name = Name::AnalogWalking}, 0, updates(240)).rfind("F1 → Movement", 0), 0u);
    const std::string hold = "Hold guard: stand and block frontal melee hits · original recoil · vulnerable from behind";
    EXPECT_EQ(text({.name = Name::GuardControls}, 0, updates(179)), hold);
    // The caption returns: it ends after update 179 and is shown again at 420.
    EXPECT_EQ(text({.name = Name::GuardControls}, 0, updates(420)), hold);
    EXPECT_NE(text({.name = Name::GuardControls}, 0, updates(180)), hold);

    // The day's clock, 72 minutes a second of the 20-second clip.
    EXPECT_EQ(text({.name = Name::DayCycle}, 0.0f), "06:00 · moving sun/moon shadows · original game logic");
    // Ten seconds at 72 minutes are 720 minutes, twelve hours after 06:00. The whole clip is 1440
    // minutes, so the clock has to wrap round to 06:00 and not print 30:00. Only the first five
    // characters are compared, which leaves the rest of the line free.
    EXPECT_EQ(text({.name = Name::DayCycle}, 0.5f).substr(0, 5), "18:00");
    EXPECT_EQ(text({.name = Name::DayCycle}, 1.0f).substr(0, 5), "06:00");

    // Neutral values, set after the script so that its own grading is gone. Zero warmth still
    // prints with its plus sign.
    const auto grading = [](Player&, Settings& s) {
        s.graphics.post.temperature = 0;
        s.graphics.post.saturation = 100;
        s.graphics.post.vignette = 0;
    };
    EXPECT_EQ(text({.name = Name::ColorGrading}, 0.5f, grading), "Warmth +0 · saturation 100% · vignette 0%");
    // Mipmaps are switched on in each case, so the text depends on the anisotropy alone: 1 means
    // none and names the mipmaps instead.
    const auto filtering = [](uint16_t anisotropy) {
        return [anisotropy](Player&, Settings& s) {
            s.graphics.mipmaps = true;
            s.graphics.anisotropy = anisotropy;
        };
    };
    EXPECT_EQ(text({.name = Name::DistanceFiltering}, 0.5f, filtering(1)), "Trilinear mipmaps");
    EXPECT_EQ(text({.name = Name::DistanceFiltering}, 0.5f, filtering(16)), "16x anisotropic");
    // Outside its names a value prints as its number.
    EXPECT_EQ(text({.name = Name::DistanceFiltering}, 0.5f, filtering(32)), "32");
    EXPECT_EQ(text({.name = Name::Vegetation}, 0.5f, [](Player&, Settings& s) { s.graphics.models.foliage = 4; }),
              "4");

    // The randomizer line from the rolled run, and the title without one.
    const auto rolled = [](Player& p, Settings&) {
        // Rounds count from 0 but the line counts rolls from 1, so round 0 reads as roll 1. The
        // name is looked up from character 1 of the plan, and the seed is printed as it was given.
        morvek_pc::campaign::Randomized run;
        run.plan.character = 1;
        run.run.document.seed = "quiet-lantern";
        run.run.round = 0;
        p.randomized = run;
    };
    EXPECT_EQ(text({.name = Name::Randomizer}, 0.5f, rolled), "Quira · original HP · seed: quiet-lantern · roll 1");
    EXPECT_EQ(text({.name = Name::Randomizer}, 0.5f), "Clip");

    using morvek_pc::demo::remake::Feature;
    const std::string shelter = "Fixed-direction shelter for comparison";
    // The script ran at tick 0, and the clock is moved only afterwards. The caption must therefore
    // read the player's clock when it is asked. Tick 600 is exactly half and already belongs to
    // the second part.
    EXPECT_EQ(text({.name = Name::Remake, .remake = Feature::SnowDrift}, 0.0f, [](Player& p, Settings&) {
                  p.ticks = 599;  // of 1200: just before half
              }),
              shelter);
    EXPECT_NE(text({.name = Name::Remake, .remake = Feature::SnowDrift}, 0.0f,
                   [](Player& p, Settings&) { p.ticks = 600; }),
              shelter);
    EXPECT_EQ(text({.name = Name::Studio, .studio = morvek_pc::demo::studio::Feature::Views}, 0.5f),
              "Named camera views saved with the project · clean preview");
    EXPECT_EQ(text({.name = Name::Presets}, 0.0f), "Original");
}

TEST(DemoCamera, ShotsPathsAndThePair) {
    morvek_core::game::Game game = morvek_test::sword_guard_game(1);
    // A cinematic shot keeps the game's camera.
    Player cinematic = at({.name = Name::Cinematics}, 0.5f);
    cinematic.clips[0].shot = catalog::Shot::Cinematic;
    // An empty result means that the clip asks for no camera, which leaves the game's own in
    // place. The grapple clip gets the same answer through its feature.
    EXPECT_FALSE(presentation::camera(cinematic, game, true));
    Player hook = at({.name = Name::Remake, .remake = morvek_pc::demo::remake::Feature::Grapple}, 0.5f);
    EXPECT_FALSE(presentation::camera(hook, game, true));

    // The orbit: a player shot follows the player, a teleport clip's does not.
    Player follow = at({.name = Name::Moon}, 0.5f);
    follow.clips[0].shot = catalog::Shot::Player;
    // Previous and current are equal, so blending between updates cannot change the result. With
    // yaw and pitch at 0 the eye sits straight back along z by the distance: x stays at the
    // player's 1000 and z is -5000.
    follow.scene.current = {1000, 0, 0};
    follow.scene.previous = {1000, 0, 0};
    follow.scene.yaw = 0;
    follow.scene.pitch = 0;
    follow.scene.distance = 5000;
    const auto orbit = presentation::camera(follow, game, true);
    ASSERT_TRUE(orbit);
    EXPECT_NEAR(orbit->position[0], 1000, 1e-3);
    EXPECT_NEAR(orbit->position[2], -5000, 1e-3);
    EXPECT_EQ(orbit->fov, 55.0f);
    // A copy with the same scene and shot, where only the feature differs. The player still stands
    // at x 1000, yet the camera stays at 0.
    Player teleport = follow;
    teleport.clips[0].feature = {.name = Name::Teleport};
    EXPECT_NEAR(presentation::camera(teleport, game, true)->position[0], 0, 1e-3);

    // A path that follows the player moves in whole updates with
    // interpolation off, and blends with it on.
    Player path = at({.name = Name::Moon}, 0.0f);
    morvek_pc::demo::framing::Path followed;
    // With follow_player the eye is an offset from the player. Its own x is 0, so the camera's x
    // is simply the player's: 300 after the whole update, or 150 half-way between 0 and 300.
    followed.eye = {0, -1000, -5000};
    followed.follow_player = true;
    path.clips[0].camera = followed;
    path.scene.previous = {0, 0, 0};
    path.scene.current = {300, 0, 0};
    path.phase = 100;  // half-way to the next update
    EXPECT_NEAR(presentation::camera(path, game, false)->position[0], 300, 1e-3);
    EXPECT_NEAR(presentation::camera(path, game, true)->position[0], 150, 1e-3);

    // The pair's midpoint blends whatever the setting says.
    size_t guard = game.player;
    for (size_t index : game.roster.live)
        if (index != game.player) guard = index;
    ASSERT_NE(guard, game.player);
    Player pair = at({.name = Name::WoundSpurts}, 0.5f);
    pair.clips[0].shot = catalog::Shot::Guard;
    pair.scene.partner = guard;
    pair.scene.previous = {0, 0, 0};
    pair.scene.current = {400, 0, 0};
    pair.scene.yaw = 0;
    pair.scene.pitch = 0;
    // With no distance and no angles the camera sits on the midpoint itself, so the sums below
    // need no orbit offset.
    pair.scene.distance = 0;
    pair.phase = 100;
    const auto& g = game.roster.get(guard)->position;
    const auto mid = presentation::camera(pair, game, false);
    ASSERT_TRUE(mid);
    // The player's half-way x is 200, although interpolation is passed as off; a whole update
    // would give 400. In y the guard is offset by -900 and the player by -700 before averaging, so
    // a guard at y 0 would give -800.
    EXPECT_NEAR(mid->position[0], (float(g.x) + 200.0f) / 2.0f, 1e-2);
    EXPECT_NEAR(mid->position[1], ((float(g.y) - 900.0f) + (0.0f - 700.0f)) / 2.0f, 1e-2);
}

}  // namespace
}  // namespace demo_script_test
