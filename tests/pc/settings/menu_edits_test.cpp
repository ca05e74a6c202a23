/*
 * Checks how a menu row, an Item, reads and edits the Settings document. A row can expose a slider
 * range and a pointer to its switch or number, and it steps or resets its value; the step and
 * reset calls return whether the row handled the request, not whether a value changed. Tables of
 * expected ranges, defaults and steps come first, followed by rows with rules of their own and
 * rows that decline. The last tests loop over the row kinds or pages to check that editing,
 * resetting, validation and the displayed text agree with one another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pc/debug/debug.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/settings_rows/rows.h"

namespace morvek_pc::settings::menu {
namespace {

using Kind = Item::Kind;
using morvek_core::effects::RumbleAction;

// Lies far below every default in the table, so it cannot be mistaken for one.
constexpr int32_t kNone = -100000;  // a range only: the application or the tools change the value

// A fresh Settings object supplies the defaults, so this table fixes both the slider's limits and
// the value a new document starts with. Changing either in the program means changing the row
// here.
TEST(RowEdits, NumericRowsHaveTheirRangesAndDefaults) {
    struct Case {
        Kind kind;
        // In order: minimum, maximum, step and display scale. The stored value is multiplied by
        // the scale only for display, so a contact shading radius of 8 with scale 100 is shown as
        // 800.
        Slider slider;
        // The expected default of the field, or kNone when the row has no field in the settings.
        int32_t reset;
    };
    const Case cases[] = {
        {Kind::MasterVolume, {0, 100, 5, 1}, 100},
        {Kind::BurningVolume, {0, 100, 5, 1}, 35},
        {Kind::BurningHearingRange, {500, 30000, 500, 1}, 6000},
        {Kind::FogDistance, {25, 400, 25, 1}, 100},
        {Kind::Exposure, {25, 300, 25, 1}, 100},
        {Kind::DepthStrength, {0, 100, 5, 1}, 50},
        {Kind::FlightSpeed, {2, 100, 2, 1}, kNone},
        {Kind::CameraFieldOfView, {20, 110, 5, 1}, kNone},
        {Kind::FollowDistance, {20, 100, 2, 1}, 48},
        {Kind::EnemySightDistance, {0, 400, 25, 1}, kNone},
        {Kind::RepeatDetectionDamage, {0, 100, 10, 1}, kNone},
        {Kind::MaximumDetectionBonus, {0, 400, 25, 1}, kNone},
        {Kind::ReinforcementCount, {0, 32, 1, 1}, kNone},
        {Kind::ReinforcementLimit, {0, 1000, 10, 1}, kNone},
        {Kind::RewindHistory, {0, 30, 5, 1}, 0},
        {Kind::RewindSpeed, {25, 800, 25, 1}, 200},
        {Kind::LightRadius, {2, 50, 1, 1}, 12},
        {Kind::LightIntensity, {0, 400, 10, 1}, 150},
        {Kind::AmbientBrightness, {0, 100, 5, 1}, 60},
        {Kind::LightSourceSize, {0, 400, 10, 1}, 100},
        {Kind::ShadowFilteringRadius, {0, 8, 1, 1}, 0},
        {Kind::FlameMotion, {0, 100, 5, 1}, 0},
        {Kind::FlameHeatShimmer, {0, 100, 5, 1}, 0},
        {Kind::SunMoonStrength, {0, 200, 10, 1}, 0},
        {Kind::LightCompassAngle, {0, 345, 15, 1}, 315},
        {Kind::LightElevation, {10, 85, 5, 1}, 45},
        {Kind::ShadowCoverageRadius, {10, 60, 5, 1}, 30},
        {Kind::CoolAmbientTint, {0, 100, 10, 1}, 0},
        {Kind::AtmosphericHaze, {0, 100, 5, 1}, 0},
        {Kind::HighlightBloom, {0, 100, 5, 1}, 15},
        {Kind::BloomThreshold, {25, 300, 25, 1}, 100},
        {Kind::ContactShading, {0, 100, 5, 1}, 35},
        {Kind::ContactShadingRadius, {2, 20, 1, 100}, 8},
        {Kind::Contrast, {50, 150, 5, 1}, 100},
        {Kind::Saturation, {0, 200, 5, 1}, 100},
        {Kind::WarmCoolBalance, {-50, 50, 5, 1}, 0},
        {Kind::ShadowBrightness, {50, 150, 5, 1}, 100},
        {Kind::Vignette, {0, 100, 5, 1}, 0},
        {Kind::Sharpen, {0, 100, 5, 1}, 0},
        {Kind::AlternatePlayerDeaths, {0, 100, 5, 1}, 0},
        {Kind::StealthKillHead, {0, 100, 1, 1}, 4},
        {Kind::DiveAttackHead, {0, 100, 1, 1}, 4},
        {Kind::OrdinaryKillForearm, {0, 100, 1, 1}, 50},
        {Kind::RightArmPreference, {0, 100, 1, 1}, 50},
        {Kind::PlayerDeathHead, {0, 100, 1, 1}, 4},
        {Kind::PlayerDeathForearm, {0, 100, 1, 1}, 50},
        {Kind::PlayerRightArmPreference, {0, 100, 1, 1}, 50},
        {Kind::SeveredWoundBleeding, {0, 200, 10, 1}, 0},
        {Kind::SeveredWoundDuration, {0, 15, 1, 1}, 3},
        {Kind::DeathPoolSize, {10, 200, 10, 1}, 100},
        {Kind::WeaponBloodCoverage, {0, 200, 10, 1}, 100},
        {Kind::WetWeaponBloodFlow, {0, 200, 10, 1}, 0},
        {Kind::MetalWeaponReflections, {0, 200, 10, 1}, 0},
        {Kind::BloodAmount, {0, 200, 10, 1}, 100},
        {Kind::WoundBleeding, {0, 60, 1, 1}, 3},
        {Kind::WoundSpurtStrength, {0, 200, 10, 1}, 0},
        {Kind::DeathGushStrength, {0, 200, 10, 1}, 0},
        {Kind::DeathGushDuration, {0, 15, 1, 1}, 6},
        {Kind::RetainedStains, {32, 65535, 256, 1}, 8192},
        {Kind::StartTime, {0, 1425, 15, 1}, 720},
        {Kind::TimeLapse, {0, 120, 1, 1}, 0},
        {Kind::SunStrength, {0, 200, 5, 1}, 100},
        {Kind::MoonStrength, {0, 200, 5, 1}, 25},
        {Kind::DayAmbient, {0, 100, 5, 1}, 65},
        {Kind::NightAmbient, {0, 100, 5, 1}, 30},
        {Kind::SunPathCompass, {0, 345, 15, 1}, 0},
        {Kind::DaylightRelighting, {0, 100, 5, 1}, 90},
        {Kind::Precipitation, {0, 100, 5, 1}, 70},
        {Kind::WindStrength, {0, 100, 5, 1}, 25},
        {Kind::StormLightningStrength, {0, 100, 5, 1}, 40},
        {Kind::StormLightningInterval, {8, 120, 1, 1}, 25},
        {Kind::BlizzardWindVolume, {0, 100, 5, 1}, 70},
        {Kind::RainAmbienceVolume, {0, 100, 5, 1}, 0},
        {Kind::StormThunderVolume, {0, 100, 5, 1}, 60},
        {Kind::WindCompass, {0, 345, 15, 1}, 45},
        {Kind::ParticleDistance, {20, 240, 20, 1}, 160},
        {Kind::SurfaceWetness, {0, 100, 5, 1}, 70},
        {Kind::WetReflections, {0, 300, 10, 1}, 100},
        {Kind::PuddleCoverage, {0, 100, 5, 1}, 55},
        {Kind::PoolingSpeed, {25, 1000, 25, 1}, 100},
        {Kind::RainHaze, {0, 100, 5, 1}, 25},
        {Kind::RainStreakVisibility, {0, 200, 10, 1}, 100},
        {Kind::SnowCover, {0, 100, 5, 1}, 60},
        {Kind::SnowDriftSoftness, {0, 100, 5, 1}, 65},
        {Kind::FreshSnowBurial, {10, 180, 10, 1}, 60},
        {Kind::RoofDripAmount, {0, 100, 5, 1}, 70},
        {Kind::RippleStrength, {0, 100, 5, 1}, 60},
        {Kind::WaterReflectionStrength, {0, 100, 5, 1}, 50},
        {Kind::VisualFlow, {0, 200, 10, 1}, 100},
        {Kind::Foam, {0, 100, 5, 1}, 50},
        {Kind::WaterfallSpray, {0, 100, 5, 1}, 60},
        {Kind::MotionStrength, {0, 200, 5, 1}, 100},
        {Kind::SpringStiffness, {0, 100, 5, 1}, 50},
        {Kind::Breeze, {0, 100, 5, 1}, 0},
        {Kind::SparkAmount, {0, 300, 10, 1}, 100},
        {Kind::FallingFoliageAmount, {0, 200, 10, 1}, 70},
        {Kind::VibrationIntensity, {0, 200, 5, 1}, 100},
        {Kind::WalkRunThreshold, {25, 95, 5, 1}, 65},
        {Kind::SheathedSpeed, {25, 200, 5, 1}, kNone},
        {Kind::SheathedDetection, {25, 100, 5, 1}, kNone},
        {Kind::SheathedDamage, {100, 400, 25, 1}, kNone},
        {Kind::MouseSensitivity, {10, 300, 5, 1}, 100},
        {Kind::StickSensitivity, {10, 300, 5, 1}, 100},
        {Kind::StickDeadzone, {5, 40, 1, 1}, 18},
        {Kind::AssignmentSeed, {0, 65535, 1, 1}, kNone},
        {Kind::BleedingChance, {0, 100, 5, 1}, 25},
        {Kind::BleedingDuration, {0, 120, 1, 1}, 10},
        {Kind::BloodLossPerSecond, {0, 20, 1, 1}, 1},
        {Kind::BandagesPerMission, {0, 99, 1, 1}, 3},
        {Kind::CarriedBandages, {0, 99, 1, 1}, kNone},
    };
    for (const Case& c : cases) {
        const Item item(c.kind);
        EXPECT_EQ(item.slider(), c.slider) << int(c.kind);
        Settings settings;
        // Points into the settings object above, so it is valid only while that object lives. It
        // is null for rows whose value is not an unsigned 16-bit field.
        uint16_t* value = item.number(settings);
        // This range runs from -50 to 50, which an unsigned field cannot hold. The row therefore
        // offers no number pointer, and its default is read from the signed field directly.
        if (c.kind == Kind::WarmCoolBalance) {
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(settings.graphics.post.temperature, c.reset);
        } else if (c.reset == kNone) {
            // Such a row still describes its slider but has nothing to edit here, so both calls
            // must decline and leave the work to the caller.
            EXPECT_EQ(value, nullptr) << int(c.kind);
            EXPECT_FALSE(item.change_setting(settings, 1)) << int(c.kind);
            EXPECT_FALSE(item.reset_setting(settings)) << int(c.kind);
        } else {
            ASSERT_NE(value, nullptr) << int(c.kind);
            EXPECT_EQ(*value, c.reset) << int(c.kind);
        }
    }
    // Rumble and inventory rows carry an extra argument and are made by their own functions, so
    // they cannot stand in the table of plain kinds.
    EXPECT_EQ(Item::rumble(RumbleAction(7)).slider(), (Slider{0, 200, 5, 1}));
    EXPECT_EQ(Item::inventory(3).slider(), (Slider{0, 255, 1, 1}));
}

// A switch has no direction or distance: a step of 7 inverts it once, just as 1 and -1 do.
TEST(RowEdits, SwitchRowsInvertWhateverTheStepAndResetToTheirDefault) {
    struct Case {
        Kind kind;
        bool on_by_default;
    };
    const Case cases[] = {
        {Kind::RetroComparison, false},
        {Kind::FpsCounter, false},
        {Kind::PerformanceCharts, false},
        {Kind::PauseOnDefocus, true},
        {Kind::PauseInSettings, true},
        {Kind::MusicWhilePaused, false},
        {Kind::CircleConfirms, false},
        {Kind::WaitAfterDeath, false},
        {Kind::KeepWorldAfterDeath, false},
        {Kind::ShopLighting, false},
        {Kind::Fullscreen, false},
        {Kind::VSync, true},
        {Kind::GameplayHud, true},
        {Kind::CustomMapTimer, true},
        {Kind::LocalBurningSound, true},
        {Kind::EnglishShuriken, false},
        {Kind::BlackDistanceFog, true},
        {Kind::DistantScenery, true},
        {Kind::Textures, true},
        {Kind::VertexShading, true},
        {Kind::SmoothModelMotion, false},
        {Kind::OverrideMoveset, false},
        {Kind::UsePlayerMovement, false},
        {Kind::DisableIdleTaunts, false},
        {Kind::ControllerVibration, true},
        {Kind::CameraRelativeControls, false},
        {Kind::AimTowardCamera, true},
        {Kind::InvertCameraY, false},
        {Kind::PlayerBleeding, false},
        {Kind::MedicineStopsBleeding, true},
        {Kind::DynamicLighting, false},
        {Kind::DynamicShadows, true},
        {Kind::FireLights, true},
        {Kind::BlobShadows, true},
        {Kind::PropLights, true},
        {Kind::LightSourceMarkers, false},
        {Kind::HighDefinitionText, false},
        {Kind::ReplacementArtwork, true},
        {Kind::SmoothModelLighting, false},
        {Kind::ImageEffects, false},
        {Kind::FilmicToneCurve, true},
        {Kind::OstravinDismemberment, false},
        {Kind::PlayerDismemberment, false},
        {Kind::DrelwinExecutionScene, false},
        {Kind::DeathPoolBeneathPlayer, false},
        {Kind::RetainOriginalBlood, false},
        {Kind::RetainedBloodFollowsSurfaces, true},
        {Kind::StainWoundedModels, false},
        {Kind::BloodOnWeapons, false},
        {Kind::WeaponBloodMetalOnly, false},
        {Kind::BloodRunsDownSurfaces, false},
        {Kind::SunMoonCycle, false},
        {Kind::VisibleStormBolts, true},
        {Kind::SnowFootprints, true},
        {Kind::TracksOnExistingSnow, false},
        {Kind::RoofRunoff, true},
        {Kind::ModernWater, false},
        {Kind::ReflectiveWater, false},
        {Kind::HighDetailHeroes, false},
        {Kind::VariedTreeShapes, false},
        {Kind::HairMotion, false},
        {Kind::LooseCloth, false},
        {Kind::EquipmentFlex, false},
        {Kind::DetailedRope, false},
        {Kind::ImpactSparks, false},
        {Kind::ModernGunfire, false},
        {Kind::ModernLightning, false},
        {Kind::WaterSplashes, false},
        {Kind::FootstepScatter, false},
        {Kind::FallingFoliage, false},
    };
    for (const Case& c : cases) {
        const Item item(c.kind);
        Settings settings;
        // The pointer refers to the field inside the settings, so it shows each later edit without
        // being fetched again.
        bool* on = item.boolean(settings);
        ASSERT_NE(on, nullptr) << int(c.kind);
        EXPECT_EQ(*on, c.on_by_default) << int(c.kind);
        // Three inversions leave the switch opposite to its default. The reset that follows
        // therefore has something to restore and cannot pass by doing nothing.
        for (int32_t steps : {1, -1, 7}) {
            const bool before = *on;
            EXPECT_TRUE(item.change_setting(settings, steps));
            EXPECT_EQ(*on, !before) << int(c.kind) << " by " << steps;
        }
        EXPECT_TRUE(item.reset_setting(settings));
        EXPECT_EQ(*on, c.on_by_default) << int(c.kind);
    }
}

TEST(RowEdits, StepsFollowTheRowsRules) {
    using Setup = std::function<void(Settings&)>;
    using Read = std::function<int64_t(const Settings&)>;
    // One edit: setup puts the starting value in place, the row is stepped, and read fetches the
    // field that should now equal want.
    struct Case {
        std::string_view name;
        Item item;
        Setup setup;
        int32_t steps;
        Read read;
        // Wide enough for every field type in the table, including enums converted to numbers, and
        // for -1, which stands for no chosen language.
        int64_t want;
    };
    // Volume clamps. Three steps of 5 from 20 give 35, and one step down from 3 would be -2 and
    // stops at 0. A stored 900 is brought back to 100. The INT32_MAX case needs the product of
    // steps and step size to be worked out in more than 32 bits, or it would overflow before it
    // could be clamped.
    const Read volume = [](const Settings& s) { return s.volume; };
    // Compass rows wrap at 360: 345 + 15 gives 0, and 0 - 15 gives 345. For INT32_MIN steps the
    // remainder in C++ is negative, -120, so 360 is added and the expected heading is 240. The
    // 64-bit cast in the table keeps that product from overflowing.
    const Read compass = [](const Settings& s) { return s.graphics.weather.heading; };
    // The time is in minutes of a 1440-minute day, so 1425 + 15 wraps to 0 and one step back from
    // 0 gives 1425.
    const Read clock = [](const Settings& s) { return s.graphics.sky.time; };
    // The speeds form a list in which 0 means Max and follows 16, so stepping back from 1 also
    // reaches it. A stored 3 is not in the list: forward leads to 2 and back to 0, not to the
    // nearest numbers.
    const Read cutscenes = [](const Settings& s) { return s.cutscene_speed; };
    // The minimum equals one step: 25 - 25 would be 0, and the row stays at 25.
    const Read fog = [](const Settings& s) { return s.graphics.fog_distance; };
    // The only signed value among these readers. Three steps down from 0 give -15, and 45 + 20 =
    // 65 stops at 50.
    const Read balance = [](const Settings& s) { return s.graphics.post.temperature; };
    // Two steps back from 0 are -30, which wraps to 330. The light's compass thus follows the same
    // rule as the wind's, for more than one step.
    const Read azimuth = [](const Settings& s) { return s.graphics.lighting.directional.azimuth; };
    // The later entries walk through lists of choices, which wrap at both ends. Blood style goes
    // from Off back to 3, and from Modern two forward to 1. Lights per region jump from 2 to 4,
    // and the sky shadow resolution goes from 4096 round to 512. One step past Japanese leaves the
    // subtitle language unset, which its reader turns into -1.
    const Case cases[] = {
        {"volume stays at its maximum", Kind::MasterVolume, [](Settings& s) { s.volume = 100; }, 1, volume, 100},
        {"volume stops at its minimum", Kind::MasterVolume, [](Settings& s) { s.volume = 3; }, -1, volume, 0},
        {"volume by slider steps", Kind::MasterVolume, [](Settings& s) { s.volume = 20; }, 3, volume, 35},
        {"volume from past its range", Kind::MasterVolume, [](Settings& s) { s.volume = 900; }, 1, volume, 100},
        {"a huge drag clamps", Kind::MasterVolume, [](Settings& s) { s.volume = 50; }, INT32_MAX, volume, 100},
        {"compass wraps forward", Kind::WindCompass, [](Settings& s) { s.graphics.weather.heading = 345; }, 1, compass,
         0},
        {"compass wraps back", Kind::WindCompass, [](Settings& s) { s.graphics.weather.heading = 0; }, -1, compass,
         345},
        {"light compass wraps back", Kind::LightCompassAngle,
         [](Settings& s) { s.graphics.lighting.directional.azimuth = 0; }, -2, azimuth, 330},
        {"a huge compass drag wraps", Kind::WindCompass, [](Settings& s) { s.graphics.weather.heading = 0; }, INT32_MIN,
         compass, (int64_t(INT32_MIN) * 15 % 360 + 360) % 360},
        {"start time wraps forward", Kind::StartTime, [](Settings& s) { s.graphics.sky.time = 1425; }, 1, clock, 0},
        {"start time wraps back", Kind::StartTime, [](Settings& s) { s.graphics.sky.time = 0; }, -1, clock, 1425},
        {"cutscenes from 16 to Max", Kind::AutoCutsceneSpeed, [](Settings& s) { s.cutscene_speed = 16; }, 1, cutscenes,
         0},
        {"cutscenes from 1 back to Max", Kind::AutoCutsceneSpeed, [](Settings& s) { s.cutscene_speed = 1; }, -1,
         cutscenes, 0},
        {"cutscenes out of the list forward", Kind::AutoCutsceneSpeed, [](Settings& s) { s.cutscene_speed = 3; }, 1,
         cutscenes, 2},
        {"cutscenes out of the list back", Kind::AutoCutsceneSpeed, [](Settings& s) { s.cutscene_speed = 3; }, -1,
         cutscenes, 0},
        {"fog distance stops at 25", Kind::FogDistance, [](Settings& s) { s.graphics.fog_distance = 25; }, -1, fog, 25},
        {"balance by five", Kind::WarmCoolBalance, [](Settings& s) { s.graphics.post.temperature = 0; }, -3, balance,
         -15},
        {"balance stops at 50", Kind::WarmCoolBalance, [](Settings& s) { s.graphics.post.temperature = 45; }, 4,
         balance, 50},
        {"blood style wraps", Kind::BloodSpurts, [](Settings& s) { s.graphics.blood.hit = blood::Style::Off; }, -1,
         [](const Settings& s) { return int64_t(s.graphics.blood.hit); }, 3},
        {"blood style by two", Kind::SeveredBloodStyle,
         [](Settings& s) { s.graphics.blood.severed_style = blood::Style::Modern; }, 2,
         [](const Settings& s) { return int64_t(s.graphics.blood.severed_style); }, 1},
        {"subtitle language wraps to follow", Kind::SubtitleLanguage,
         [](Settings& s) { s.subtitle_language = morvek_assets::script::Language::Japanese; }, 1,
         [](const Settings& s) { return s.subtitle_language ? int64_t(*s.subtitle_language) : -1; }, -1},
        {"weather wraps back", Kind::Weather, [](Settings&) {}, -1,
         [](const Settings& s) { return int64_t(s.graphics.weather.mode); }, 6},
        {"lights per region", Kind::LightsPerRegion, [](Settings& s) { s.graphics.lighting.count = 2; }, 1,
         [](const Settings& s) { return s.graphics.lighting.count; }, 4},
        {"sky shadow resolution", Kind::SkyShadowResolution,
         [](Settings& s) { s.graphics.lighting.directional.resolution = 4096; }, 1,
         [](const Settings& s) { return s.graphics.lighting.directional.resolution; }, 512},
        {"circle action", Kind::CircleAction, [](Settings&) {}, -1,
         [](const Settings& s) { return int64_t(s.circle_action); }, 2},
    };
    // Each case starts from default settings, so none depends on the order of the table.
    for (const Case& c : cases) {
        Settings settings;
        c.setup(settings);
        // True is expected even where the value cannot move, such as the volume at 100: the row
        // has handled the step, and the caller must not try another way.
        EXPECT_TRUE(c.item.change_setting(settings, c.steps)) << c.name;
        EXPECT_EQ(c.read(settings), c.want) << c.name;
    }
}

// One row controls three fields together. Counting its states from 0, the test goes from 6 round
// to 0, then 0 + 4 = 4, then 4 - 3 = 1. All three fields are checked after each step, because a
// state is only right as a combination.
TEST(RowEdits, TextureFilteringStepsThroughSevenStates) {
    const Item filtering(Kind::TextureFiltering);
    Settings settings;
    // The last state, with everything on and anisotropy at 16, so that the first step has to wrap.
    settings.graphics.bilinear = true;
    settings.graphics.mipmaps = true;
    settings.graphics.anisotropy = 16;
    ASSERT_TRUE(filtering.change_setting(settings, 1));
    EXPECT_FALSE(settings.graphics.bilinear);
    EXPECT_FALSE(settings.graphics.mipmaps);
    EXPECT_EQ(settings.graphics.anisotropy, 1);
    ASSERT_TRUE(filtering.change_setting(settings, 4));  // "4x aniso"
    EXPECT_TRUE(settings.graphics.bilinear);
    EXPECT_TRUE(settings.graphics.mipmaps);
    EXPECT_EQ(settings.graphics.anisotropy, 4);
    ASSERT_TRUE(filtering.change_setting(settings, -3));  // "Bilinear"
    EXPECT_TRUE(settings.graphics.bilinear);
    EXPECT_FALSE(settings.graphics.mipmaps);
    EXPECT_EQ(settings.graphics.anisotropy, 1);
    ASSERT_TRUE(filtering.reset_setting(settings));
    // Compares the whole graphics part, so the reset must restore all three fields and disturb no
    // other.
    EXPECT_EQ(settings.graphics, Settings{}.graphics);
}

// Turning this switch on also turns on waiting after death, but turning it off does not undo that.
// The link works in one direction only.
TEST(RowEdits, KeepingTheWorldRunningAlsoWaitsAfterDeath) {
    const Item keep(Kind::KeepWorldAfterDeath);
    Settings settings;
    // Both switches must start off, or the checks below could not show that the row turned on the
    // wait.
    ASSERT_FALSE(settings.wait_after_death);
    ASSERT_TRUE(keep.change_setting(settings, 1));
    EXPECT_TRUE(settings.live_death_scene);
    EXPECT_TRUE(settings.wait_after_death);
    ASSERT_TRUE(keep.change_setting(settings, 1));
    EXPECT_FALSE(settings.live_death_scene);
    // The wait may be wanted for itself, so it stays on once the world no longer keeps running.
    EXPECT_TRUE(settings.wait_after_death);
    settings.wait_after_death = true;
    ASSERT_TRUE(keep.change_setting(settings, -1));
    EXPECT_TRUE(settings.wait_after_death);
}

// An action without an entry in the map counts as 100. Entries appear only when a row is edited,
// which keeps an untouched document equal to the default one.
TEST(RowEdits, RumbleRowsStartFromAnImplicitHundred) {
    const Item swing = Item::rumble(RumbleAction(0));
    Settings settings;
    ASSERT_TRUE(swing.change_setting(settings, 1));
    // One step of 5 from the implicit 100. A start from 0 would have given 5 here.
    EXPECT_EQ(settings.vibration.actions.at(RumbleAction(0)), 105);
    EXPECT_EQ(settings.vibration.actions.size(), 1u);
    // 105 + 40 * 5 = 305, which is clamped to the row's maximum of 200.
    ASSERT_TRUE(swing.change_setting(settings, 40));
    EXPECT_EQ(settings.vibration.actions.at(RumbleAction(0)), 200);
    ASSERT_TRUE(swing.reset_setting(settings));
    // Resetting removes the entry and does not store 100. A stored 100 would have the same effect,
    // but the settings would no longer compare equal to the defaults.
    EXPECT_TRUE(settings.vibration.actions.empty());
    EXPECT_TRUE(swing.reset_setting(settings));  // no entry: still handled
    EXPECT_EQ(settings, Settings{});
}

// These rows hold model names, so they can be reset to empty but have no order in which to step.
TEST(RowEdits, ResetsEmptyTheModelTextsAndDeclineTheOthers) {
    Settings settings;
    settings.player_model = "hero-b";
    settings.moveset_model = "guard";
    settings.model_moveset = true;
    EXPECT_TRUE(Item(Kind::PlayerBody).reset_setting(settings));
    EXPECT_TRUE(Item(Kind::MovesetSource).reset_setting(settings));
    EXPECT_TRUE(settings.player_model.empty());
    EXPECT_TRUE(settings.moveset_model.empty());
    EXPECT_TRUE(settings.model_moveset);  // its own row resets it
    // The model texts are chosen through the picker, never stepped here.
    EXPECT_FALSE(Item(Kind::PlayerBody).change_setting(settings, 1));
}

// The rows the application or the tools carry out, and those no rule
// covers, leave the settings alone so the caller can take them.
TEST(RowEdits, DeclinedRowsLeaveTheSettingsUntouched) {
    // Some of these have a slider range, such as FlightSpeed, but a range alone does not make a
    // row editable here. The last three are made with an argument, to cover those forms as well.
    const Item declined[] = {
        Kind::GameplayPreset,
        Kind::VisualPreset,
        Kind::SeveredHeadRestingPose,
        Kind::Walking,
        Kind::DrawSheathe,
        Kind::UnarmedStyle,
        Kind::SheathedSpeed,
        Kind::StaySheathed,
        Kind::GuardControls,
        Kind::GuardDrawsWeapon,
        Kind::EnemySightDistance,
        Kind::KeepEnemiesActive,
        Kind::IndependentAttacks,
        Kind::ReinforcementLimit,
        Kind::BehaviorProfiles,
        Kind::CombatProfile,
        Kind::AssignmentSeed,
        Kind::GuardIdleOverride,
        Kind::CarriedBandages,
        Kind::UseBandage,
        Kind::ClearBlood,
        Kind::EdgeAntiAliasing,
        Kind::FreeCamera,
        Kind::FlightSpeed,
        Kind::Hitboxes,
        Kind::SightTargetStance,
        Kind::GodMode,
        Kind::SavestateSlot,
        Kind::SelectedActor,
        Kind::PauseSimulation,
        Kind::SimulationSpeed,
        Kind::MovableLight,
        Kind::RestoreDefaults,
        Item::inventory(3),
        Item::teleport(1),
        Item::light(2),
    };
    Settings settings;
    // A value other than the default, so a row that wrongly reset the whole document would be
    // noticed. RestoreDefaults is in the list, which makes this matter.
    settings.volume = 40;
    const Settings before = settings;
    for (const Item& item : declined) {
        // All four ways into the settings must decline, and the document is then compared as a
        // whole. The same object is used for every row, so a change made by one would show at
        // once.
        EXPECT_FALSE(item.change_setting(settings, 1)) << int(item.kind());
        EXPECT_FALSE(item.reset_setting(settings)) << int(item.kind());
        EXPECT_EQ(item.boolean(settings), nullptr) << int(item.kind());
        EXPECT_EQ(item.number(settings), nullptr) << int(item.kind());
        EXPECT_EQ(settings, before) << int(item.kind());
    }
}

// Over every kind: a number has a range, no row is both a switch and a
// number, and resetting after any change restores the default document.
TEST(RowEdits, EveryKindIsConsistent) {
    const Settings defaults;
    // Goes through the enum by number, so a kind added within the count is covered without being
    // listed here.
    for (size_t number = 0; number < Item::kKinds; ++number) {
        // A rumble row acts on a particular action, so it is built with one; the other kinds are
        // made from the kind alone.
        const Item item = Kind(number) == Kind::Rumble ? Item::rumble(RumbleAction(4)) : Item(Kind(number));
        Settings settings;
        // Only whether the pointers are null is kept. The settings are set back to the defaults
        // afterwards, so nothing done by these two calls can affect the rest.
        const bool is_switch = item.boolean(settings) != nullptr;
        const bool is_number = item.number(settings) != nullptr;
        settings = defaults;
        EXPECT_FALSE(is_switch && is_number) << number;
        if (is_number) { EXPECT_TRUE(item.slider().has_value()) << number; }
        // Covers both directions, a step of more than one, and a jump of -250, long enough to run
        // into lower limits or go round a list.
        for (int32_t steps : {1, -1, 3, -250}) {
            Settings edited = defaults;
            const bool handled = item.change_setting(edited, steps);
            // A row that declines must not have changed anything first, or the caller would start
            // from a half-edited document.
            if (!handled) {
                EXPECT_EQ(edited, defaults) << number;
                continue;
            }
            // Whatever can be stepped can also be reset. This holds even when the step changed
            // nothing, for instance a number already at its limit.
            EXPECT_TRUE(item.reset_setting(edited)) << number;
            // Its one further effect stays, as the row's own rule says.
            if (item.kind() == Kind::KeepWorldAfterDeath) edited.wait_after_death = defaults.wait_after_death;
            // Compares whole documents, so a reset that misses a second field changed by the step
            // fails here.
            EXPECT_EQ(edited, defaults) << number << " by " << steps;
        }
    }
}

// The graphics are also validated alone (presets, projects): their own
// rules keep each numeric row's range, as the settings' clamp does, so a
// value read anywhere stays inside what its slider shows.
TEST(RowEdits, ValidationKeepsEveryNumericRowsRange) {
    size_t rows = 0;
    for (size_t number = 0; number < Item::kKinds; ++number) {
        // Null for a kind that is not a number row; those are skipped and not counted.
        const NumberRow* row = number_row(Kind(number));
        if (!row) continue;
        ++rows;
        // The smallest and largest values the 16-bit field can hold, so both ends of each range
        // are put to the test.
        for (const uint16_t stored : {uint16_t(0), uint16_t(65535)}) {
            Settings whole;
            // Written straight into the field, past the row's own clamping, as a value read from a
            // file could be.
            row->field(whole) = stored;
            // Finds out from its address whether the field lies inside the graphics part. The byte
            // range of that member is compared with the field's position in the same object, so no
            // list of graphics rows has to be kept here.
            const auto* at = reinterpret_cast<const char*>(&row->field(whole));
            const auto* graphics = reinterpret_cast<const char*>(&whole.graphics);
            const bool in_graphics = at >= graphics && at < graphics + sizeof(Graphics);
            // A graphics field is checked by the graphics rules alone. Validating the whole
            // settings here could hide a range that only the outer clamp enforces.
            if (in_graphics)
                whole.graphics.validate();
            else
                whole.validate();
            // Rows with a period wrap and the others clamp. With a period of 360, a stored 65535
            // becomes 15, since 182 * 360 = 65520. The fog distance has no wrap: 0 becomes 25 and
            // 65535 becomes 400.
            const int32_t want = row->period != 0 ? stored % row->period
                                                  : std::clamp<int32_t>(stored, row->range.minimum, row->range.maximum);
            EXPECT_EQ(row->field(whole), want) << row->label << " from " << stored;
        }
    }
    // Guards against an empty pass: if number_row() stopped finding rows, the loop would check
    // nothing and still succeed.
    EXPECT_GT(rows, 90u);
}

// A switch or number row shows the very value its edits change.
TEST(RowEdits, RowsShowTheValuesTheirEditsChange) {
    const debug::Debug tools;
    for (Page page : kPages) {
        Settings settings;
        // The rows are built afresh from settings at each use, and an edited copy is looked up at
        // the same index. This relies on a single edit not moving the row to another place in the
        // list.
        for (size_t at = 0; at < rows(page, settings, tools, false).size(); ++at) {
            const Item item = rows(page, settings, tools, false)[at].item;
            Settings edited = settings;
            // The pointer refers to edited, so after the step it gives the new value, which the
            // rebuilt row must show.
            if (const bool* on = item.boolean(edited)) {
                ASSERT_TRUE(item.change_setting(edited, 1));
                EXPECT_EQ(rows(page, edited, tools, false)[at].value, *on ? "On" : "Off")
                    << label(page) << " " << at;
            } else if (const uint16_t* value = item.number(edited)) {
                // Steps down unless the value is already at its minimum, and then up, so the step
                // always has room. A volume of 100 goes to 95; a value of 0 in a range from 0 goes
                // up.
                ASSERT_TRUE(item.change_setting(edited, item.slider()->minimum == *value ? 1 : -1));
                // Read after the edit, so this is the new value. The text is then taken from rows
                // built from the edited settings.
                const uint16_t shown = *value;
                const std::string text = rows(page, edited, tools, false)[at].value;
                // Applies the display scale: a contact shading radius stepped from 8 to 7 has to
                // appear as 700.
                const std::string number = std::to_string(shown * item.slider()->scale);
                // The clock and the pooling factor have forms of their own.
                if (item.kind() != Kind::StartTime && item.kind() != Kind::PoolingSpeed) {
                    // Only the beginning is compared, because a unit or other text may follow the
                    // number.
                    EXPECT_EQ(text.substr(0, number.size()), number) << label(page) << " " << at << ": " << text;
                }
                // Applies to the clock and the pooling factor as well: whatever form the text
                // takes, it has to change with the value.
                EXPECT_NE(text, rows(page, settings, tools, false)[at].value) << label(page) << " " << at;
            }
        }
    }
}

}  // namespace
}  // namespace morvek_pc::settings::menu
