// The edit vocabulary of the persistent rows: the tables of switches (label,
// field, help) and numeric settings (label, field, range, text, help), one
// line a setting, which switch or number of
// the settings a row edits and within which range, one step of a row, and
// its reset to the default. Tool rows and the gameplay rows that must also
// reach the running game are declined, for the caller's own handling.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <type_traits>

#include "pc/settings/edit.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::menu {

namespace {

using Kind = Item::Kind;

// Maps the kind of a menu row to the field of Settings it edits, then steps, clamps, prints or
// resets that field. Numeric and switch rows come from two static tables, which number_row() and
// switch_row() index by kind; boolean(), number() and slider() turn a row into a pointer or a
// range. Rows with a list of values go through choice() and blood styles through blood_style(),
// while a few kinds are handled by hand. change_setting() and reset_setting() try these groups in
// turn and stop at the first that knows the kind. The fields live in the caller's Settings, which
// must outlive a pointer handed back.
constexpr std::array kWeatherModes = {weather::WeatherMode::Original,  weather::WeatherMode::Clear,
                                      weather::WeatherMode::Rain,      weather::WeatherMode::Snow,
                                      weather::WeatherMode::Rainstorm, weather::WeatherMode::Snowstorm,
                                      weather::WeatherMode::Blizzard};
// Like the weather modes above, this list is handed to edit::cycle() as the values a step works
// with, so a new style has to be added here before its row can offer it. The order of the entries
// is the order in which the row presents them.
constexpr std::array kThunderStyles = {weather::ThunderStyle::Simple, weather::ThunderStyle::Rolling,
                                       weather::ThunderStyle::Retro, weather::ThunderStyle::Natural};
// The element type matters as well as the order: choice() derives the type of the settings field
// from the first entry, so the list and Settings::circle_action must use the same enum.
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
    // Pairs a field getter with its list. The getter arrives as a captureless lambda and the list
    // as an array of whatever length, so one helper serves lists of differing types and sizes. T
    // is taken from the list, with const and reference stripped, because indexing a const array
    // yields a const reference.
    const auto with = [&](auto field, const auto& list) {
        using T = std::remove_cvref_t<decltype(list[0])>;
        // Converting the lambda to Field<T> checks the pairing at compile time: the getter must
        // return exactly T&, so a list of one enum put beside a field of another does not build.
        // The span carries no copy of the list; it points at the array, which has static storage
        // in the lists defined above.
        f(Field<T>(field), std::span<const T>(list));
        // The result says that the kind was recognised, not that a value changed. The callback has
        // already run by then, exactly once, so callers can do their work inside it and use the
        // result just to decide whether to go on.
        return true;
    };
    // Each case names its field once, and both stepping and resetting go through it, so the two
    // cannot drift apart. To add a choice row, add a case here with a getter and a list;
    // change_setting() and reset_setting() need no edit.
    switch (kind) {
        case Kind::SubtitleLanguage:
            return with(
                [](Settings & s) -> auto& { return s.subtitle_language; }, edit::kSubtitleLanguages);
        case Kind::CloseUpTextures:
            return with(
                [](Settings & s) -> auto& { return s.graphics.magnification; }, edit::kMagnification);
        // This row picks the kind of surface detail. How strong the effect is belongs to another
        // row, DepthStrength, which is numeric and edits graphics.surface_strength through the
        // number table.
        case Kind::SurfaceDepth:
            return with(
                [](Settings & s) -> auto& { return s.graphics.surface_detail; }, edit::kSurfaceDetail);
        case Kind::AutoCutsceneSpeed:
            return with(
                [](Settings & s) -> auto& { return s.cutscene_speed; }, edit::kCutsceneSpeeds);
        // The light count is stepped through a list instead of a range, so it has no entry in the
        // number table and slider() returns nothing for it. The same goes for the number of
        // shadowed lights below.
        case Kind::LightsPerRegion:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.count; }, edit::kLightCount);
        // Easily confused with SkyShadowResolution further down: this case edits
        // lighting.resolution, that one lighting.directional.resolution, and they use separate
        // lists.
        case Kind::ShadowResolution:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.resolution; }, edit::kLightingResolution);
        case Kind::ShadowedPointLights:
            return with(
                [](Settings & s) -> auto& { return s.graphics.lighting.shadow_count; }, edit::kShadowCount);
        case Kind::TextureReconstruction:
            return with(
                [](Settings & s) -> auto& { return s.graphics.upscale; }, edit::kUpscale);
        // The kind and the field have different names here: contours edit graphics.model_detail,
        // whereas CharacterSurfaces below edits graphics.models.characters. Follow the getter, not
        // the name of the kind, when looking for what a row changes.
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
        // Edits water.detail through a list; the switch that turns the modern water on is a
        // separate row, ModernWater, with its own field water.enabled. Stepping this row leaves
        // that switch as it is.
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
        // TextureFiltering ends up here although it too has a list of values. Its setting is read
        // and written through filtering() and set_filtering(), so there is no single field a
        // getter could return by reference, and both callers treat it separately.
        default: return false;
    }
}

// Finds the style field of a blood row inside `s`, or null when the kind is not one. These rows
// stay out of choice() because blood::cycle() takes just a style and a step count, with no list.
// Since the result depends on the kind alone, calling this with two Settings objects gives
// matching fields, which reset_setting() uses to copy a default across.
blood::Style* blood_style(Kind kind, Settings& s) {
    switch (kind) {
        // BloodSpurts selects the style of blood.hit. The numeric field blood.spurts is a
        // different setting and belongs to the WoundSpurtStrength row, so the similar names do not
        // point at the same value.
        case Kind::BloodSpurts: return &s.graphics.blood.hit;
        case Kind::WoundDrips: return &s.graphics.blood.drips;
        case Kind::DeathPool: return &s.graphics.blood.death;
        case Kind::GroundBloodSpots: return &s.graphics.blood.ground;
        // Three rows share the death gush: this one sets its style, while DeathGushStrength and
        // DeathGushDuration set blood.death_gush and blood.gush_seconds from the number table.
        // They are stepped and reset independently of each other.
        case Kind::DeathGushStyle: return &s.graphics.blood.gush_style;
        case Kind::SeveredBloodStyle: return &s.graphics.blood.severed_style;
        // Null is the normal answer for most rows, and both callers test it before moving on to
        // the next group.
        default: return nullptr;
    }
}

using Shown = NumberText::Shown;

// Builds a getter for one field from its path inside Settings, nested members included:
// MORVEK_NUMBER(graphics.sky.time) returns a reference to s.graphics.sky.time. The explicit
// uint16_t& return type means a field of another width or signedness fails to compile here. That
// is why the signed warm/cool balance cannot be a row of this table. The macro is undefined again
// right after the table.
#define MORVEK_NUMBER(path) [](Settings & s) -> uint16_t& { return s.path; }
// Columns run: kind, label, getter, range, period, text, help. The range is minimum, maximum, step
// and display scale. A period of 0 makes the value stop at its limits; a nonzero one makes it
// wrap, as with 360 for compass angles and 1440 for minutes of the day. For wrapping rows the
// maximum is the last step before the period, 345 with step 15 or 1425 with step 15. The text
// column gives the number format, the suffix and an optional wording for zero. Limits must fit in
// 16 bits, and the minimum must not exceed the maximum.
const NumberRow kNumberRows[] = {
    {Kind::MasterVolume, "Master volume", MORVEK_NUMBER(volume), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Changes output volume; 0 is mute."},
    {Kind::BurningVolume, "Burning-body volume", MORVEK_NUMBER(burning_sound.volume),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Volume of crackles from burning actors, in addition to master/effects volume. 0 mutes them."},
    {Kind::BurningHearingRange, "Burning-body hearing range", MORVEK_NUMBER(burning_sound.range),
     {500, 30000, 500, 1}, 0, {Shown::Plain, "", {}},
     "World units; local burning sounds fade smoothly to silence at this distance (6000 by default)."},
    {Kind::FogDistance, "Fog distance", MORVEK_NUMBER(graphics.fog_distance),
     {25, 400, 25, 1}, 0, {Shown::Plain, "%", {}},
     "Scale the original camera-depth fog curve."},
    {Kind::Exposure, "Exposure", MORVEK_NUMBER(graphics.exposure), {25, 300, 25, 1}, 0, {Shown::Plain, "%", {}},
     "Scene brightness; leaves UI unchanged."},
    {Kind::DepthStrength, "Depth strength", MORVEK_NUMBER(graphics.surface_strength),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Keep subtle: painted brightness is only a height estimate. Asset packs can supply height maps "
     "or disable individual materials."},
    {Kind::FollowDistance, "Follow distance", MORVEK_NUMBER(navigation.distance),
     {20, 100, 2, 1}, 0, {Shown::Plain, "", {}},
     "Orbit distance; walls shorten it. Sensitivity is shared with Movement settings."},
    {Kind::RewindHistory, "Rewind history (seconds)", MORVEK_NUMBER(rewind_seconds),
     {0, 30, 5, 1}, 0, {Shown::Plain, "", {}},
     {}},
    {Kind::RewindSpeed, "Rewind speed (%)", MORVEK_NUMBER(rewind_speed), {25, 800, 25, 1}, 0, {Shown::Plain, "", {}},
     "Backward playback speed: 100 = real time, 200 = twice as fast. No forward simulation runs "
     "during rewind. Audio resumes from the restored point."},
    {Kind::LightRadius, "Light radius", MORVEK_NUMBER(graphics.lighting.radius),
     {2, 50, 1, 1}, 0, {Shown::Plain, "k", {}},
     "World units; larger radius softens falloff."},
    {Kind::LightIntensity, "Light intensity", MORVEK_NUMBER(graphics.lighting.intensity),
     {0, 400, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Strength of added point lighting."},
    {Kind::AmbientBrightness, "Ambient brightness", MORVEK_NUMBER(graphics.lighting.ambient),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Retained baked light in shadowed areas."},
    {Kind::LightSourceSize, "Light source size", MORVEK_NUMBER(graphics.lighting.source_size),
     {0, 400, 10, 1}, 0, {Shown::Plain, "", {}},
     "Finite emitter radius in world units. Softens grating shadows as they travel; 0 restores point "
     "sources."},
    {Kind::ShadowFilteringRadius, "Shadow filtering radius", MORVEK_NUMBER(graphics.lighting.softness),
     {0, 8, 1, 1}, 0, {Shown::Plain, "", {}},
     "0: bilinear; 1-8: nine-tap soft edges."},
    {Kind::FlameMotion, "Flame light / shadow motion", MORVEK_NUMBER(graphics.lighting.flame_motion),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Gentle flame flicker and moving shadow edges. Reuses cached shadow maps; does not move lights "
     "or affect gameplay. 0: steady lights."},
    {Kind::FlameHeatShimmer, "Flame heat shimmer", MORVEK_NUMBER(graphics.lighting.heat_shimmer),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Local heat distortion above flames and lanterns. Requires dynamic lighting and HDR image "
     "finishing. Foreground objects and the interface stay clear. 0: off."},
    {Kind::SunMoonStrength, "Sun / moon strength", MORVEK_NUMBER(graphics.lighting.directional.intensity),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Requires Dynamic lighting; 0 disables sky light."},
    {Kind::LightCompassAngle, "Light compass angle", MORVEK_NUMBER(graphics.lighting.directional.azimuth),
     {0, 345, 15, 1}, 360, {Shown::Plain, " deg", {}},
     "Rotate the sky light around the scene."},
    {Kind::LightElevation, "Light elevation", MORVEK_NUMBER(graphics.lighting.directional.elevation),
     {10, 85, 5, 1}, 0, {Shown::Plain, " deg", {}},
     "Higher angles shorten shadows."},
    {Kind::ShadowCoverageRadius, "Shadow coverage radius", MORVEK_NUMBER(graphics.lighting.directional.radius),
     {10, 60, 5, 1}, 0, {Shown::Plain, "k", {}},
     "Larger area trades away nearby shadow detail."},
    {Kind::CoolAmbientTint, "Cool ambient tint", MORVEK_NUMBER(graphics.lighting.sky_tint),
     {0, 100, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Color retained baked shading toward blue."},
    {Kind::AtmosphericHaze, "Atmospheric haze", MORVEK_NUMBER(graphics.post.haze),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Image effects: extra gradual distance haze."},
    {Kind::HighlightBloom, "Highlight bloom", MORVEK_NUMBER(graphics.post.bloom),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Soft glow around bright surfaces and flames."},
    {Kind::BloomThreshold, "Bloom threshold", MORVEK_NUMBER(graphics.post.bloom_threshold),
     {25, 300, 25, 1}, 0, {Shown::Plain, "%", {}},
     "Higher values restrict glow to brighter areas."},
    {Kind::ContactShading, "Contact shading", MORVEK_NUMBER(graphics.post.occlusion),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Nearby visible surfaces darken corners."},
    {Kind::ContactShadingRadius, "Contact shading radius", MORVEK_NUMBER(graphics.post.occlusion_radius),
     {2, 20, 1, 100}, 0, {Shown::Plain, "", {}},
     "World units; larger values shade wider corners."},
    {Kind::Contrast, "Contrast", MORVEK_NUMBER(graphics.post.contrast), {50, 150, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Contrast around middle gray."},
    {Kind::Saturation, "Saturation", MORVEK_NUMBER(graphics.post.saturation),
     {0, 200, 5, 1}, 0, {Shown::Plain, "%", {}},
     "0 is monochrome; 100 is neutral."},
    {Kind::ShadowBrightness, "Shadow brightness", MORVEK_NUMBER(graphics.post.gamma),
     {50, 150, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Raise to reveal dark details."},
    {Kind::Vignette, "Vignette", MORVEK_NUMBER(graphics.post.vignette), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Darken image edges; 0 disables."},
    {Kind::Sharpen, "Sharpen", MORVEK_NUMBER(graphics.post.sharpen), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Gentle local contrast; avoid high values."},
    {Kind::AlternatePlayerDeaths, "Alternate player deaths", MORVEK_NUMBER(alternate_death_chance),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Chance of a different collapse on your next ordinary death. Both heroes share all four "
     "player/ninja death motions, without gender restrictions. Blood follows the chosen pose. Try 50% "
     "for variety; 0% keeps retail. Visual only: failure timing, retry and RNG are unchanged. Special "
     "deaths and model movesets keep their own animations."},
    {Kind::StealthKillHead, "Rear stealth kill: head", MORVEK_NUMBER(dismemberment.stealth_head),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Chance at the original OV animation frame. Default 4%; other stealth-kill directions never "
     "sever limbs."},
    {Kind::DiveAttackHead, "Dive attack kill: head", MORVEK_NUMBER(dismemberment.dive_head),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Default 4%. A failed head roll can still sever an arm."},
    {Kind::OrdinaryKillForearm, "Ordinary kill: forearm", MORVEK_NUMBER(dismemberment.arms),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Default 50%, after any unsuccessful dive-attack head roll. No arm roll during stealth kills."},
    {Kind::RightArmPreference, "Right arm preference", MORVEK_NUMBER(dismemberment.right_arm),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Conditional on severing an arm: default 50% chooses either side equally; 0 always left, 100 "
     "always right."},
    {Kind::PlayerDeathHead, "Player death: head", MORVEK_NUMBER(dismemberment.player_head),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Chance on combat death, before the arm roll. Defaults to 4%; this is a port extension, not a "
     "retail OV rule."},
    {Kind::PlayerDeathForearm, "Player death: forearm", MORVEK_NUMBER(dismemberment.player_arms),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Chance after a failed head roll. Default 50%; 100 always removes an arm when the head stays "
     "attached."},
    {Kind::PlayerRightArmPreference, "Player right arm preference", MORVEK_NUMBER(dismemberment.player_right_arm),
     {0, 100, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Default 50% chooses either arm equally; 0 always left, 100 always right."},
    {Kind::SeveredWoundBleeding, "Severed wound bleeding", MORVEK_NUMBER(graphics.blood.severed),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "0 disables. Detached heads/arms drip and their wounds on the body spurt, with weakening "
     "pressure. Cosmetic only. Ground marks use Ground blood spots and its retention setting."},
    {Kind::SeveredWoundDuration, "Severed wound duration", MORVEK_NUMBER(graphics.blood.severed_seconds),
     {0, 15, 1, 1}, 0, {Shown::Plain, " s", {}},
     "How long the detached part and body wound bleed after severing. Default 3 seconds; 0 stops "
     "extra bleeding."},
    {Kind::DeathPoolSize, "Death pool size", MORVEK_NUMBER(graphics.blood.death_size),
     {10, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Scale original death stars and modern pools beneath players and enemies, independently of wound "
     "drips and ground spots. Existing cosmetic pools regrow at the new size."},
    {Kind::WeaponBloodCoverage, "Weapon blood coverage", MORVEK_NUMBER(graphics.blood.weapon_coverage),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Make coatings more visible without changing body/ground blood. 100% keeps the previous "
     "coverage. Requires Blood on weapons; 0 hides the coating."},
    {Kind::WetWeaponBloodFlow, "Wet weapon blood flow", MORVEK_NUMBER(graphics.blood.weapon_flow),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Gravity moves wet streaks across the blade and droplets fall from its lowest edge. Higher "
     "values flow and drip faster. Swings still shed blood; drying stops the flow. 0 keeps the "
     "previous static coating and tip drips."},
    {Kind::MetalWeaponReflections, "Metal weapon reflections", MORVEK_NUMBER(graphics.weapon_reflections),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "0 disables. Metal reflects the changing sky and nearby lights as the camera/blade moves, with "
     "shadow-aware highlights. Wood and cloth stay matte. This does not render mirror images of "
     "nearby objects."},
    {Kind::BloodAmount, "Blood amount", MORVEK_NUMBER(graphics.blood.amount),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Size of persistent stains and frequency of wound drips; does not affect damage or the original "
     "effect lifetime."},
    {Kind::WoundBleeding, "Wound bleeding", MORVEK_NUMBER(graphics.blood.seconds),
     {0, 60, 1, 1}, 0, {Shown::Plain, " s", {}},
     "How long each wound drips or spurts (default 3 seconds). Changes also affect active wounds; 0 "
     "stops extra bleeding. Retained stains and death pools remain."},
    {Kind::WoundSpurtStrength, "Wound spurt strength", MORVEK_NUMBER(graphics.blood.spurts),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "0 keeps drips only. Add pulsing jets from animated wounds using the selected Wound drips style. "
     "Strength and frequency weaken over the Wound bleeding duration. Cosmetic only; no health loss."},
    {Kind::DeathGushStrength, "Death gush strength", MORVEK_NUMBER(graphics.blood.death_gush),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Optional Murreth-inspired upward bursts using Death gush style. Starts with the original death "
     "blood and follows the body. Death pools must not be Off; Player death pool also controls the "
     "player. Cinematics and gameplay stay unchanged."},
    {Kind::DeathGushDuration, "Death gush duration", MORVEK_NUMBER(graphics.blood.gush_seconds),
     {0, 15, 1, 1}, 0, {Shown::Plain, " s", {}},
     "How long a death gush lasts, with weakening pressure. Independent of wound bleeding; 0 stops "
     "it. Clear blood also stops active gushes."},
    {Kind::RetainedStains, "Retained stains", MORVEK_NUMBER(graphics.blood.marks),
     {32, 65535, 256, 1}, 0, {Shown::Plain, "", {}},
     "Retain up to 65,535 stains. Oldest marks are removed at this limit; a 256 MiB geometry budget "
     "also bounds memory. Ground stains are cached on the GPU."},
    {Kind::StartTime, "Start time", MORVEK_NUMBER(graphics.sky.time), {0, 1425, 15, 1}, 1440, {Shown::Clock, "", {}},
     "24-hour clock. Editing restarts the visual clock here; 06:00 sunrise, 18:00 sunset."},
    {Kind::TimeLapse, "Time lapse", MORVEK_NUMBER(graphics.sky.speed), {0, 120, 1, 1}, 0, {Shown::Plain, " min/s", {}},
     "Game minutes per second of simulation; 0 holds the selected time. Pausing also pauses the sky."},
    {Kind::SunStrength, "Sun strength", MORVEK_NUMBER(graphics.sky.sun), {0, 200, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Daylight intensity; sunrise and sunset fade smoothly."},
    {Kind::MoonStrength, "Moon strength", MORVEK_NUMBER(graphics.sky.moon), {0, 200, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Moonlight is weaker than sunlight at the same percentage."},
    {Kind::DayAmbient, "Day ambient", MORVEK_NUMBER(graphics.sky.day_ambient),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Diffuse sky light at midday; blends through twilight."},
    {Kind::NightAmbient, "Night ambient", MORVEK_NUMBER(graphics.sky.night_ambient),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Diffuse sky light at midnight; local lamps still fill shadows."},
    {Kind::SunPathCompass, "Sun path compass", MORVEK_NUMBER(graphics.sky.heading),
     {0, 345, 15, 1}, 360, {Shown::Plain, " deg", {}},
     "Rotate the whole sun and moon path around the stage."},
    {Kind::DaylightRelighting, "Daylight relighting", MORVEK_NUMBER(graphics.sky.relighting),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Fade the original baked night shading in daylight; texture artwork and actual moving shadows "
     "remain."},
    {Kind::Precipitation, "Precipitation", MORVEK_NUMBER(graphics.weather.amount),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Rain or snow density; shelter and surfaces stop falling particles."},
    {Kind::WindStrength, "Wind strength", MORVEK_NUMBER(graphics.weather.wind),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Wind tilts rain and snow, wetting/dusting windward surfaces while roofs and walls shelter areas "
     "downwind. Gameplay is unchanged."},
    {Kind::StormLightningStrength, "Storm lightning strength", MORVEK_NUMBER(graphics.weather.lightning),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Cloud flashes and optional visible bolts in Rainstorm/Snowstorm. Shelter blocks their light; 0 "
     "disables both without muting thunder."},
    {Kind::StormLightningInterval, "Storm lightning interval", MORVEK_NUMBER(graphics.weather.lightning_interval),
     {8, 120, 1, 1}, 0, {Shown::Plain, " s", {}},
     "Average time between storm flashes, with small independent random variation. Thunder follows "
     "each flash after a short distance delay."},
    {Kind::BlizzardWindVolume, "Blizzard wind volume", MORVEK_NUMBER(graphics.weather.wind_volume),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Continuous gusting wind in Blizzard mode, following wind strength and muffling under shelter. "
     "No thunder or lightning; choose Snowstorm for those. Follows master/effects volume and pause. 0 "
     "disables."},
    {Kind::RainAmbienceVolume, "Rain ambience volume", MORVEK_NUMBER(graphics.weather.rain_volume),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Continuous stereo rainfall in Rain/Rainstorm, following precipitation intensity and wind-driven "
     "shelter at the camera. Smoothly muffles under cover; follows master/effects volume and pause. 0 "
     "disables."},
    {Kind::StormThunderVolume, "Storm thunder volume", MORVEK_NUMBER(graphics.weather.thunder),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Synthesized thunder in Rainstorm/Snowstorm. Also follows the master/effects volume; 0 mutes it. "
     "Pauses with the game."},
    {Kind::WindCompass, "Wind compass", MORVEK_NUMBER(graphics.weather.heading),
     {0, 345, 15, 1}, 360, {Shown::Plain, " deg", {}},
     "Direction rain and snow travel around the stage. Turning it changes which walls receive "
     "precipitation."},
    {Kind::ParticleDistance, "Particle distance", MORVEK_NUMBER(graphics.weather.distance),
     {20, 240, 20, 1}, 0, {Shown::Plain, "k units", {}},
     "Near and distant precipitation share a bounded particle budget. Ground snow/wetness covers the "
     "whole stage independently."},
    {Kind::SurfaceWetness, "Surface wetness", MORVEK_NUMBER(graphics.weather.wetness),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Maximum surface wetness; builds in rain and dries slowly in clear weather."},
    {Kind::WetReflections, "Wet reflections", MORVEK_NUMBER(graphics.weather.reflections),
     {0, 300, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Strength of sky, sun/moon and nearby light highlights on wet surfaces and puddles. Lamp "
     "highlights need dynamic lighting; these are not mirror images of scenery."},
    {Kind::PuddleCoverage, "Puddle coverage", MORVEK_NUMBER(graphics.weather.puddles),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Shallow reflective patches and rain ripples on exposed, nearly level surfaces. Cosmetic "
     "coverage, without flooding or collision changes."},
    {Kind::PoolingSpeed, "Pooling speed", MORVEK_NUMBER(graphics.weather.pooling),
     {25, 1000, 25, 1}, 0, {Shown::Hundredths, "", {}},
     "How quickly rain wets surfaces and forms puddles. 1x wets in about 20 seconds and pools over a "
     "minute at full rain; 10x is ten times faster. Drying stays gradual."},
    {Kind::RainHaze, "Rain haze", MORVEK_NUMBER(graphics.weather.haze), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Rain obscures distant views, independently of black fog. Sheltered sections of the view stay "
     "clearer. Visual only: enemy detection is unchanged."},
    {Kind::RainStreakVisibility, "Rain streak visibility", MORVEK_NUMBER(graphics.weather.streaks),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Brightness and width of falling rain and splashes, without increasing the particle budget."},
    {Kind::SnowCover, "Snow cover", MORVEK_NUMBER(graphics.weather.snow), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Snow builds on exposed upward surfaces and dusts windward walls. Sheltered and leeward surfaces "
     "stay clear; coverage melts when snow stops."},
    {Kind::SnowDriftSoftness, "Snow drift softness", MORVEK_NUMBER(graphics.weather.snow_drift),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Broaden snow shelter edges to approximate varying wind. High weather detail improves accuracy "
     "without sharpening tree silhouettes."},
    {Kind::FreshSnowBurial, "Fresh-snow burial", MORVEK_NUMBER(graphics.weather.footprint_seconds),
     {10, 180, 10, 1}, 0, {Shown::Plain, " s", {}},
     "Time for full snowfall to cover tracks; lighter snow takes longer. Tracks also fade slowly when "
     "snowfall stops."},
    {Kind::RoofDripAmount, "Roof drip amount", MORVEK_NUMBER(graphics.weather.runoff_amount),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Density of roof rivulets and recurring drips from exposed eaves. Scales with rainfall and "
     "accumulated wetness."},
    {Kind::RippleStrength, "Ripple strength", MORVEK_NUMBER(graphics.water.ripples),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Continuous world-space ripples and falling-water filaments; fades distant detail to avoid "
     "shimmer."},
    {Kind::WaterReflectionStrength, "Reflection strength", MORVEK_NUMBER(graphics.water.reflections),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Sky sheen and sun/moon highlights, plus local lights in Reflective water mode; does not mirror "
     "scene objects."},
    {Kind::VisualFlow, "Visual flow", MORVEK_NUMBER(graphics.water.flow), {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "Speed of extra ripples, foam and spray; original texture animation and gameplay are unchanged."},
    {Kind::Foam, "Foam", MORVEK_NUMBER(graphics.water.foam), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Moving aerated waterfall streaks and spray; flat water has no artificial foam bands."},
    {Kind::WaterfallSpray, "Waterfall spray", MORVEK_NUMBER(graphics.water.spray),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Soft droplets and mist at open downstream edges of waterfall geometry."},
    {Kind::MotionStrength, "Motion strength", MORVEK_NUMBER(graphics.motion.strength),
     {0, 200, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Scales the bounded displacement. Hair, clothing and equipment use separate authored limits."},
    {Kind::SpringStiffness, "Spring stiffness", MORVEK_NUMBER(graphics.motion.response),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Higher values settle more quickly; lower values allow softer follow-through."},
    {Kind::Breeze, "Breeze", MORVEK_NUMBER(graphics.motion.wind), {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Gentle wind in tagged vegetation and enabled hair/cloth/equipment. Tree roots stay fixed and "
     "shadows follow the same deformation."},
    {Kind::SparkAmount, "Spark amount", MORVEK_NUMBER(graphics.effects.spark_density),
     {0, 300, 10, 1}, 0, {Shown::Plain, "%", {}},
     "0-300% visual particles; does not consume gameplay RNG."},
    {Kind::FallingFoliageAmount, "Falling foliage amount", MORVEK_NUMBER(graphics.effects.leaf_density),
     {0, 200, 10, 1}, 0, {Shown::Plain, "%", {}},
     "0-200%; airborne and ground litter have bounded budgets."},
    {Kind::VibrationIntensity, "Global intensity", MORVEK_NUMBER(vibration.overall),
     {0, 200, 5, 1}, 0, {Shown::Plain, "%", {}},
     "0-200%, multiplied by each action's strength. 100% preserves the original strength; 0 mutes all "
     "vibration. Motor output is capped at hardware maximum."},
    {Kind::WalkRunThreshold, "Walk / run threshold", MORVEK_NUMBER(walking.threshold),
     {25, 95, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Stick travel after the circular deadzone. Below this walks, above it runs, with a small margin "
     "to prevent jitter. The Walk modifier always walks. NPC walk speeds: Vendaryo 38, Quira 31 "
     "units/tick; no extra sight or damage bonuses."},
    {Kind::MouseSensitivity, "Mouse sensitivity", MORVEK_NUMBER(navigation.mouse_sensitivity),
     {10, 300, 5, 1}, 0, {Shown::Plain, "%", {}},
     "Camera rotation while holding right mouse. 100% turns roughly 86 degrees per 1000 mouse counts."},
    {Kind::StickSensitivity, "Right-stick sensitivity", MORVEK_NUMBER(navigation.stick_sensitivity),
     {10, 300, 5, 1}, 0, {Shown::Plain, "%", {}},
     "100% turns about 172 degrees per second at full deflection. Small deflections allow precise "
     "adjustment."},
    {Kind::StickDeadzone, "Stick deadzone", MORVEK_NUMBER(navigation.deadzone),
     {5, 40, 1, 1}, 0, {Shown::Plain, "%", {}},
     "Circular deadzone for movement and camera sticks. Increase if the controller drifts."},
    {Kind::BleedingChance, "Chance per damaging hit", MORVEK_NUMBER(bleeding.chance),
     {0, 100, 5, 1}, 0, {Shown::Plain, "%", {}},
     "0–100%. Blocked hits, god mode, fire, explosions and fall damage do not start bleeding. Uses a "
     "separate seeded generator."},
    {Kind::BleedingDuration, "Bleeding duration", MORVEK_NUMBER(bleeding.seconds),
     {0, 120, 1, 1}, 0, {Shown::Plain, " s", "Until treated"},
     "0 means until treated; otherwise 1–120 seconds. Further wounds refresh this duration without "
     "increasing damage per second."},
    {Kind::BloodLossPerSecond, "Blood loss per second", MORVEK_NUMBER(bleeding.damage),
     {0, 20, 1, 1}, 0, {Shown::Plain, " HP", {}},
     "0–20 HP per second; never reduces health below 1. God mode prevents blood loss. Changing "
     "cosmetic blood does not change this."},
    {Kind::BandagesPerMission, "Bandages per mission", MORVEK_NUMBER(bleeding.bandages),
     {0, 99, 1, 1}, 0, {Shown::Plain, "", {}},
     "0–99 carried bandages on mission start, selectable with normal item controls. Does not replace "
     "any disc item or change campaign stock; does not refill the current mission."},
};
#undef MORVEK_NUMBER

// The switch counterpart of the number macro. The bool& return type keeps out packed bits and
// integer flags, because boolean() has to hand out a plain bool pointer to the field.
#define MORVEK_SWITCH(path) [](Settings & s) -> bool& { return s.path; }
// A row here needs no range or format: a step flips the field and a reset copies the default.
// Dependencies mentioned in the help texts are not enforced by the table. Turning on
// ReflectiveWater, for example, does not turn on ModernWater. The one link between two switches
// that is carried out sits in change_setting(), for KeepWorldAfterDeath. The position of a row in
// the table does not affect lookups, which go by kind.
const SwitchRow kSwitchRows[] = {
    {Kind::RetroComparison, "Retro comparison (F8)", MORVEK_SWITCH(retro),
     "Preview Original graphics, textures, fonts and models. Toggle back to your exact visual "
     "settings; gameplay settings stay unchanged."},
    {Kind::FpsCounter, "FPS and tick counter", MORVEK_SWITCH(show_fps), "Display frames/second and game tick."},
    {Kind::PerformanceCharts, "Performance charts", MORVEK_SWITCH(show_performance),
     "Live CPU/GPU stage times; remains visible during play."},
    {Kind::PauseOnDefocus, "Pause on defocus", MORVEK_SWITCH(pause_on_defocus), "Off: game and audio keep running."},
    {Kind::PauseInSettings, "Pause while settings are open", MORVEK_SWITCH(pause_in_menu),
     "Off: watch the game live while adjusting settings."},
    {Kind::MusicWhilePaused, "Music while paused", MORVEK_SWITCH(music_while_paused),
     "Keep in-mission music playing during F3/F4, settings-menu and defocus pauses. Gameplay sounds "
     "stay paused; movies and narration still pause normally."},
    {Kind::CircleConfirms, "Circle confirms in menus", MORVEK_SWITCH(circle_confirm),
     "Japanese: East / Circle confirms, South / Cross goes back. Off: Western (South confirms). "
     "Gameplay bindings and Enter/Esc stay unchanged. Menu buttons use their physical positions, "
     "independently of gameplay remapping."},
    {Kind::WaitAfterDeath, "Wait after death", MORVEK_SWITCH(wait_after_death),
     "Hold the completed death scene until Enter, the menu confirm button or Start. Off: "
     "automatically show mission failure, as in retail."},
    {Kind::KeepWorldAfterDeath, "Keep world running after death", MORVEK_SWITCH(live_death_scene),
     "Guards return to patrol and effects keep running after the campaign death animation. Also "
     "enables Wait after death. Off: freeze the final scene. Waiting longer does not change your "
     "retry seed."},
    {Kind::ShopLighting, "Shop window and lighting", MORVEK_SWITCH(graphics.shop_lighting),
     "Show the configured sky, wind-driven rain/snow and the mission's original snowfall outside the "
     "window. Moving window-grid light and soft shadows relight the painted room. Off keeps the "
     "painting unchanged."},
    {Kind::Fullscreen, "Fullscreen", MORVEK_SWITCH(fullscreen), "Borderless desktop fullscreen."},
    {Kind::VSync, "VSync", MORVEK_SWITCH(vsync), "Display pacing only; logic stays 30 Hz."},
    {Kind::GameplayHud, "Gameplay HUD", MORVEK_SWITCH(show_hud), "Show health, inventory and proximity."},
    {Kind::CustomMapTimer, "Custom map timer", MORVEK_SWITCH(show_trial_timer),
     "Show the clock and time-adjustment notices in Mission editor challenges and custom maps. Hiding "
     "them keeps time limits, scoring and records running normally."},
    {Kind::LocalBurningSound, "Local burning-body sound", MORVEK_SWITCH(burning_sound.spatial),
     "Fade burning-body crackles with distance. Off restores the previous map-wide playback; "
     "lightning item casting remains global."},
    {Kind::EnglishShuriken, "English item name: Shuriken", MORVEK_SWITCH(english_shuriken),
     "Use Shuriken in English shop help to match the throwing-star icon. Off keeps the disc's own "
     "English title. Works with original and replacement artwork."},
    {Kind::BlackDistanceFog, "Black distance fog", MORVEK_SWITCH(graphics.fog),
     "Visual only; AI and activation stay intact."},
    {Kind::DistantScenery, "Distant scenery without fog", MORVEK_SWITCH(graphics.distant_doors),
     "Show doors, training signs and other scenery beyond retail range when fog is disabled or "
     "extended. Collision and activation stay unchanged. Off restores retail drawing."},
    {Kind::Textures, "Textures", MORVEK_SWITCH(graphics.textures), "Original textures or untextured geometry."},
    {Kind::VertexShading, "Vertex shading", MORVEK_SWITCH(graphics.shading), "Toggle original baked vertex colors."},
    {Kind::SmoothModelMotion, "Smooth model motion", MORVEK_SWITCH(graphics.interpolation),
     "Visual poses and gameplay camera between 30 Hz ticks; adds up to one tick of display delay."},
    {Kind::OverrideMoveset, "Override moveset", MORVEK_SWITCH(model_moveset),
     "Use the selected moveset's animations, attacks and weapons, independently of your body. Missing "
     "actions fall back to your protagonist. Turn off to restore player moves."},
    {Kind::UsePlayerMovement, "Use player movement", MORVEK_SWITCH(model_moveset_options.player_movement),
     "With a moveset override enabled, use the mission protagonist's walking, running, dashes, "
     "crouching, jumping and climbing motions and speeds. Keep the selected actor's attacks."},
    {Kind::DisableIdleTaunts, "Disable idle taunts", MORVEK_SWITCH(model_moveset_options.no_idle_taunts),
     "With a moveset override enabled, prevent the player's random idle fidgets and combat taunts "
     "from locking movement. Enemies and scripted actions are unchanged."},
    {Kind::ControllerVibration, "Controller vibration", MORVEK_SWITCH(frontend.rumble),
     "Enable controller motors. Shared with the original menu's vibration option; requires a "
     "controller with force feedback."},
    {Kind::CameraRelativeControls, "Camera-relative controls", MORVEK_SWITCH(navigation.camera_relative),
     "Camera-relative movement with full left-stick direction. Right stick / held right mouse orbits; "
     "click right stick to recenter. Attack + direction selects a slash relative to your current "
     "facing, without turning first. Hold Left Ctrl / R1 and back to guard with a drawn weapon; "
     "modifier + left/right + attack selects side slashes regardless of camera angle. The Shift / "
     "Circle action setting selects c"},
    {Kind::AimTowardCamera, "Start aiming toward camera", MORVEK_SWITCH(navigation.align_aim),
     "With camera-relative controls, turn toward the camera view before entering grapple, item aim or "
     "look, and start at its vertical angle. Existing attacks and ongoing aim retain their controls."},
    {Kind::InvertCameraY, "Invert camera vertical axis", MORVEK_SWITCH(navigation.invert_y),
     "Invert vertical camera movement for both mouse and right stick."},
    {Kind::PlayerBleeding, "Player bleeding", MORVEK_SWITCH(bleeding.enabled),
     "Optional gameplay: enemy melee and piercing projectiles can cause blood loss. Refreshes "
     "duration instead of stacking, leaves at least 1 HP, and pauses during scripted scenes. Cosmetic "
     "blood settings are independent. Disables input-only recordings and TRIAL records."},
    {Kind::MedicineStopsBleeding, "Medicine also stops bleeding", MORVEK_SWITCH(bleeding.medicine),
     "Cures bleeding when the healing potion actually takes effect. Resurrection always cures "
     "bleeding."},
    {Kind::DynamicLighting, "Dynamic lighting", MORVEK_SWITCH(graphics.lighting.enabled),
     "Master switch: light sources plus ambient."},
    {Kind::DynamicShadows, "Dynamic shadows", MORVEK_SWITCH(graphics.lighting.shadows),
     "Cast shadows from models, weapons and scenery as the light moves."},
    {Kind::FireLights, "Fire / explosion lights", MORVEK_SWITCH(graphics.lighting.fires),
     "Fires, burning characters, grenades, embers and fire-item flames illuminate nearby surfaces. "
     "Transient lights share the light and shadow budgets."},
    {Kind::BlobShadows, "Original blob shadows", MORVEK_SWITCH(graphics.blob_shadows),
     "Original ground decals; separate from models."},
    {Kind::PropLights, "Lantern / prop lights", MORVEK_SWITCH(graphics.lighting.lamps),
     "Recognised bright prop panels emit light; packs can override their materials and placement."},
    {Kind::LightSourceMarkers, "Light source markers", MORVEK_SWITCH(graphics.lighting.markers),
     "Label active sources and shadow casters."},
    {Kind::HighDefinitionText, "High-definition text", MORVEK_SWITCH(sharp_text),
     "Sharp HUD, subtitles, menu labels and clearer disc-derived briefing calligraphy."},
    {Kind::ReplacementArtwork, "Replacement artwork", MORVEK_SWITCH(graphics.asset_pack),
     "Use the configured texture pack, including world, HUD and menu artwork."},
    {Kind::SmoothModelLighting, "Smooth model lighting", MORVEK_SWITCH(graphics.smooth_models),
     "For dynamic lights; preserve sharp creases."},
    {Kind::ImageEffects, "Image effects", MORVEK_SWITCH(graphics.post.enabled),
     "Master switch; HUD remains unchanged."},
    {Kind::FilmicToneCurve, "Filmic tone curve", MORVEK_SWITCH(graphics.post.filmic),
     "Roll off bright highlights; deepen dark tones."},
    {Kind::OstravinDismemberment, "Ostravin dismemberment", MORVEK_SWITCH(dismemberment.enabled),
     "Optional USA Rev 1 rules using Dravel models: rear stealth kills / dive attacks can remove "
     "heads, ordinary deaths can remove a forearm. Excludes players, animals and bosses (except "
     "Drelwin's execution). Changes gameplay RNG; off by default."},
    {Kind::PlayerDismemberment, "Player dismemberment", MORVEK_SWITCH(dismemberment.player),
     "Allow the player to lose a head or forearm on a combat death. Separate from enemy OV rules; off "
     "by default. Does not change damage or cause death early."},
    {Kind::DrelwinExecutionScene, "OV Drelwin execution scene", MORVEK_SWITCH(dismemberment.execution_scene),
     "Restore Ostravin' Vendaryo/Drelwin execution camera sequence in Mission 5, including the "
     "severed head. Keeps Dravel's localized dialogue and audio; no additional disc required. Enable "
     "before the scene starts; off by default. Independent of random enemy/player severing chances."},
    {Kind::DeathPoolBeneathPlayer, "Death pool beneath player", MORVEK_SWITCH(graphics.blood.player_death),
     "Apply the selected death pool style to the player too. Retail only has enemy pools."},
    {Kind::RetainOriginalBlood, "Retain original blood", MORVEK_SWITCH(graphics.blood.retain_original),
     "Extend the lifetime of Original / Original HD ground splats, keeping their chosen artwork. Also "
     "retains original death stars. Ground style is independent of hit spurts; the shared blood limit "
     "still applies."},
    {Kind::RetainedBloodFollowsSurfaces, "Retained original blood follows surfaces",
     MORVEK_SWITCH(graphics.blood.conform_retained),
     "Lay retained Original / Original HD splats onto the floor and slopes instead of leaving "
     "camera-facing sprites floating in space. Preserves pixel artwork and size. Off keeps retail "
     "sprite placement. Changing clears existing ground splats."},
    {Kind::StainWoundedModels, "Stain wounded models", MORVEK_SWITCH(graphics.blood.model_stains),
     "Retain soft wound stains on bodies independently of spray, drips and ground spots."},
    {Kind::BloodOnWeapons, "Blood on weapons", MORVEK_SWITCH(graphics.blood.weapons),
     "Successful melee hits and stealth kills stain metal on player and enemy weapons. Small drips "
     "gradually remove wet blood; swinging sheds more. Dry traces remain until Clear blood or mission "
     "change. Cosmetic only."},
    {Kind::WeaponBloodMetalOnly, "Weapon blood on metal only", MORVEK_SWITCH(graphics.blood.weapon_metal_only),
     "Restrict coating to silver-colored faces when available. Off stains the whole striking weapon, "
     "including colored blades and handles. Scabbards never receive weapon-hit blood."},
    {Kind::BloodRunsDownSurfaces, "Blood runs down surfaces", MORVEK_SWITCH(graphics.blood.runoff),
     "Let retained blood trickle down walls and slopes. Original and Original HD need Retain original "
     "blood enabled. Turning off stops new trails without clearing stains."},
    {Kind::SunMoonCycle, "Sun / moon cycle", MORVEK_SWITCH(graphics.sky.enabled),
     "Optional moving sky and lighting; replaces the manual sky light while enabled."},
    {Kind::VisibleStormBolts, "Visible storm bolts", MORVEK_SWITCH(graphics.weather.storm_bolts),
     "Distant branching bolts in the sky, occluded by roofs and terrain. Off keeps cloud flashes "
     "only; no gameplay damage or effects RNG changes."},
    {Kind::SnowFootprints, "Snow footprints", MORVEK_SWITCH(graphics.weather.footprints),
     "Players and active humanoid enemies leave grounded tracks in snow at any camera distance. Fresh "
     "snowfall gradually covers them."},
    {Kind::TracksOnExistingSnow, "Tracks on existing snow", MORVEK_SWITCH(graphics.weather.baked_snow),
     "Allow footprints on the original snowy terrain in Missions 5 and 10, including TRIAL maps using "
     "those materials. Works with Original weather and replacement artwork; bare soil, stone and "
     "indoor floors stay clear. Requires Snow footprints. Enabled by modern presets."},
    {Kind::RoofRunoff, "Roof runoff", MORVEK_SWITCH(graphics.weather.runoff),
     "Raindrops run downhill on sloped roofs and drip from edges."},
    {Kind::ModernWater, "Modern water", MORVEK_SWITCH(graphics.water.enabled),
     "Optional water shading, waterfall curves and spray. Material tags keep terrain, lava and water "
     "separate."},
    {Kind::ReflectiveWater, "Reflective water", MORVEK_SWITCH(graphics.water.reflective),
     "Stronger angle-dependent sky sheen and reflections of local lights. Requires Modern water; does "
     "not mirror scene objects. Optional, off in all presets."},
    {Kind::HighDetailHeroes, "High-detail heroes", MORVEK_SWITCH(graphics.models.heroes),
     "Smooth subdivided hero silhouettes with finger creases, without inflating the body or "
     "shortening limbs. Covers M1 and M2 Vendaryo, Quira and Brennomar outfits; uses installed HD "
     "artwork. Original rigs, attachments and gameplay stay unchanged. Custom models are retained."},
    {Kind::VariedTreeShapes, "Varied tree shapes", MORVEK_SWITCH(graphics.models.variation),
     "Stable per-tree crown shapes, proportions and branch asymmetry. Trunk bases stay anchored; "
     "collision remains original."},
    {Kind::HairMotion, "Hair motion", MORVEK_SWITCH(graphics.motion.hair),
     "Bounded inertia on authored hair regions. The original pose, face, collision and gameplay stay "
     "unchanged."},
    {Kind::LooseCloth, "Loose cloth", MORVEK_SWITCH(graphics.motion.cloth),
     "Cosmetic follow-through on loose garment hems and Quira's bow. Anchored portions remain "
     "attached."},
    {Kind::EquipmentFlex, "Equipment flex", MORVEK_SWITCH(graphics.motion.equipment),
     "Restrained flex of supported carried equipment. Weapon animation and hitboxes remain original."},
    {Kind::DetailedRope, "Detailed rope / hook", MORVEK_SWITCH(graphics.models.grapple),
     "Braided round rope and refined hook geometry. The original grapple path, timing and collisions "
     "are unchanged."},
    {Kind::ImpactSparks, "Modern impact sparks", MORVEK_SWITCH(graphics.effects.sparks),
     "Sharp impact bursts and hot trails for weapon blocks, clashes, metal impacts and grappling. "
     "Moving sparks illuminate nearby surfaces when dynamic lighting is on. Cosmetic only."},
    {Kind::ModernGunfire, "Modern gunfire", MORVEK_SWITCH(graphics.effects.gunfire),
     "Gunshots gain a brief muzzle flash and light, drifting smoke and impact flashes. Shot timing "
     "and damage stay unchanged."},
    {Kind::ModernLightning, "Modern lightning", MORVEK_SWITCH(graphics.effects.lightning),
     "Zeth-Ur's bolts gain bright cores, branching arcs and impact sparks. Dynamic lighting adds a "
     "brief blue flash; damage and timing stay original."},
    {Kind::WaterSplashes, "Water contact splashes", MORVEK_SWITCH(graphics.effects.splashes),
     "Replace the original water sprite with droplets and ripples; nearby dry ground receives fading "
     "splash marks."},
    {Kind::FootstepScatter, "Footstep / landing scatter", MORVEK_SWITCH(graphics.effects.scatter),
     "Walk, run and land through snow, puddles and fallen petals/leaves. Amount follows movement; "
     "game rules remain unchanged."},
    {Kind::FallingFoliage, "Falling petals / leaves", MORVEK_SWITCH(graphics.effects.leaves),
     "Seasonal foliage drifts from tagged tree canopies, settles briefly, then fades. Wind redirects "
     "it."},
};
#undef MORVEK_SWITCH

// Minutes after midnight as "hh:mm".
std::string clock(uint16_t minutes) {
    // Splits the minutes into hours and a remainder, so 1425 gives 23 and 45. Nothing wraps here:
    // 1500 would print as "25:00". The StartTime row has a period of 1440, and both stepping and
    // clamp_numbers() bring its value below that, which keeps the hours within 0 to 23.
    const unsigned hours = minutes / 60u, rest = minutes % 60u;
    std::string text = std::to_string(hours);
    // Pads the hour to two digits, since std::to_string() adds no leading zero: 360 minutes become
    // "06:00", not "6:00".
    if (hours < 10) text.insert(0, "0");
    // The zero that pads the minutes travels with the colon. For 125 minutes the hour text is "02"
    // and the rest is 5, so ":0" is chosen and the result is "02:05"; with a rest of 45 a bare ":"
    // is enough.
    return text + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// Hundredths with two decimals and "x".
std::string hundredths(uint16_t value) {
    // Integer arithmetic keeps the text exact, with no floating-point rounding. A setting of 125
    // leaves 25 here and a whole part of 1, giving "1.25x".
    const unsigned rest = value % 100u;
    // Without the extra zero, 105 would read "1.5x" instead of "1.05x". A rest of 0 takes the same
    // branch, so 100 prints as "1.00x" and 1000 as "10.00x". The whole part is not padded, and 25
    // becomes "0.25x".
    return std::to_string(value / 100u) + (rest < 10 ? ".0" : ".") + std::to_string(rest) + "x";
}

// Step of the warm/cool balance, which has no row in the number table because its field is signed.
// slider() repeats this step and the limit below as literal values for the same row, so a change
// here has to be made there too, or the advertised range and the actual steps disagree.
constexpr int32_t kBalanceStep = 5;
// Used with both signs, so the balance runs from -50 through 0 to 50.
constexpr int32_t kBalanceLimit = 50;

}  // namespace

// Looks a numeric row up by kind, in constant time, and returns null for kinds that have none. The
// pointer refers to the static table and stays valid for the whole run, so callers may keep it.
// Null is an expected result: choice rows, switches and Rumble all lead to it.
const NumberRow* number_row(Kind kind) {
    // Built on the first call and kept from then on; C++ guarantees that a function-local static
    // is initialised once even when several threads arrive together. The empty braces after `out`
    // matter, because they set every slot to null before the rows are entered.
    static const auto index = [] {
        std::array<const NumberRow*, Item::kKinds> out{};
        // The kind serves directly as the array position, so each kind used in the table must have
        // a value below Item::kKinds; this write does not check it. If two rows named the same
        // kind, the later one would replace the earlier in lookups, although clamp_numbers() would
        // still visit both.
        for (const NumberRow& row : kNumberRows) out[static_cast<size_t>(row.kind)] = &row;
        return out;
    }();
    const auto at = static_cast<size_t>(kind);
    // The bound is tested on the unsigned value, so a negative kind turned into a huge index is
    // caught by the same comparison and yields null.
    return at < index.size() ? index[at] : nullptr;
}

// Same scheme as number_row(), over the switch table and with an index of its own. A kind should
// have a row in one of the two tables at most: change_setting() asks for a switch first, so a
// numeric row of the same kind would never be stepped.
const SwitchRow* switch_row(Kind kind) {
    // The index stores pointers to the table rows, not copies. That works because the table is a
    // constant with static storage, whose rows neither move nor disappear.
    static const auto index = [] {
        std::array<const SwitchRow*, Item::kKinds> out{};
        for (const SwitchRow& row : kSwitchRows) out[static_cast<size_t>(row.kind)] = &row;
        return out;
    }();
    const auto at = static_cast<size_t>(kind);
    // Kinds without a switch row hold the null left by the zero-initialised array, so a missing
    // row and an out-of-range kind look the same to the caller.
    return at < index.size() ? index[at] : nullptr;
}

// Formats a value the way the row's text column asks. The value is passed in and not read from
// Settings, so the same function can print a current value, a limit or a default. It does no range
// check and prints what it is given.
std::string number_text(const NumberRow& row, uint16_t value) {
    // The wording for zero takes precedence over every format, so it must be tested before the
    // switch. BleedingDuration uses it: 0 reads "Until treated" while 30 reads "30 s".
    // DeathGushDuration leaves it empty, and its 0 goes on to print as "0 s".
    if (value == 0 && !row.text.zero.empty()) return std::string(row.text.zero);
    switch (row.text.shown) {
        // The two special formats ignore both the suffix and the display scale. A row using them
        // should leave the suffix empty, as StartTime and PoolingSpeed do, because text put there
        // would not appear.
        case Shown::Clock: return clock(value);
        case Shown::Hundredths: return hundredths(value);
        // Puts the sign in front without looking at the value, so 0 comes out as "+0" unless the
        // row has its own wording for zero. The suffix is kept, but the display scale is not
        // applied.
        case Shown::Plus: return "+" + std::to_string(value) + std::string(row.text.suffix);
        case Shown::Plain: break;
    }
    // The scale affects the text alone; the stored setting stays in its small unit.
    // ContactShadingRadius has a scale of 100, so a stored 12 is shown as "1200", while
    // LightRadius keeps a scale of 1 and lets its suffix do the work, showing 12 as "12k". The
    // multiplication is done in 64 bits so that a large value times a scale cannot overflow.
    return std::to_string(int64_t(value) * row.range.scale) + std::string(row.text.suffix);
}

// Brings every setting of the number table into its allowed range, in place. Values already in
// range are left alone, and running it twice gives the same result as once. Switches, lists,
// rumble strengths and the warm/cool balance are not part of this table and are not touched.
void clamp_numbers(Settings& s) {
    // Walks the table itself instead of going through number_row(), so it needs no Item and covers
    // new rows as soon as they are added.
    for (const NumberRow& row : kNumberRows) {
        uint16_t& value = row.field(s);
        // Wrapping rows are folded by their period, not cut at their maximum: a compass angle of
        // 725 becomes 5, and 350 stays 350 although the slider ends at 345. Other rows are cut at
        // the limits, so an Exposure of 500 becomes 300 and one of 10 becomes 25. Values are not
        // rounded to the step; a volume of 47 remains 47. The period must be tested first, because
        // a remainder by 0 is undefined.
        value = row.period != 0 ? uint16_t(value % row.period)
                                : uint16_t(std::clamp<int32_t>(value, row.range.minimum, row.range.maximum));
    }
}

// Moves the row by `steps`, which may be negative, and writes the result straight into `s`. True
// means the row was handled here, even if the value did not move: raising a MasterVolume of 100
// leaves it at 100 and still returns true. False means `s` was left unchanged. The groups are
// tried in a fixed order, and a kind that belonged to two of them would be handled by the first.
bool Item::change_setting(Settings& s, int32_t steps) const {
    if (blood::Style* style = blood_style(kind_, s)) {
        *style = blood::cycle(*style, steps);
        return true;
    }
    // A switch has two states, so the step count is ignored: 1, -1 and 2 all flip it once. A
    // caller wanting a given state has to compare with the current one first.
    if (bool* on = boolean(s)) {
        *on = !*on;
        // Keeping the world alive after a death relies on the game waiting there, so switching it
        // on also switches the wait on. The condition reads the value after the flip. The link
        // goes one way: switching this row off, or resetting it, leaves wait_after_death as it is.
        if (kind_ == Kind::KeepWorldAfterDeath && *on) s.wait_after_death = true;
        return true;
    }
    // Covers the rows of the number table and the per-action Rumble rows, since number() answers
    // for both. For a Rumble row the call also creates the entry if the action has none, so the
    // step below starts from 100.
    if (uint16_t* value = number(s)) {
        // A row that has a number also has a range: slider() reads the same table and has a case
        // for Rumble. The empty Slider merely gives value_or() something to return and is not
        // reached by the rows that get here.
        const Slider range = slider().value_or(Slider{});
        // Calculated in 64 bits, because the step count is a full 32-bit number and the field just
        // 16 bits wide. Doing it in the field's own type would wrap around before the limits were
        // applied. A FogDistance of 100 moved by -2 steps of 25 gives 50 here.
        const int64_t moved = int64_t(*value) + int64_t(steps) * range.step;
        // Null for Rumble, which has a range but no table row, hence the test of the pointer
        // before its period is read. Such a row counts as having no period and is clamped.
        const NumberRow* row = number_row(kind_);
        // The condition both declares the length and tests it: a nonzero period enters the
        // wrapping branch, and 0 falls to the clamping one. In that branch a value past a limit
        // stops there. RetainedStains steps by 256, so 65400 moved up once ends at 65535, and one
        // step down from there gives 65279, not 65400.
        if (const int64_t length = row ? row->period : 0) {
            // In C++ the remainder keeps the sign of the left side, so stepping below zero needs
            // the period added back. For a compass at 0 moved by -1, -15 % 360 is -15 and the
            // result is 345; at 345 moved by +1, 360 % 360 gives 0. Large step counts work as
            // well, since the remainder removes all full turns at once.
            const int64_t wrapped = moved % length;
            *value = static_cast<uint16_t>(wrapped < 0 ? wrapped + length : wrapped);
        } else {
            *value = static_cast<uint16_t>(std::clamp<int64_t>(moved, range.minimum, range.maximum));
        }
        return true;
    }
    // Comes after number() because that path works on uint16_t fields and cannot hold the negative
    // half of this range.
    if (kind_ == Kind::WarmCoolBalance) {
        int16_t& balance = s.graphics.post.temperature;
        // Follows the same rule as a clamped number row, with a signed field: 48 moved up once
        // would be 53 and stops at 50, and -50 moved up once gives -45. The clamp comes before the
        // narrowing cast, so the cast never sees a value outside -50 to 50.
        balance = static_cast<int16_t>(
            std::clamp<int64_t>(int64_t(balance) + int64_t(steps) * kBalanceStep, -kBalanceLimit, kBalanceLimit));
        return true;
    }
    // The callback receives the getter and the list already matched in type, so one generic body
    // serves all choice rows. `value` is a reference into `s`, which makes the assignment reach
    // the setting. The list sets which values a step works with; this function adds no limits of
    // its own.
    if (choice(kind_, [&](auto field, auto list) {
            auto& value = field(s);
            value = edit::cycle(value, list, steps);
        }))
        return true;
    // Reads the current mode, steps it and stores it through the setter, since there is no single
    // field to take a reference to. The list is wrapped in a span because edit::cycle() is given
    // its lists in that form.
    if (kind_ == Kind::TextureFiltering) {
        s.graphics.set_filtering(edit::cycle(s.graphics.filtering(), std::span(edit::kFiltering), steps));
        return true;
    }
    // Reached by rows that have no field in the groups above, including some with a range.
    // FlightSpeed, for example, gets a Slider from slider() but a null from number(), so having a
    // slider does not mean this function can change the row.
    return false;
}

// Sets the row back to its default and returns true if it knows the row, whether or not the value
// was different. Apart from the names and Rumble, the default is read from a freshly constructed
// Settings, so no default is written down a second time here. A row that change_setting() learns
// to handle needs a matching branch in this function, unless it comes from a table, blood_style()
// or choice().
bool Item::reset_setting(Settings& s) const {
    switch (kind_) {
        // For these four rows the default is an empty name, so clearing is enough and the function
        // returns before a default Settings is built. change_setting() has no branch for them and
        // returns false, so they can be reset here but not stepped.
        case Kind::PlayerBody: s.player_model.clear(); return true;
        case Kind::MovesetSource: s.moveset_model.clear(); return true;
        case Kind::WeaponEquipment: s.weapon_model.clear(); return true;
        case Kind::PlayerVoice: s.voice_model.clear(); return true;
        default: break;
    }
    // Must come before the number() branch further down, which also accepts Rumble. That branch
    // would store a value for the action, whereas erasing removes the entry altogether. The next
    // call to number() creates it again with 100. Erasing an action that has no entry does
    // nothing.
    if (kind_ == Kind::Rumble) {
        s.vibration.actions.erase(action());
        return true;
    }
    // Holds the defaults for the rest of the function. The pointers and references taken from it
    // below are used before it goes out of scope, and nothing of it is kept beyond the copied
    // values.
    Settings d;
    // The second call, on the defaults, needs no null test: it gets the same kind, and
    // blood_style() decides by kind alone. The same reasoning covers boolean(d) and number(d) in
    // the next two branches.
    if (blood::Style* style = blood_style(kind_, s)) {
        *style = *blood_style(kind_, d);
        return true;
    }
    // Copies the default instead of flipping the switch, so repeated resets are harmless. Unlike a
    // step, this has no side effect on a second field: resetting KeepWorldAfterDeath changes
    // live_death_scene and nothing else.
    if (bool* on = boolean(s)) {
        *on = *boolean(d);
        return true;
    }
    // Takes the default as it stands, with neither clamping nor wrapping. The defaults given in
    // Settings therefore have to lie within the ranges of the number table.
    if (uint16_t* value = number(s)) {
        *value = *number(d);
        return true;
    }
    if (kind_ == Kind::WarmCoolBalance) {
        s.graphics.post.temperature = d.graphics.post.temperature;
        return true;
    }
    // Uses the same getter on both objects and ignores the list, so a default is restored even if
    // it does not appear among the values the row steps through.
    if (choice(kind_, [&](auto field, auto) { field(s) = field(d); })) return true;
    // Passes the default mode through the setter, as a step does, so whatever settings stand
    // behind the mode are updated together by the same code.
    if (kind_ == Kind::TextureFiltering) {
        s.graphics.set_filtering(d.graphics.filtering());
        return true;
    }
    return false;
}

// Gives the field behind a switch row, or null for any other kind, which lets callers use the
// result as a test too. The pointer leads into `s`, so writing through it changes the setting at
// once, without the extra effect change_setting() has on KeepWorldAfterDeath.
bool* Item::boolean(Settings& s) const {
    const SwitchRow* row = switch_row(kind_);
    return row ? &row->field(s) : nullptr;
}

// Gives the field behind a numeric row, or null if the row has none. Writing through the pointer
// bypasses the range, so a caller that does so has to apply the limits itself, as change_setting()
// does.
uint16_t* Item::number(Settings& s) const {
    // Rumble strengths are stored per action and not in fixed fields, so they cannot be table
    // rows. try_emplace() adds the action with 100 if it is absent and leaves an existing strength
    // alone; either way the pointer leads to the stored value. Even a caller that just wants to
    // read may therefore add an entry to `s`. The pointer becomes invalid once reset_setting()
    // erases that action.
    if (kind_ == Kind::Rumble) return &s.vibration.actions.try_emplace(action(), uint16_t{100}).first->second;
    const NumberRow* row = number_row(kind_);
    return row ? &row->field(s) : nullptr;
}

// Gives the range of a row, or nothing if it has none. Table rows answer from the table, so their
// limits are written down once and agree with clamp_numbers(). No Settings object is needed, since
// ranges depend on the kind alone.
std::optional<Slider> Item::slider() const {
    if (const NumberRow* row = number_row(kind_)) return row->range;
    // The rows the application or the debug tools change.
    switch (kind_) {
        // From here to InventorySlot, the rows have limits but no field that number() could
        // return, so change_setting() declines them. Whoever changes these values has to apply the
        // step and the limits given here. The numbers follow the order of the table ranges:
        // minimum, maximum, step, scale.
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
        // Spans everything a 16-bit number can hold, one at a time, so no seed in that range is
        // out of reach.
        case Kind::AssignmentSeed: return Slider{0, 65535, 1, 1};
        // Has the same limits as the BandagesPerMission row of the number table but is a separate
        // row. If the largest number of bandages changes, both places need it.
        case Kind::CarriedBandages: return Slider{0, 99, 1, 1};
        case Kind::InventorySlot: return Slider{0, 255, 1, 1};
        // change_setting() does not read this range. It works with kBalanceStep and kBalanceLimit,
        // so these literals have to be kept equal to those constants.
        case Kind::WarmCoolBalance: return Slider{-50, 50, 5, 1};
        // This range is the one change_setting() uses for a Rumble step, since the row has no
        // table entry. An action without a stored strength starts at 100, so one step up gives
        // 105, and twenty steps up reach the limit of 200.
        case Kind::Rumble: return Slider{0, 200, 5, 1};
        // Switches, choice rows, blood styles and texture filtering end here. Callers have to be
        // ready for the empty result before using a limit.
        default: return std::nullopt;
    }
}
}  // namespace morvek_pc::settings::menu
