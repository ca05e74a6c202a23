// The feature scripts of the showcase clips: each frame they rewrite the
// live settings from the clip's progress alone, so a clip keeps no state of
// its own; the showcase restores the user's settings afterwards.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "pc/debug/debug.h"
#include "pc/demo/scripts.h"
#include "pc/settings/settings.h"

namespace morvek_pc::demo {

namespace {

using Name = catalog::Feature::Name;
using settings::blood::Style;
using settings::weather::WeatherMode;
using presentation::alternating;
using presentation::part;
using presentation::pulse;
using presentation::stage;

// A script's value as a setting: clamped, then truncated.
uint16_t u16(float x) {
    // std::clamp would hand a NaN straight through, and converting that to an integer is
    // undefined. The truncation turns 99.9 into 99, so callers that want the nearest value round
    // first.
    if (std::isnan(x)) return 0;
    return uint16_t(std::clamp(x, 0.0f, 65535.0f));
}

// The minute counts from midnight, so 720 is noon and 1200 is 20:00. The sky's speed is left as it
// was.
void sky_at(settings::Graphics& g, uint16_t minute) {
    g.sky.enabled = true;
    g.sky.time = minute;
}

// A whole baseline, so that a clip does not depend on the blood settings the user had. Clips call
// it before their own changes; called afterwards it would overwrite them.
void modern_blood(settings::blood::Blood& b) {
    b.weapon_coverage = 100;
    b.weapon_flow = 0;
    b.amount = 100;
    b.death_size = 100;
    b.seconds = 3;
    b.spurts = 0;
    b.death_gush = 0;
    b.gush_seconds = 6;
    b.severed = 100;
    b.severed_seconds = 3;
    b.marks = 8192;
    b.hit = b.drips = b.death = b.ground = b.gush_style = b.severed_style = Style::Modern;
    b.player_death = true;
    b.retain_original = false;
    b.conform_retained = true;
    b.model_stains = true;
    b.weapons = true;
    b.weapon_metal_only = false;
    b.runoff = true;
}

// Snowstorm and Blizzard are not named here: weather starts them as rain like the others, and
// their own cases then replace the mode.
bool snowy(Name f) { return f == Name::SnowWind || f == Name::SnowFootprints || f == Name::BloodSnow || f == Name::Snow; }

// Decides which clips animate hands over to weather. A new rain or snow clip has to be listed
// here, or its case in weather is never reached.
bool weather_clip(Name f) {
    switch (f) {
        case Name::Rain:
        case Name::Rainstorm:
        case Name::Snowstorm:
        case Name::Blizzard:
        case Name::RainReflections:
        case Name::RainHaze:
        case Name::RainPuddles:
        case Name::RoofDrips:
        case Name::RainWind:
        case Name::SnowWind:
        case Name::SnowFootprints:
        case Name::BloodSnow:
        case Name::Snow: return true;
        default: return false;
    }
}

// The staging every rain and snow clip shares, then its own row.
void weather(Name f, float p, settings::Settings& s) {
    settings::Graphics& g = s.graphics;
    settings::weather::Weather& w = g.weather;
    const float y = pulse(p);
    // The shared values are written first and the clip's own after them, so later lines may
    // replace earlier ones, as the time of day here often is.
    sky_at(g, 720);
    w.mode = snowy(f) ? WeatherMode::Snow : WeatherMode::Rain;
    w.rain_volume = 80;
    w.amount = 100;
    w.wind = 30;
    w.heading = 90;
    w.quality = 2;
    w.snow = 75;
    w.wetness = 90;
    w.reflections = 160;
    w.puddles = 75;
    w.pooling = 600;
    w.runoff_amount = 100;
    w.haze = 15;
    w.streaks = 130;
    if (f == Name::RainReflections) {
        g.sky.time = 540;
        w.haze = 0;
        // Reflections stay off for the first fifth, and the remaining progress is stretched back
        // to 0..1 so that the pulse runs in full: at 0.6 it is pulse(0.5).
        w.reflections = p < 0.2f ? 0 : u16(240.0f * pulse((p - 0.2f) / 0.8f));
    }
    if (f == Name::RainHaze) w.haze = u16(100.0f * y);
    g.lighting.enabled = true;
    g.lighting.count = 4;
    g.interpolation = true;
    // Rain, Snow, RainReflections and RainHaze have no case here, as the lines above already
    // complete them.
    switch (f) {
        case Name::Rainstorm:
        case Name::Snowstorm:
            w.mode = f == Name::Rainstorm ? WeatherMode::Rainstorm : WeatherMode::Snowstorm;
            w.thunder_style = settings::weather::ThunderStyle::Natural;
            w.storm_bolts = true;
            w.lightning = 70;
            w.lightning_interval = 8;
            w.wind = 65;
            g.sky.time = 1200;
            break;
        case Name::Blizzard:
            w.mode = WeatherMode::Blizzard;
            // A pulse of 0 gives 25 and a pulse of 1 gives 75, so the wind never drops out
            // entirely.
            w.wind = u16(25.0f + 50.0f * y);
            w.wind_volume = 85;
            g.sky.time = 1020;
            break;
        case Name::RainPuddles:
            w.reflections = 200;
            w.puddles = 100;
            w.pooling = 1000;
            w.haze = 0;
            g.sky.time = 540;
            break;
        case Name::RoofDrips:
            w.haze = 0;
            w.streaks = 0;
            // Off for the first fifth, then on. The negated comparison, used for most switches in
            // these scripts, counts a NaN progress as past the threshold.
            w.runoff = !(p < 0.2f);
            w.reflections = 100;
            break;
        case Name::RainWind:
        case Name::SnowWind: {
            // The wind turns round for the middle stage and back again. The count given to stage
            // has to match the table's length, here and for the other tables below.
            static constexpr uint16_t headings[] = {0, 180, 0};
            w.wind = 100;
            w.heading = headings[stage(p, 3)];
            w.snow = 100;
            w.haze = 0;
            w.reflections = 0;
            break;
        }
        case Name::SnowFootprints:
        case Name::BloodSnow: {
            w.wind = 0;
            w.snow = 100;
            w.footprint_seconds = 10;
            g.blob_shadows = false;
            settings::blood::Blood& b = g.blood;
            // BloodSnow keeps this baseline as it is; SnowFootprints takes most of it back below.
            modern_blood(b);
            if (f == Name::SnowFootprints) {
                b.severed = 0;
                // The gush and severed styles stay Modern here; only these three return to
                // Original, while drips are switched off.
                b.hit = b.death = b.ground = Style::Original;
                b.drips = Style::Off;
                b.player_death = b.model_stains = b.weapons = b.runoff = false;
            }
            g.sky.time = 600;
            break;
        }
        default: break;
    }
}

// Sets a debug tools' switch when there are tools.
template <class F>
void tools(debug::Debug* debug, F&& set) {
    // Without tools the switches are skipped, and the rest of the clip's settings still apply.
    if (debug) set(*debug);
}

}  // namespace

namespace presentation {

// Values follow from the clip and its progress, so frames may be skipped or replayed. Fields that
// a case does not write keep what they held on entry, and what a clip shows can depend on them.
// With no clip nothing is changed.
void animate(const Player& player, settings::Settings& s, debug::Debug* debug) {
    const catalog::Clip* c = player.clip();
    if (!c) return;
    const catalog::Clip& clip = *c;
    settings::Graphics& g = s.graphics;
    settings::Lighting& light = g.lighting;
    settings::post::Post& post = g.post;
    const float p = player.progress();
    const float y = pulse(p);
    const Name f = clip.feature.name;
    // Applied before the cases, so Atmosphere and Performance, which set the fog themselves,
    // override it. An empty value leaves the fog alone.
    if (clip.fog) g.fog = *clip.fog;
    // Weather clips end here; the switch below has no case for them.
    if (weather_clip(f)) {
        weather(f, p, s);
        return;
    }
    switch (f) {
        // These clips change no settings from here; naming them separates them from names that
        // merely fall to the default.
        case Name::Randomizer:
        case Name::Studio:
        case Name::FreeCamera:
        case Name::Step: break;
        // The remake scripts read the progress from the player again, and run with the clip's fog
        // already applied.
        case Name::Remake: remake::animate(clip.feature.remake, player, s, debug); break;
        case Name::Presets: {
            // The order of showing, not of numbering: presets 0 to 6 each appear once, and the
            // third stage shows preset 4.
            static constexpr uint16_t order[] = {0, 3, 4, 1, 2, 5, 6};
            g.set_preset(order[stage(p, 7)]);
            break;
        }
        case Name::Lanterns:
            light.enabled = true;
            // Rounded first because u16 truncates: 109.9 should become 110, not 109.
            light.intensity = u16(std::round(220.0f * y));
            light.directional.intensity = 0;
            break;
        case Name::FireLights:
            light.enabled = true;
            // With the lamps off, the switch below concerns the fires alone.
            light.lamps = false;
            light.fires = alternating(p);
            light.directional.intensity = 0;
            light.intensity = 220;
            break;
        case Name::FlameMotion: {
            // The two tables are read side by side: first neither effect, then shimmer alone, then
            // motion alone, and last both at a low strength.
            static constexpr uint16_t motion[] = {0, 0, 100, 35};
            static constexpr uint16_t shimmer[] = {0, 100, 0, 25};
            light.enabled = light.shadows = post.enabled = true;
            light.flame_motion = motion[stage(p, 4)];
            light.heat_shimmer = shimmer[stage(p, 4)];
            break;
        }
        case Name::Shadows: {
            // Shadows are off in the first stage, so the two zeros differ: the second stage has
            // shadows with softness 0, the third with softness 4.
            static constexpr uint16_t softness[] = {0, 0, 4};
            light.directional.intensity = 0;
            light.shadows = stage(p, 3) > 0;
            light.softness = softness[stage(p, 3)];
            break;
        }
        case Name::Moon: light.directional.intensity = u16(std::round(100.0f * y)); break;
        case Name::DayCycle:
            // The same start, 06:00, is written on each frame whatever the progress, so any
            // movement of the sky has to come from the speed.
            sky_at(g, 360);
            g.sky.speed = 72;
            light.enabled = true;
            light.count = 4;
            break;
        case Name::GrenadeLight:
        case Name::VeskLight:
            light.enabled = true;
            // The first half runs without the fires as the comparison for the second.
            light.fires = !(p < 0.5f);
            light.intensity = 140;
            light.directional.intensity = 0;
            light.count = 4;
            g.interpolation = true;
            break;
        case Name::Experiment:
            s.pause_in_menu = false;
            s.show_hud = s.sharp_text = g.interpolation = true;
            break;
        case Name::Water:
        case Name::Waterfalls:
            // Both clips share the switch, but only Water fixes the time and the strengths;
            // Waterfalls keeps those it was given.
            g.water.enabled = alternating(p);
            g.water.detail = 1;
            if (f == Name::Water) {
                sky_at(g, 570);
                g.water.ripples = 85;
                g.water.reflections = 85;
            }
            break;
        case Name::WaterReflective:
            g.water.enabled = true;
            // The water itself stays on, so that only the kind of reflection changes.
            g.water.reflective = alternating(p);
            g.water.reflections = 100;
            sky_at(g, 570);
            break;
        case Name::Vegetation: g.models.foliage = uint16_t(stage(p, 3)); break;
        case Name::CharacterRefinement:
            g.models.heroes = false;
            // The stage number is the level itself, 0 to 2. The hero models and the model detail
            // are held off meanwhile, so the change comes from this level alone.
            g.models.characters = uint16_t(stage(p, 3));
            g.model_detail = 0;
            g.interpolation = light.enabled = true;
            sky_at(g, 600);
            break;
        case Name::HeroModels:
            g.models.heroes = !(p < 0.3f);
            g.models.characters = 2;
            g.model_detail = 0;
            g.interpolation = light.enabled = true;
            sky_at(g, 600);
            post.vignette = 0;
            break;
        case Name::SecondaryMotion:
            // One switch for all three, so hair, cloth and equipment start and stop together.
            g.motion.hair = g.motion.cloth = g.motion.equipment = alternating(p);
            g.motion.strength = 150;
            g.models.characters = 1;
            g.interpolation = light.enabled = true;
            sky_at(g, 600);
            break;
        case Name::Breeze:
            g.motion.wind = u16(100.0f * y);
            g.models.foliage = 1;
            sky_at(g, 720);
            break;
        case Name::Blood: {
            modern_blood(g.blood);
            // Has to follow the baseline, which sets this to false.
            g.blood.retain_original = true;
            // A quarter of the clip each for Original, OriginalHd and Modern, and then OriginalHd
            // once more.
            const Style style = p < 0.25f ? Style::Original
                                : p < 0.5f ? Style::OriginalHd
                                : p < 0.75f ? Style::Modern
                                            : Style::OriginalHd;
            g.blood.drips = g.blood.death = g.blood.ground = style;
            // In the last quarter hit keeps the Modern set by the baseline, while the other three
            // go back to OriginalHd.
            if (p < 0.75f) g.blood.hit = style;
            g.interpolation = light.enabled = true;
            break;
        }
        case Name::WoundSpurts:
            modern_blood(g.blood);
            // With hit blood, runoff and weapon stains off, the spurts are what changes at the
            // halfway point.
            g.blood.hit = Style::Off;
            g.blood.runoff = g.blood.weapons = false;
            g.blood.seconds = 4;
            g.blood.spurts = p < 0.5f ? 0 : 100;
            g.interpolation = light.enabled = true;
            sky_at(g, 660);
            post.vignette = 0;
            break;
        case Name::Bleeding:
            s.bleeding.chance = 100;
            s.bleeding.seconds = 0;
            s.bleeding.damage = 3;
            s.bleeding.bandages = 3;
            s.bleeding.enabled = s.bleeding.medicine = true;
            modern_blood(g.blood);
            g.interpolation = true;
            sky_at(g, 660);
            break;
        case Name::DeathGush:
            modern_blood(g.blood);
            g.blood.drips = Style::Off;
            g.blood.death_gush = 100;
            light.enabled = g.interpolation = true;
            sky_at(g, 660);
            post.vignette = 0;
            break;
        case Name::Dismemberment: {
            modern_blood(g.blood);
            auto& d = s.dismemberment;
            d.stealth_head = 100;
            d.dive_head = 4;
            d.arms = 50;
            d.right_arm = 50;
            d.player_head = 4;
            d.player_arms = 50;
            d.player_right_arm = 50;
            d.head_rest = morvek_core::game::dismemberment::HeadRest::Varied;
            d.enabled = true;
            d.player = d.execution_scene = false;
            light.enabled = g.interpolation = true;
            sky_at(g, 660);
            break;
        }
        case Name::ShopLighting:
            // The clip has four stretches: shop lighting off until 0.12, a whole day until 0.55,
            // then 11:00 with rain, and snow from 0.78 on.
            g.shop_lighting = !(p < 0.12f);
            g.sky.enabled = true;
            // The time is worked out from the progress below, so the sky must not also advance by
            // itself.
            g.sky.speed = 0;
            if (p < 0.55f) {
                // Spreads 1440 minutes over the 0.43 between 0.12 and 0.55, so a progress of 0.335
                // is about noon. The maximum holds midnight until 0.12 and keeps a negative value
                // out of the unsigned conversion; the remainder wraps a full day to 0.
                g.sky.time = uint16_t(uint32_t(1440.0f * std::max(p - 0.12f, 0.0f) / 0.43f) % 1440);
                g.weather.mode = WeatherMode::Clear;
            } else {
                g.sky.time = 660;
                g.weather.mode = p < 0.78f ? WeatherMode::Rain : WeatherMode::Snow;
            }
            light.enabled = light.shadows = true;
            light.softness = 2;
            g.weather.amount = 100;
            g.weather.wind = 70;
            // Changes at the same 0.78 as the weather above; the two thresholds have to move
            // together.
            g.weather.heading = p < 0.78f ? 90 : 270;
            break;
        case Name::Gunfire:
            s.player_model = "disc:128";
            s.model_moveset = true;
            s.moveset_model.clear();
            s.model_moveset_options.player_movement = s.model_moveset_options.no_idle_taunts = true;
            g.effects.gunfire = !(p < 0.5f);
            light.enabled = g.interpolation = true;
            break;
        case Name::WeaponSparks:
            g.effects.sparks = !(p < 0.5f);
            g.effects.spark_density = 150;
            light.enabled = g.interpolation = true;
            break;
        case Name::GuardControls:
            s.guard_controls = true;
            g.effects.sparks = light.enabled = g.interpolation = true;
            break;
        case Name::AnalogWalking:
            s.walking.enabled = true;
            g.interpolation = true;
            break;
        case Name::Sheathing:
            s.sheathing.enabled = true;
            g.interpolation = true;
            break;
        case Name::UnarmedAttacks:
            s.sheathing.enabled = s.sheathing.unarmed = true;
            g.interpolation = true;
            modern_blood(g.blood);
            sky_at(g, 660);
            break;
        case Name::AttackAssist:
            // The value comes from the clip and not from the progress, so one case serves clips
            // that differ only in it. EnemyBehavior below does the same with its combat profile.
            s.attack_assist = clip.feature.assist;
            g.interpolation = true;
            modern_blood(g.blood);
            sky_at(g, 660);
            break;
        case Name::EnemyBehavior:
            // A fixed seed, so the result does not vary with the one in the user's settings.
            s.behavior_profiles.seed = 1;
            s.behavior_profiles.combat = clip.feature.behavior;
            s.behavior_profiles.idle = morvek_core::ai::profiles::Idle(0);
            s.behavior_profiles.enabled = s.behavior_profiles.quick_turns = true;
            s.behavior_profiles.progression = false;
            g.interpolation = true;
            sky_at(g, 660);
            break;
        case Name::WeaponFinishes:
            modern_blood(g.blood);
            // The steps add up: stains from 0.05, more coverage and flow from 0.25, reflections
            // from 0.5. Nothing is taken back before the end.
            g.blood.weapons = !(p < 0.05f);
            g.blood.weapon_coverage = p < 0.25f ? 100 : 140;
            g.blood.weapon_flow = p < 0.25f ? 0 : 100;
            g.weapon_reflections = p < 0.5f ? 0 : 100;
            light.enabled = g.interpolation = g.effects.sparks = true;
            sky_at(g, 660);
            post.vignette = 0;
            break;
        case Name::TextureSampling: {
            static constexpr uint16_t magnification[] = {3, 0, 1, 2};
            g.bilinear = g.mipmaps = true;
            g.anisotropy = 16;
            // The table starts with mode 3 and then runs through 0, 1 and 2.
            g.magnification = magnification[stage(p, 4)];
            break;
        }
        case Name::Reconstruction: {
            static constexpr uint16_t upscale[] = {1, 2, 4};
            g.upscale = upscale[stage(p, 3)];
            // Held at one mode so that the stages differ only in the upscale factor.
            g.magnification = 3;
            break;
        }
        case Name::Antialiasing: {
            const auto& samples = player.scene.samples;
            // The scene supplies the list, so the number of stages follows its length. An empty
            // list has nothing to index and leaves the setting alone.
            if (!samples.empty()) g.samples = samples[stage(p, samples.size())];
            break;
        }
        case Name::ModelDetail: {
            const size_t k = stage(p, 3);
            // Smoothing comes on with the second stage and stays for the third, where only the
            // detail rises from 1 to 2.
            g.smooth_models = k > 0;
            g.model_detail = uint16_t(k);
            break;
        }
        case Name::Interpolation: g.interpolation = alternating(p); break;
        case Name::PlayerModels: {
            const auto& models = player.scene.models;
            // Shows the first four models at most, so a long list does not shorten each one's
            // time; an empty list keeps the current model.
            if (!models.empty()) s.player_model = models[stage(p, std::min<size_t>(4, models.size()))].first;
            break;
        }
        case Name::ContactShading: {
            // index names the half and local is the progress inside it. The first half varies the
            // strength at a fixed radius, the second the radius from 2 to 20 at a fixed strength.
            const auto [index, local] = part(p, 2);
            post.enabled = true;
            if (index == 0) {
                post.occlusion = u16(100.0f * pulse(local));
                post.occlusion_radius = 8;
            } else {
                post.occlusion = 65;
                post.occlusion_radius = u16(2.0f + 18.0f * pulse(local));
            }
            break;
        }
        case Name::Bloom: {
            const auto [index, local] = part(p, 2);
            post.enabled = true;
            // The same scheme as ContactShading: first the strength at a fixed threshold, then the
            // threshold between 25 and 200 at a fixed strength.
            if (index == 0) {
                post.bloom = u16(65.0f * pulse(local));
                post.bloom_threshold = 100;
            } else {
                post.bloom = 45;
                post.bloom_threshold = u16(25.0f + 175.0f * pulse(local));
            }
            break;
        }
        case Name::Atmosphere: {
            const auto [index, local] = part(p, 3);
            // The first part is without fog, the second with it, and the third adds haze and the
            // tints. The distance is swept in all three, whether or not fog is on.
            g.fog = index != 0;
            g.fog_distance = u16(25.0f + 375.0f * pulse(local));
            post.haze = index == 2 ? u16(80.0f * pulse(local)) : 0;
            // Steps through tints 0 to 3. A local progress of exactly 1 would give 4, which the
            // minimum brings back to 3.
            post.fog_tint = index == 2 ? uint16_t(std::min(std::floor(4.0f * local), 3.0f)) : 0;
            break;
        }
        case Name::ColorGrading: {
            const auto [index, local] = part(p, 3);
            post.enabled = true;
            // Runs from -40 to 40, so it is converted directly; u16 would turn the negative half
            // into 0. In each part the two values not being shown rest at 0 or, for saturation, at
            // 100.
            post.temperature = index == 0 ? int16_t(80.0f * pulse(local) - 40.0f) : 0;
            post.saturation = index == 1 ? u16(200.0f * pulse(local)) : 100;
            post.vignette = index == 2 ? u16(70.0f * pulse(local)) : 0;
            break;
        }
        case Name::Inspection: {
            const size_t k = stage(p, 4);
            tools(debug, [&](debug::Debug& d) {
                d.labels = true;
                // Switches are assigned true or false on each frame, so those of an earlier stage
                // go off by themselves. The last stage keeps patrols and x-ray and adds the
                // inspected actor.
                d.hitboxes = k == 0;
                d.sight = k == 1;
                d.patrols = d.xray = k >= 2;
                d.inspect_actor = k == 3;
            });
            break;
        }
        case Name::Collision: {
            const size_t k = stage(p, 3);
            tools(debug, [&](debug::Debug& d) {
                d.collision = true;
                // First the collision view over the scene, then alone, then over the scene again
                // with events and x-ray.
                d.collision_only = k == 1;
                d.events = d.xray = k == 2;
            });
            break;
        }
        case Name::EnemySimulation:
            // Only the middle third keeps the enemies active, so the default behaviour is seen
            // before and after it.
            s.keep_enemies_active = stage(p, 3) == 1;
            tools(debug, [](debug::Debug& d) { d.labels = d.xray = d.patrols = d.inspect_actor = true; });
            break;
        case Name::Simulation:
            tools(debug, [&](debug::Debug& d) { d.simulation_speed_percent = player.current_speed(); });
            break;
        // The player's speed is in percent and the setting in whole multiples: 400 gives 4, and
        // 250 gives 2 as the fraction is dropped.
        case Name::Cinematics: s.cutscene_speed = uint16_t(player.current_speed() / 100); break;
        case Name::Performance:
            s.show_fps = s.show_performance = true;
            g.fog = false;
            break;
        // A clip that names its artwork holds it throughout; the others switch back and forth.
        case Name::Artwork: g.asset_pack = clip.artwork.value_or(alternating(p)); break;
        case Name::DistanceFiltering: {
            const size_t k = stage(p, 7);
            g.bilinear = k >= 1;
            g.mipmaps = k >= 2;
            // The filters build up: none, bilinear, then mipmaps with anisotropy 1, 2, 4, 8 and 16
            // for stages 2 to 6. The test for k below 2 prevents the unsigned subtraction from
            // wrapping round.
            g.anisotropy = uint16_t(1u << std::min<size_t>(k < 2 ? 0 : k - 2, 4));
            g.magnification = 0;
            break;
        }
        case Name::Surfaces: {
            const auto [index, local] = part(p, 3);
            // First textures without shading, then shading without textures, and finally both
            // while the exposure rises from 100 towards 200.
            g.textures = index != 1;
            g.shading = index != 0;
            g.exposure = index == 2 ? u16(100.0f + 100.0f * pulse(local)) : 100;
            break;
        }
        case Name::LightRange: {
            const auto [index, local] = part(p, 2);
            // The radius moves between 2 and 20 at a fixed ambient level, then the ambient level
            // between 0 and 100 at a fixed radius.
            if (index == 0) {
                light.radius = u16(2.0f + 18.0f * pulse(local));
                light.ambient = 25;
            } else {
                light.radius = 10;
                light.ambient = u16(100.0f * pulse(local));
            }
            break;
        }
        case Name::LightBudget: {
            static constexpr uint16_t count[] = {1, 4, 8, 4};
            // No entry exceeds the light count of the same stage. The last stage has 4 of each and
            // differs from the others by turning the lamps off.
            static constexpr uint16_t shadowed[] = {1, 2, 4, 4};
            const size_t k = stage(p, 4);
            light.markers = light.fires = true;
            light.count = count[k];
            light.shadow_count = shadowed[k];
            light.lamps = k != 3;
            break;
        }
        case Name::MovableLight: {
            light.directional.intensity = 0;
            light.fires = light.lamps = false;
            light.markers = true;
            const auto& focus = player.scene.focus;
            // One full turn over the clip, so the light ends where it began.
            const float a = 2.0f * std::numbers::pi_v<float> * p;
            tools(debug, [&](debug::Debug& d) {
                // A circle of radius 2500 round the scene's focus and 2000 above it, as world y
                // falls going up. It starts on the +z side and has reached +x after a quarter of
                // the clip.
                d.light = debug::Vec3{focus[0] + 2500.0f * std::sin(a), focus[1] - 2000.0f,
                                      focus[2] + 2500.0f * std::cos(a)};
            });
            break;
        }
        case Name::ShadowQuality: {
            static constexpr uint32_t resolutions[] = {256, 512, 1024, 2048};
            const auto [index, local] = part(p, 3);
            // Each quarter of the first part takes the next resolution; the minimum keeps a local
            // progress of 1 on the last entry. The other parts hold 1024 so that only softness or
            // the kind of shadow changes.
            light.resolution = index == 0 ? resolutions[std::min<size_t>(size_t(std::floor(4.0f * local)), 3)] : 1024;
            light.softness = index == 1 ? u16(8.0f * pulse(local)) : 0;
            // Blob shadows stand in for the model shadows for a while.
            const bool blobs = index == 2 && local < 0.5f;
            g.blob_shadows = blobs;
            // Exactly one of the two kinds of shadow is on at a time.
            light.shadows = !blobs;
            break;
        }
        case Name::SkyDirection: {
            const auto [index, local] = part(p, 4);
            light.directional.intensity = 100;
            // Uses the plain local progress and not a pulse, so the light goes once round in one
            // direction. Each of the four parts moves one value while the others rest at fixed
            // ones.
            light.directional.azimuth = index == 0 ? u16(359.0f * local) : 315;
            light.directional.elevation = index == 1 ? u16(10.0f + 75.0f * pulse(local)) : 45;
            light.sky_tint = index == 2 ? u16(100.0f * pulse(local)) : 25;
            light.directional.color = index == 3 ? uint16_t(std::min(std::floor(3.0f * local), 2.0f)) : 1;
            break;
        }
        case Name::SkyQuality: {
            static constexpr uint32_t resolutions[] = {512, 1024, 2048, 4096};
            const auto [index, local] = part(p, 2);
            if (index == 0) {
                // The radius is swept at a fixed resolution, then the resolution stepped at a
                // fixed radius, so the two effects are not mixed.
                light.directional.radius = u16(10.0f + 50.0f * pulse(local));
                light.directional.resolution = 2048;
            } else {
                light.directional.radius = 30;
                light.directional.resolution = resolutions[std::min<size_t>(size_t(std::floor(4.0f * local)), 3)];
            }
            break;
        }
        case Name::ImageFinish: {
            const auto [i, l] = part(p, 5);
            // Of the five parts only the first and the last are switches: the filmic curve is off
            // for the first half of part 0, and all post effects for the first half of part 4.
            post.filmic = !(i == 0 && l < 0.5f);
            post.contrast = i == 1 ? u16(50.0f + 100.0f * pulse(l)) : 100;
            post.gamma = i == 2 ? u16(50.0f + 100.0f * pulse(l)) : 100;
            post.sharpen = i == 3 ? u16(100.0f * pulse(l)) : 0;
            post.enabled = !(i == 4 && l < 0.5f);
            break;
        }
        case Name::SightDistance: {
            const presentation::Part half = part(p, 2);
            tools(debug, [&](debug::Debug& d) {
                d.sight = d.labels = true;
                // The first half varies the distance between 25 and 200 percent. The second holds
                // it at 100 and changes the stance for the last quarter of the clip.
                d.sight_percent = half.index == 0 ? u16(25.0f + 175.0f * pulse(half.local)) : 100;
                d.sight_stance = half.index == 1 && !(half.local < 0.5f) ? 2 : 1;
            });
            break;
        }
        case Name::Teleport:
            tools(debug, [](debug::Debug& d) { d.show_trail = d.inspect_actor = d.labels = true; });
            break;
        case Name::Photo: {
            // Only the last quarter is clean; photo mode and the HUD are set to opposite values
            // from this one flag.
            const bool clean = stage(p, 4) == 3;
            tools(debug, [&](debug::Debug& d) { d.photo_mode = clean; });
            s.show_hud = !clean;
            break;
        }
        case Name::Interface: {
            const size_t k = stage(p, 3);
            s.pause_in_menu = false;
            // The stages show the HUD alone, then the HUD with the frame rate, then the frame rate
            // alone.
            s.show_hud = k != 2;
            s.show_fps = k != 0;
            break;
        }
        default: break;
    }
}

}  // namespace presentation

namespace remake {

void animate(Feature feature, const Player& player, settings::Settings& s, debug::Debug* debug) {
    settings::Graphics& g = s.graphics;
    settings::weather::Weather& w = g.weather;
    const float p = player.progress();
    // True for the second half, which most of these clips use as the after to the first half's
    // before.
    const bool h = !(p < 0.5f);
    // A feature without a case changes nothing. Unlike sky_at, cases that write only the time
    // leave the sky's own switch as it came in.
    switch (feature) {
        case Feature::ModernPresets: {
            static constexpr uint16_t order[] = {11, 12, 8, 9};
            s.retro = false;
            g.set_preset(order[stage(p, 4)]);
            // Set after the preset, so that it holds whatever the preset writes.
            s.sharp_text = true;
            break;
        }
        case Feature::Retro: s.retro = stage(p, 3) == 1; break;
        case Feature::GameplayProfiles:
            s.pause_in_menu = false;
            tools(debug, [](debug::Debug& d) { d.labels = d.patrols = true; });
            break;
        case Feature::SnowDrift:
        case Feature::SnowTracks:
        case Feature::ClearWeather:
        case Feature::SnowScatter:
            g.sky.time = 600;
            // The condition covers both tests, so only ClearWeather in its second half is clear;
            // the other three features, and its own first half, have snow.
            w.mode = feature == Feature::ClearWeather && h ? WeatherMode::Clear : WeatherMode::Snow;
            w.snow = 100;
            w.amount = 100;
            w.wind = feature == Feature::SnowDrift ? 60 : 0;
            w.heading = 45;
            w.quality = 2;
            // Drift is 0 only in the first half of SnowDrift, for comparison; the other snow clips
            // have it from the start.
            w.snow_drift = feature == Feature::SnowDrift && !h ? 0 : 85;
            w.footprint_seconds = 8;
            g.effects.scatter = true;
            break;
        case Feature::SightBounds:
            g.sky.time = 600;
            tools(debug, [](debug::Debug& d) {
                d.sight = d.labels = true;
                // Turned off explicitly, since x-ray left on would draw the overlay through walls.
                d.xray = false;
            });
            break;
        case Feature::DaylightLamps:
            g.sky.enabled = true;
            // Noon in the middle third, with 22:00 before and after it.
            g.sky.time = stage(p, 3) == 1 ? 720 : 1320;
            break;
        case Feature::AreaLamps:
            g.sky.enabled = false;
            g.lighting.directional.intensity = 0;
            g.lighting.source_size = h ? 125 : 0;
            break;
        case Feature::ShadowCoverage:
            g.lighting.radius = 24;
            g.lighting.shadow_count = 6;
            break;
        case Feature::Botanical:
            g.sky.time = 600;
            g.models.foliage = h ? 3 : 0;
            // Variation is held off so that the halves differ only in the foliage level;
            // TreeVariation shows it by itself.
            g.models.variation = false;
            break;
        case Feature::TreeVariation:
            g.sky.time = 600;
            g.models.variation = h;
            break;
        case Feature::BranchWind:
            g.sky.time = 600;
            g.motion.wind = h ? 75 : 0;
            break;
        case Feature::SeasonalFall:
            g.sky.time = 600;
            g.effects.leaf_density = 150;
            g.effects.scatter = g.effects.leaves = true;
            g.motion.wind = 15;
            break;
        case Feature::Grapple:
            g.sky.time = 720;
            g.sky.day_ambient = 80;
            // Model and sparks share one flag, so the first half shows neither.
            g.models.grapple = g.effects.sparks = h;
            g.effects.spark_density = 130;
            g.lighting.intensity = 100;
            break;
        case Feature::WaterContact:
            g.sky.time = 600;
            g.effects.splashes = h;
            break;
        case Feature::PuddleScatter:
            g.sky.time = 540;
            // This clip does not pass through weather, so it sets the rain values it relies on
            // itself.
            w.mode = WeatherMode::Rain;
            w.amount = 75;
            w.haze = 0;
            w.wetness = 100;
            w.reflections = 160;
            w.puddles = 100;
            w.pooling = 1000;
            g.effects.scatter = true;
            break;
    }
}

}  // namespace remake

}  // namespace morvek_pc::demo
