// The edit vocabulary of the persistent rows: which switch or number of the
// settings a row edits and within which range, one step of a row, and its
// reset to the default. Tool rows and the gameplay rows that must also reach
// the running game are declined, for the caller's own handling.
#include <algorithm>
#include <array>
#include <span>
#include <type_traits>

#include "pc/settings/edit.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::menu {

namespace {

using Kind = Item::Kind;

constexpr std::array kWeatherModes = {weather::WeatherMode::Original,  weather::WeatherMode::Clear,
                                      weather::WeatherMode::Rain,      weather::WeatherMode::Snow,
                                      weather::WeatherMode::Rainstorm, weather::WeatherMode::Snowstorm,
                                      weather::WeatherMode::Blizzard};
constexpr std::array kThunderStyles = {weather::ThunderStyle::Simple, weather::ThunderStyle::Rolling,
                                       weather::ThunderStyle::Retro, weather::ThunderStyle::Natural};
constexpr std::array kCircleActions = {morvek_core::input::CircleAction::Moveset,
                                       morvek_core::input::CircleAction::Crouch,
                                       morvek_core::input::CircleAction::Guard};

// A fixed field of the settings, named once for a step and a reset alike.
template <class T>
using Field = T& (*)(Settings&);

// Calls `f` with the field of a choice row and its list in cycle order;
// false for any other row.
template <class F>
bool choice(Kind kind, F&& f) {
    const auto with = [&](auto field, const auto& list) {
        using T = std::remove_cvref_t<decltype(list[0])>;
        f(Field<T>(field), std::span<const T>(list));
        return true;
    };
    switch (kind) {
        case Kind::SubtitleLanguage:
            return with(
                [](Settings & s) -> auto& { return s.subtitle_language; }, edit::kSubtitleLanguages);
        case Kind::CloseUpTextures:
            return with(
                [](Settings & s) -> auto& { return s.graphics.magnification; }, edit::kMagnification);
        case Kind::SurfaceDepth:
            return with(
                [](Settings & s) -> auto& { return s.graphics.surface_detail; }, edit::kSurfaceDetail);
        case Kind::AutoCutsceneSpeed:
            return with(
                [](Settings & s) -> auto& { return s.cutscene_speed; }, edit::kCutsceneSpeeds);
        case Kind::LightsPerRegion:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.count; }, edit::kLightCount);
        case Kind::ShadowResolution:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.resolution; }, edit::kLightingResolution);
        case Kind::ShadowedPointLights:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.shadow_count; }, edit::kShadowCount);
        case Kind::TextureReconstruction:
            return with(
                [](Settings & s) -> auto& { return s.graphics.upscale; }, edit::kUpscale);
        case Kind::CharacterContours:
            return with(
                [](Settings & s) -> auto& { return s.graphics.model_detail; }, edit::kModelDetail);
        case Kind::SunMoonColor:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.directional.color; }, edit::kDirectionalColor);
        case Kind::SkyShadowResolution:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.directional.resolution; },
                edit::kDirectionalResolution);
        case Kind::DistanceFogColor:
            return with(
                [](Settings & s) -> auto& { return s.graphics.post.fog_tint; }, edit::kFogTint);
        case Kind::Weather:
            return with(
                [](Settings & s) -> auto& { return s.graphics.weather.mode; }, kWeatherModes);
        case Kind::ThunderSound:
            return with(
                [](Settings & s) -> auto& { return s.graphics.weather.thunder_style; }, kThunderStyles);
        case Kind::WeatherDetail:
            return with(
                [](Settings & s) -> auto& { return s.graphics.weather.quality; }, edit::kWeatherQuality);
        case Kind::WaterfallCurves:
            return with(
                [](Settings & s) -> auto& { return s.graphics.water.detail; }, edit::kWaterDetail);
        case Kind::CharacterSurfaces:
            return with(
                [](Settings & s) -> auto& { return s.graphics.models.characters; }, edit::kModelCharacters);
        case Kind::VegetationVolume:
            return with(
                [](Settings & s) -> auto& { return s.graphics.models.foliage; }, edit::kModelFoliage);
        case Kind::CircleAction:
            return with(
                [](Settings & s) -> auto& { return s.circle_action; }, kCircleActions);
        default: return false;
    }
}

blood::Style* blood_style(Kind kind, Settings& s) {
    switch (kind) {
        case Kind::BloodSpurts: return &s.graphics.blood.hit;
        case Kind::WoundDrips: return &s.graphics.blood.drips;
        case Kind::DeathPool: return &s.graphics.blood.death;
        case Kind::GroundBloodSpots: return &s.graphics.blood.ground;
        case Kind::DeathGushStyle: return &s.graphics.blood.gush_style;
        case Kind::SeveredBloodStyle: return &s.graphics.blood.severed_style;
        default: return nullptr;
    }
}

// The period of the rows that wrap instead of clamping, else 0.
int64_t period(Kind kind) {
    switch (kind) {
        case Kind::WindCompass:
        case Kind::SunPathCompass:
        case Kind::LightCompassAngle: return 360;
        case Kind::StartTime: return 1440;
        default: return 0;
    }
}

constexpr int32_t kBalanceStep = 5;
constexpr int32_t kBalanceLimit = 50;

}  // namespace

bool Item::change_setting(Settings& s, int32_t steps) const {
    if (blood::Style* style = blood_style(kind_, s)) {
        *style = blood::cycle(*style, steps);
        return true;
    }
    if (bool* on = boolean(s)) {
        *on = !*on;
        if (kind_ == Kind::KeepWorldAfterDeath && *on) s.wait_after_death = true;
        return true;
    }
    if (uint16_t* value = number(s)) {
        const Slider range = slider().value_or(Slider{});
        const int64_t moved = int64_t(*value) + int64_t(steps) * range.step;
        if (const int64_t length = period(kind_)) {
            const int64_t wrapped = moved % length;
            *value = static_cast<uint16_t>(wrapped < 0 ? wrapped + length : wrapped);
        } else {
            *value = static_cast<uint16_t>(std::clamp<int64_t>(moved, range.minimum, range.maximum));
        }
        return true;
    }
    if (kind_ == Kind::WarmCoolBalance) {
        int16_t& balance = s.graphics.post.temperature;
        balance = static_cast<int16_t>(
            std::clamp<int64_t>(int64_t(balance) + int64_t(steps) * kBalanceStep, -kBalanceLimit, kBalanceLimit));
        return true;
    }
    if (choice(kind_, [&](auto field, auto list) {
            auto& value = field(s);
            value = edit::cycle(value, list, steps);
        }))
        return true;
    if (kind_ == Kind::TextureFiltering) {
        s.graphics.set_filtering(edit::cycle(s.graphics.filtering(), std::span(edit::kFiltering), steps));
        return true;
    }
    return false;
}

bool Item::reset_setting(Settings& s) const {
    switch (kind_) {
        case Kind::PlayerBody: s.player_model.clear(); return true;
        case Kind::MovesetSource: s.moveset_model.clear(); return true;
        case Kind::WeaponEquipment: s.weapon_model.clear(); return true;
        case Kind::PlayerVoice: s.voice_model.clear(); return true;
        default: break;
    }
    if (kind_ == Kind::Rumble) {
        s.vibration.actions.erase(action());
        return true;
    }
    Settings d;
    if (blood::Style* style = blood_style(kind_, s)) {
        *style = *blood_style(kind_, d);
        return true;
    }
    if (bool* on = boolean(s)) {
        *on = *boolean(d);
        return true;
    }
    if (uint16_t* value = number(s)) {
        *value = *number(d);
        return true;
    }
    if (kind_ == Kind::WarmCoolBalance) {
        s.graphics.post.temperature = d.graphics.post.temperature;
        return true;
    }
    if (choice(kind_, [&](auto field, auto) { field(s) = field(d); })) return true;
    if (kind_ == Kind::TextureFiltering) {
        s.graphics.set_filtering(d.graphics.filtering());
        return true;
    }
    return false;
}

bool* Item::boolean(Settings& s) const {
    switch (kind_) {
        case Kind::RetroComparison: return &s.retro;
        case Kind::FpsCounter: return &s.show_fps;
        case Kind::PerformanceCharts: return &s.show_performance;
        case Kind::PauseOnDefocus: return &s.pause_on_defocus;
        case Kind::PauseInSettings: return &s.pause_in_menu;
        case Kind::MusicWhilePaused: return &s.music_while_paused;
        case Kind::CircleConfirms: return &s.circle_confirm;
        case Kind::WaitAfterDeath: return &s.wait_after_death;
        case Kind::KeepWorldAfterDeath: return &s.live_death_scene;
        case Kind::ShopLighting: return &s.graphics.shop_lighting;
        case Kind::Fullscreen: return &s.fullscreen;
        case Kind::VSync: return &s.vsync;
        case Kind::GameplayHud: return &s.show_hud;
        case Kind::CustomMapTimer: return &s.show_trial_timer;
        case Kind::LocalBurningSound: return &s.burning_sound.spatial;
        case Kind::EnglishShuriken: return &s.english_shuriken;
        case Kind::BlackDistanceFog: return &s.graphics.fog;
        case Kind::DistantScenery: return &s.graphics.distant_doors;
        case Kind::Textures: return &s.graphics.textures;
        case Kind::VertexShading: return &s.graphics.shading;
        case Kind::SmoothModelMotion: return &s.graphics.interpolation;
        case Kind::OverrideMoveset: return &s.model_moveset;
        case Kind::UsePlayerMovement: return &s.model_moveset_options.player_movement;
        case Kind::DisableIdleTaunts: return &s.model_moveset_options.no_idle_taunts;
        case Kind::ControllerVibration: return &s.frontend.rumble;
        case Kind::CameraRelativeControls: return &s.navigation.camera_relative;
        case Kind::AimTowardCamera: return &s.navigation.align_aim;
        case Kind::InvertCameraY: return &s.navigation.invert_y;
        case Kind::PlayerBleeding: return &s.bleeding.enabled;
        case Kind::MedicineStopsBleeding: return &s.bleeding.medicine;
        case Kind::DynamicLighting: return &s.graphics.lighting.enabled;
        case Kind::DynamicShadows: return &s.graphics.lighting.shadows;
        case Kind::FireLights: return &s.graphics.lighting.fires;
        case Kind::BlobShadows: return &s.graphics.blob_shadows;
        case Kind::PropLights: return &s.graphics.lighting.lamps;
        case Kind::LightSourceMarkers: return &s.graphics.lighting.markers;
        case Kind::HighDefinitionText: return &s.sharp_text;
        case Kind::ReplacementArtwork: return &s.graphics.asset_pack;
        case Kind::SmoothModelLighting: return &s.graphics.smooth_models;
        case Kind::ImageEffects: return &s.graphics.post.enabled;
        case Kind::FilmicToneCurve: return &s.graphics.post.filmic;
        case Kind::OstravinDismemberment: return &s.dismemberment.enabled;
        case Kind::PlayerDismemberment: return &s.dismemberment.player;
        case Kind::DrelwinExecutionScene: return &s.dismemberment.execution_scene;
        case Kind::DeathPoolBeneathPlayer: return &s.graphics.blood.player_death;
        case Kind::RetainOriginalBlood: return &s.graphics.blood.retain_original;
        case Kind::RetainedBloodFollowsSurfaces: return &s.graphics.blood.conform_retained;
        case Kind::StainWoundedModels: return &s.graphics.blood.model_stains;
        case Kind::BloodOnWeapons: return &s.graphics.blood.weapons;
        case Kind::WeaponBloodMetalOnly: return &s.graphics.blood.weapon_metal_only;
        case Kind::BloodRunsDownSurfaces: return &s.graphics.blood.runoff;
        case Kind::SunMoonCycle: return &s.graphics.sky.enabled;
        case Kind::VisibleStormBolts: return &s.graphics.weather.storm_bolts;
        case Kind::SnowFootprints: return &s.graphics.weather.footprints;
        case Kind::TracksOnExistingSnow: return &s.graphics.weather.baked_snow;
        case Kind::RoofRunoff: return &s.graphics.weather.runoff;
        case Kind::ModernWater: return &s.graphics.water.enabled;
        case Kind::ReflectiveWater: return &s.graphics.water.reflective;
        case Kind::HighDetailHeroes: return &s.graphics.models.heroes;
        case Kind::VariedTreeShapes: return &s.graphics.models.variation;
        case Kind::HairMotion: return &s.graphics.motion.hair;
        case Kind::LooseCloth: return &s.graphics.motion.cloth;
        case Kind::EquipmentFlex: return &s.graphics.motion.equipment;
        case Kind::DetailedRope: return &s.graphics.models.grapple;
        case Kind::ImpactSparks: return &s.graphics.effects.sparks;
        case Kind::ModernGunfire: return &s.graphics.effects.gunfire;
        case Kind::ModernLightning: return &s.graphics.effects.lightning;
        case Kind::WaterSplashes: return &s.graphics.effects.splashes;
        case Kind::FootstepScatter: return &s.graphics.effects.scatter;
        case Kind::FallingFoliage: return &s.graphics.effects.leaves;
        default: return nullptr;
    }
}

uint16_t* Item::number(Settings& s) const {
    switch (kind_) {
        case Kind::MasterVolume: return &s.volume;
        case Kind::BurningVolume: return &s.burning_sound.volume;
        case Kind::BurningHearingRange: return &s.burning_sound.range;
        case Kind::FogDistance: return &s.graphics.fog_distance;
        case Kind::Exposure: return &s.graphics.exposure;
        case Kind::DepthStrength: return &s.graphics.surface_strength;
        case Kind::FollowDistance: return &s.navigation.distance;
        case Kind::RewindHistory: return &s.rewind_seconds;
        case Kind::RewindSpeed: return &s.rewind_speed;
        case Kind::LightRadius: return &s.graphics.lighting.radius;
        case Kind::LightIntensity: return &s.graphics.lighting.intensity;
        case Kind::AmbientBrightness: return &s.graphics.lighting.ambient;
        case Kind::LightSourceSize: return &s.graphics.lighting.source_size;
        case Kind::ShadowFilteringRadius: return &s.graphics.lighting.softness;
        case Kind::FlameMotion: return &s.graphics.lighting.flame_motion;
        case Kind::FlameHeatShimmer: return &s.graphics.lighting.heat_shimmer;
        case Kind::SunMoonStrength: return &s.graphics.lighting.directional.intensity;
        case Kind::LightCompassAngle: return &s.graphics.lighting.directional.azimuth;
        case Kind::LightElevation: return &s.graphics.lighting.directional.elevation;
        case Kind::ShadowCoverageRadius: return &s.graphics.lighting.directional.radius;
        case Kind::CoolAmbientTint: return &s.graphics.lighting.sky_tint;
        case Kind::AtmosphericHaze: return &s.graphics.post.haze;
        case Kind::HighlightBloom: return &s.graphics.post.bloom;
        case Kind::BloomThreshold: return &s.graphics.post.bloom_threshold;
        case Kind::ContactShading: return &s.graphics.post.occlusion;
        case Kind::ContactShadingRadius: return &s.graphics.post.occlusion_radius;
        case Kind::Contrast: return &s.graphics.post.contrast;
        case Kind::Saturation: return &s.graphics.post.saturation;
        case Kind::ShadowBrightness: return &s.graphics.post.gamma;
        case Kind::Vignette: return &s.graphics.post.vignette;
        case Kind::Sharpen: return &s.graphics.post.sharpen;
        case Kind::AlternatePlayerDeaths: return &s.alternate_death_chance;
        case Kind::StealthKillHead: return &s.dismemberment.stealth_head;
        case Kind::DiveAttackHead: return &s.dismemberment.dive_head;
        case Kind::OrdinaryKillForearm: return &s.dismemberment.arms;
        case Kind::RightArmPreference: return &s.dismemberment.right_arm;
        case Kind::PlayerDeathHead: return &s.dismemberment.player_head;
        case Kind::PlayerDeathForearm: return &s.dismemberment.player_arms;
        case Kind::PlayerRightArmPreference: return &s.dismemberment.player_right_arm;
        case Kind::SeveredWoundBleeding: return &s.graphics.blood.severed;
        case Kind::SeveredWoundDuration: return &s.graphics.blood.severed_seconds;
        case Kind::DeathPoolSize: return &s.graphics.blood.death_size;
        case Kind::WeaponBloodCoverage: return &s.graphics.blood.weapon_coverage;
        case Kind::WetWeaponBloodFlow: return &s.graphics.blood.weapon_flow;
        case Kind::MetalWeaponReflections: return &s.graphics.weapon_reflections;
        case Kind::BloodAmount: return &s.graphics.blood.amount;
        case Kind::WoundBleeding: return &s.graphics.blood.seconds;
        case Kind::WoundSpurtStrength: return &s.graphics.blood.spurts;
        case Kind::DeathGushStrength: return &s.graphics.blood.death_gush;
        case Kind::DeathGushDuration: return &s.graphics.blood.gush_seconds;
        case Kind::RetainedStains: return &s.graphics.blood.marks;
        case Kind::StartTime: return &s.graphics.sky.time;
        case Kind::TimeLapse: return &s.graphics.sky.speed;
        case Kind::SunStrength: return &s.graphics.sky.sun;
        case Kind::MoonStrength: return &s.graphics.sky.moon;
        case Kind::DayAmbient: return &s.graphics.sky.day_ambient;
        case Kind::NightAmbient: return &s.graphics.sky.night_ambient;
        case Kind::SunPathCompass: return &s.graphics.sky.heading;
        case Kind::DaylightRelighting: return &s.graphics.sky.relighting;
        case Kind::Precipitation: return &s.graphics.weather.amount;
        case Kind::WindStrength: return &s.graphics.weather.wind;
        case Kind::StormLightningStrength: return &s.graphics.weather.lightning;
        case Kind::StormLightningInterval: return &s.graphics.weather.lightning_interval;
        case Kind::BlizzardWindVolume: return &s.graphics.weather.wind_volume;
        case Kind::RainAmbienceVolume: return &s.graphics.weather.rain_volume;
        case Kind::StormThunderVolume: return &s.graphics.weather.thunder;
        case Kind::WindCompass: return &s.graphics.weather.heading;
        case Kind::ParticleDistance: return &s.graphics.weather.distance;
        case Kind::SurfaceWetness: return &s.graphics.weather.wetness;
        case Kind::WetReflections: return &s.graphics.weather.reflections;
        case Kind::PuddleCoverage: return &s.graphics.weather.puddles;
        case Kind::PoolingSpeed: return &s.graphics.weather.pooling;
        case Kind::RainHaze: return &s.graphics.weather.haze;
        case Kind::RainStreakVisibility: return &s.graphics.weather.streaks;
        case Kind::SnowCover: return &s.graphics.weather.snow;
        case Kind::SnowDriftSoftness: return &s.graphics.weather.snow_drift;
        case Kind::FreshSnowBurial: return &s.graphics.weather.footprint_seconds;
        case Kind::RoofDripAmount: return &s.graphics.weather.runoff_amount;
        case Kind::RippleStrength: return &s.graphics.water.ripples;
        case Kind::WaterReflectionStrength: return &s.graphics.water.reflections;
        case Kind::VisualFlow: return &s.graphics.water.flow;
        case Kind::Foam: return &s.graphics.water.foam;
        case Kind::WaterfallSpray: return &s.graphics.water.spray;
        case Kind::MotionStrength: return &s.graphics.motion.strength;
        case Kind::SpringStiffness: return &s.graphics.motion.response;
        case Kind::Breeze: return &s.graphics.motion.wind;
        case Kind::SparkAmount: return &s.graphics.effects.spark_density;
        case Kind::FallingFoliageAmount: return &s.graphics.effects.leaf_density;
        case Kind::VibrationIntensity: return &s.vibration.overall;
        case Kind::WalkRunThreshold: return &s.walking.threshold;
        case Kind::MouseSensitivity: return &s.navigation.mouse_sensitivity;
        case Kind::StickSensitivity: return &s.navigation.stick_sensitivity;
        case Kind::StickDeadzone: return &s.navigation.deadzone;
        case Kind::BleedingChance: return &s.bleeding.chance;
        case Kind::BleedingDuration: return &s.bleeding.seconds;
        case Kind::BloodLossPerSecond: return &s.bleeding.damage;
        case Kind::BandagesPerMission: return &s.bleeding.bandages;
        case Kind::Rumble: return &s.vibration.actions.try_emplace(action(), uint16_t{100}).first->second;
        default: return nullptr;
    }
}

std::optional<Slider> Item::slider() const {
    switch (kind_) {
        case Kind::MasterVolume: return Slider{0, 100, 5, 1};
        case Kind::BurningVolume: return Slider{0, 100, 5, 1};
        case Kind::BurningHearingRange: return Slider{500, 30000, 500, 1};
        case Kind::FogDistance: return Slider{25, 400, 25, 1};
        case Kind::Exposure: return Slider{25, 300, 25, 1};
        case Kind::DepthStrength: return Slider{0, 100, 5, 1};
        case Kind::FollowDistance: return Slider{20, 100, 2, 1};
        case Kind::RewindHistory: return Slider{0, 30, 5, 1};
        case Kind::RewindSpeed: return Slider{25, 800, 25, 1};
        case Kind::LightRadius: return Slider{2, 50, 1, 1};
        case Kind::LightIntensity: return Slider{0, 400, 10, 1};
        case Kind::AmbientBrightness: return Slider{0, 100, 5, 1};
        case Kind::LightSourceSize: return Slider{0, 400, 10, 1};
        case Kind::ShadowFilteringRadius: return Slider{0, 8, 1, 1};
        case Kind::FlameMotion: return Slider{0, 100, 5, 1};
        case Kind::FlameHeatShimmer: return Slider{0, 100, 5, 1};
        case Kind::SunMoonStrength: return Slider{0, 200, 10, 1};
        case Kind::LightCompassAngle: return Slider{0, 345, 15, 1};
        case Kind::LightElevation: return Slider{10, 85, 5, 1};
        case Kind::ShadowCoverageRadius: return Slider{10, 60, 5, 1};
        case Kind::CoolAmbientTint: return Slider{0, 100, 10, 1};
        case Kind::AtmosphericHaze: return Slider{0, 100, 5, 1};
        case Kind::HighlightBloom: return Slider{0, 100, 5, 1};
        case Kind::BloomThreshold: return Slider{25, 300, 25, 1};
        case Kind::ContactShading: return Slider{0, 100, 5, 1};
        case Kind::ContactShadingRadius: return Slider{2, 20, 1, 100};
        case Kind::Contrast: return Slider{50, 150, 5, 1};
        case Kind::Saturation: return Slider{0, 200, 5, 1};
        case Kind::ShadowBrightness: return Slider{50, 150, 5, 1};
        case Kind::Vignette: return Slider{0, 100, 5, 1};
        case Kind::Sharpen: return Slider{0, 100, 5, 1};
        case Kind::AlternatePlayerDeaths: return Slider{0, 100, 5, 1};
        case Kind::StealthKillHead: return Slider{0, 100, 1, 1};
        case Kind::DiveAttackHead: return Slider{0, 100, 1, 1};
        case Kind::OrdinaryKillForearm: return Slider{0, 100, 1, 1};
        case Kind::RightArmPreference: return Slider{0, 100, 1, 1};
        case Kind::PlayerDeathHead: return Slider{0, 100, 1, 1};
        case Kind::PlayerDeathForearm: return Slider{0, 100, 1, 1};
        case Kind::PlayerRightArmPreference: return Slider{0, 100, 1, 1};
        case Kind::SeveredWoundBleeding: return Slider{0, 200, 10, 1};
        case Kind::SeveredWoundDuration: return Slider{0, 15, 1, 1};
        case Kind::DeathPoolSize: return Slider{10, 200, 10, 1};
        case Kind::WeaponBloodCoverage: return Slider{0, 200, 10, 1};
        case Kind::WetWeaponBloodFlow: return Slider{0, 200, 10, 1};
        case Kind::MetalWeaponReflections: return Slider{0, 200, 10, 1};
        case Kind::BloodAmount: return Slider{0, 200, 10, 1};
        case Kind::WoundBleeding: return Slider{0, 60, 1, 1};
        case Kind::WoundSpurtStrength: return Slider{0, 200, 10, 1};
        case Kind::DeathGushStrength: return Slider{0, 200, 10, 1};
        case Kind::DeathGushDuration: return Slider{0, 15, 1, 1};
        case Kind::RetainedStains: return Slider{32, 65535, 256, 1};
        case Kind::StartTime: return Slider{0, 1425, 15, 1};
        case Kind::TimeLapse: return Slider{0, 120, 1, 1};
        case Kind::SunStrength: return Slider{0, 200, 5, 1};
        case Kind::MoonStrength: return Slider{0, 200, 5, 1};
        case Kind::DayAmbient: return Slider{0, 100, 5, 1};
        case Kind::NightAmbient: return Slider{0, 100, 5, 1};
        case Kind::SunPathCompass: return Slider{0, 345, 15, 1};
        case Kind::DaylightRelighting: return Slider{0, 100, 5, 1};
        case Kind::Precipitation: return Slider{0, 100, 5, 1};
        case Kind::WindStrength: return Slider{0, 100, 5, 1};
        case Kind::StormLightningStrength: return Slider{0, 100, 5, 1};
        case Kind::StormLightningInterval: return Slider{8, 120, 1, 1};
        case Kind::BlizzardWindVolume: return Slider{0, 100, 5, 1};
        case Kind::RainAmbienceVolume: return Slider{0, 100, 5, 1};
        case Kind::StormThunderVolume: return Slider{0, 100, 5, 1};
        case Kind::WindCompass: return Slider{0, 345, 15, 1};
        case Kind::ParticleDistance: return Slider{20, 240, 20, 1};
        case Kind::SurfaceWetness: return Slider{0, 100, 5, 1};
        case Kind::WetReflections: return Slider{0, 300, 10, 1};
        case Kind::PuddleCoverage: return Slider{0, 100, 5, 1};
        case Kind::PoolingSpeed: return Slider{25, 1000, 25, 1};
        case Kind::RainHaze: return Slider{0, 100, 5, 1};
        case Kind::RainStreakVisibility: return Slider{0, 200, 10, 1};
        case Kind::SnowCover: return Slider{0, 100, 5, 1};
        case Kind::SnowDriftSoftness: return Slider{0, 100, 5, 1};
        case Kind::FreshSnowBurial: return Slider{10, 180, 10, 1};
        case Kind::RoofDripAmount: return Slider{0, 100, 5, 1};
        case Kind::RippleStrength: return Slider{0, 100, 5, 1};
        case Kind::WaterReflectionStrength: return Slider{0, 100, 5, 1};
        case Kind::VisualFlow: return Slider{0, 200, 10, 1};
        case Kind::Foam: return Slider{0, 100, 5, 1};
        case Kind::WaterfallSpray: return Slider{0, 100, 5, 1};
        case Kind::MotionStrength: return Slider{0, 200, 5, 1};
        case Kind::SpringStiffness: return Slider{0, 100, 5, 1};
        case Kind::Breeze: return Slider{0, 100, 5, 1};
        case Kind::SparkAmount: return Slider{0, 300, 10, 1};
        case Kind::FallingFoliageAmount: return Slider{0, 200, 10, 1};
        case Kind::VibrationIntensity: return Slider{0, 200, 5, 1};
        case Kind::WalkRunThreshold: return Slider{25, 95, 5, 1};
        case Kind::MouseSensitivity: return Slider{10, 300, 5, 1};
        case Kind::StickSensitivity: return Slider{10, 300, 5, 1};
        case Kind::StickDeadzone: return Slider{5, 40, 1, 1};
        case Kind::BleedingChance: return Slider{0, 100, 5, 1};
        case Kind::BleedingDuration: return Slider{0, 120, 1, 1};
        case Kind::BloodLossPerSecond: return Slider{0, 20, 1, 1};
        case Kind::BandagesPerMission: return Slider{0, 99, 1, 1};
        case Kind::FlightSpeed: return Slider{2, 100, 2, 1};
        case Kind::CameraFieldOfView: return Slider{20, 110, 5, 1};
        case Kind::EnemySightDistance: return Slider{0, 400, 25, 1};
        case Kind::RepeatDetectionDamage: return Slider{0, 100, 10, 1};
        case Kind::MaximumDetectionBonus: return Slider{0, 400, 25, 1};
        case Kind::ReinforcementCount: return Slider{0, 32, 1, 1};
        case Kind::ReinforcementLimit: return Slider{0, 1000, 10, 1};
        case Kind::SheathedSpeed: return Slider{25, 200, 5, 1};
        case Kind::SheathedDetection: return Slider{25, 100, 5, 1};
        case Kind::SheathedDamage: return Slider{100, 400, 25, 1};
        case Kind::AssignmentSeed: return Slider{0, 65535, 1, 1};
        case Kind::CarriedBandages: return Slider{0, 99, 1, 1};
        case Kind::InventorySlot: return Slider{0, 255, 1, 1};
        case Kind::WarmCoolBalance: return Slider{-50, 50, 5, 1};
        case Kind::Rumble: return Slider{0, 200, 5, 1};
        default: return std::nullopt;
    }
}
}  // namespace morvek_pc::settings::menu
