// The live readout under a showcase clip's caption. Most lines mirror what
// the clip's script wrote into the settings this frame, so the text agrees
// with the picture.
#include <array>
#include <bit>
#include <cmath>
#include <string_view>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/demo/scripts.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"

namespace morvek_pc::demo {

namespace {

using morvek_assets::format;
using Name = catalog::Feature::Name;
using presentation::Readout;

std::string_view on(bool value) { return value ? "On" : "Off"; }

// An entry of a name list, or the value's number outside it.
template <size_t N>
std::string named(const std::array<std::string_view, N>& names, uint64_t value) {
    // The value is unsigned, so this one comparison guards the whole range: in a list of four
    // names, 3 gives the last name and 4 gives the text "4".
    if (value < N) return std::string(names[value]);
    return format("{}", value);
}

// The enum's numeric value is the index into the list, so the names have to stay in the order of
// the enumerators. A new style without a name shows as a bare number.
std::string blood_style(settings::blood::Style style) {
    static constexpr std::array<std::string_view, 4> names{"Off", "Original", "Original HD", "Modern"};
    return named(names, uint64_t(style));
}

// Indexed by enumerator value in the same way as blood_style; inserting a mode in the middle of
// the enum shifts every later name.
std::string weather_mode(settings::weather::WeatherMode mode) {
    static constexpr std::array<std::string_view, 7> names{"Original",  "Clear",     "Rain",    "Snow",
                                                           "Rainstorm", "Snowstorm", "Blizzard"};
    return named(names, uint64_t(mode));
}

// Fills the second field with 1 and the third with the filled share, where line() leaves both at
// zero. A value of 13 with a maximum of 65 gives 0.2. Nothing is clamped here, so a value above
// the maximum gives a share above 1.
Readout meter(std::string_view label, uint64_t value, float maximum) {
    return {format("{}: {}", label, value), 1, float(value) / maximum};
}

Readout line(std::string text) { return {std::move(text), 0, 0.0f}; }

// "hh:mm" of a minute of the day.
std::string clock(uint32_t minute) { return format("{:02}:{:02}", minute / 60, minute % 60); }

// Zero counts as positive and reads "+0"; a negative number brings its own minus sign from the
// formatter.
std::string signed_number(int64_t value) { return value < 0 ? format("{}", value) : format("+{}", value); }

// The defaults are a function-local static because a reference is returned: a plain local would be
// gone by the time the caller reads it. Callers can therefore read tool values without testing for
// null themselves.
const debug::Debug& tools_or_defaults(const debug::Debug* debug) {
    static const debug::Debug defaults;
    return debug ? *debug : defaults;
}

std::string preset_name(const settings::Graphics& graphics) {
    const uint16_t n = graphics.preset();
    // Preset numbers above kCustom are capped to it, so they share its name and the index never
    // passes that entry.
    return std::string(settings::presets::builtin_names[std::min<uint16_t>(n, settings::presets::kCustom)]);
}

}  // namespace

namespace presentation {

// Picks the caption by the clip's feature and returns it as a meter or a plain line. The text
// comes from one of four sources: the live settings, the clip's progress, its count of game
// updates, or the clip and player themselves. Settings lines are only right if the clip's script
// has already written this frame's values when this runs. No current clip, or a feature without a
// caption, gives an empty readout.
Readout readout(const Player& player, const settings::Settings& settings, const debug::Debug* debug) {
    const catalog::Clip* c = player.clip();
    if (!c) return {};
    const catalog::Clip& clip = *c;
    const settings::Graphics& g = settings.graphics;
    const float p = player.progress();
    // Clips that present two settings show one meter per half; a progress of exactly 0.5 already
    // belongs to the second.
    const bool first_half = p < 0.5f;
    // Counted in game updates, not clip ticks, because the pad scripts in Player::buttons are
    // keyed by update number as well. Captions timed with it stay aligned with the button presses
    // even when playback runs slower or faster.
    const uint64_t u = player.updates;
    switch (clip.feature.name) {
        // Meters.
        case Name::Bloom:
            // Each maximum is the value at which the meter is full, not necessarily 100: bloom
            // strength fills at 65 and its threshold at 200.
            return first_half ? meter("Bloom strength (%)", g.post.bloom, 65)
                              : meter("Bloom threshold (%)", g.post.bloom_threshold, 200);
        case Name::ContactShading:
            return first_half ? meter("Contact shading (%)", g.post.occlusion, 100)
                              : meter("Contact radius", g.post.occlusion_radius, 20);
        case Name::LightRange:
            return first_half ? meter("Light radius (1000 units)", g.lighting.radius, 20)
                              : meter("Baked ambient (%)", g.lighting.ambient, 100);
        case Name::Lanterns: return meter("Point-light strength (%)", g.lighting.intensity, 220);
        case Name::Moon: return meter("Moon strength (%)", g.lighting.directional.intensity, 100);
        case Name::Breeze: return meter("Breeze (%)", g.motion.wind, 100);
        case Name::RainReflections: return meter("Wet reflections (%)", g.weather.reflections, 240);
        case Name::RainHaze: return meter("Rain haze (%)", g.weather.haze, 100);
        case Name::Blizzard: return meter("Blizzard wind", g.weather.wind, 100);
        // Read from the player rather than from the settings. The five speeds 25, 50, 100, 200 and
        // 400 fill 1/16, 1/8, 1/4, 1/2 and all of the meter.
        case Name::Simulation: return meter("Simulation speed (%)", player.current_speed(), 400);

        // Fixed captions.
        case Name::Rainstorm:
        case Name::Snowstorm:
            // The texts in this group read no setting, so a change to what such a clip shows has
            // to be carried over here by hand.
            return line("Branching sky bolts · sheltered flashes · delayed natural thunder · denser precipitation");
        case Name::MovableLight: return line("World-space light orbit · actual model and weapon casters");
        case Name::RainPuddles: return line("Pooling 10× · shallow puddles and moving rain ripples");
        case Name::Snow: return line("Snow · wind · gradual exposed-surface coverage");
        case Name::Rain: return line("Roof rivulets · recurring eave drips · shelter-aware rain");
        case Name::BloodSnow: return line("Blood stains the snow; the covered ground stays intact");
        case Name::Dismemberment:
            return line(
                "OV dismemberment · forced 100% head chance for demonstration · default 4% · disabled by default");
        case Name::FreeCamera: return line("Free camera orbit · game state is independent");
        case Name::Performance: return line("Live CPU / GPU timings · F1 to freeze or clear");

        // Settings lines.
        case Name::GrenadeLight:
        case Name::VeskLight:
            // The same switch drives the fire-lights caption below; only the wording differs.
            return line(format("Fire / explosion lights {} · original item behavior", on(g.lighting.fires)));
        case Name::FireLights: return line(format("Authored fire lights: {}", on(g.lighting.fires)));
        case Name::RainWind:
        case Name::SnowWind:
            return line(format("Wind toward {}° · exposed faces receive weather; cover shields the rest",
                               g.weather.heading));
        case Name::Water:
        case Name::Waterfalls:
            // Tests whether the upgrade is on at all, while the reflective-water clip below
            // compares two looks by a separate flag.
            return line(g.water.enabled ? "Water upgrade · ripples, sky reflections, curved falls and spray"
                                        : "Original water geometry and shading");
        case Name::WaterReflective:
            return line(g.water.reflective ? "Reflective water · grazing-angle sky sheen and local-light highlights"
                                           : "Standard modern water · original material with subtle sky sheen");
        case Name::Interface:
            // These two flags belong to the settings as a whole, not to their graphics part.
            return line(format("Game HUD {} · clear FPS label {} · F1 preferences are temporary here",
                               on(settings.show_hud), on(settings.show_fps)));
        case Name::LightBudget:
            return line(format("{} lights per region · {} shadowed · lamps {} · fire lights On", g.lighting.count,
                               g.lighting.shadow_count, on(g.lighting.lamps)));
        case Name::Reconstruction: return line(format("{}x texture reconstruction", g.upscale));
        case Name::Antialiasing: return line(format("{}x MSAA · supported by this GPU", g.samples));
        case Name::Interpolation:
            // The 30 Hz is fixed text and matches Player::step, where 60 ticks a second at 100
            // percent give 30 updates.
            return line(format("Visual interpolation {} · game logic 30 Hz", on(g.interpolation)));
        case Name::EnemySimulation:
            return line(format("Keep all enemies active: {}", on(settings.keep_enemies_active)));
        case Name::DeathGush:
            // Only the style is live; the percentage and the duration are fixed words and have to
            // follow the script's values.
            return line(format("{} death gush · 100% · 6 seconds · Original / Original HD / Modern selectable in F1",
                               blood_style(g.blood.gush_style)));
        case Name::Blood:
            // Spray, drips and ground spots each have their own style, so the line can name three
            // different ones.
            return line(format("{} hit spray · {} wound drips · {} ground spots · retained blood",
                               blood_style(g.blood.hit), blood_style(g.blood.drips), blood_style(g.blood.ground)));
        case Name::WoundSpurts:
            // The setting is a number, not a flag: any value but zero gets the text about jets.
            return line(g.blood.spurts != 0 ? "Pulsing jets follow wounds · weaken over 4 seconds · cosmetic only"
                                            : "Drips only · hit spray hidden · 4 seconds per wound");
        case Name::WeaponFinishes:
            // The order of these tests matters, as each one presumes the earlier ones passed. With
            // blood on weapons enabled, flow 50 and reflections 0, the text is the fuller wet
            // coating; testing reflections first would describe a coating even on clean weapons.
            if (!g.blood.weapons) return line("Clean weapon surfaces");
            if (g.blood.weapon_flow == 0) return line("Previous static coating · tip drips");
            if (g.weapon_reflections == 0)
                return line("Fuller wet coating · gravity-driven streaks · drips from the lowest edge");
            return line("Metal reflects sky and lights · player and enemy weapons");
        case Name::WeaponSparks:
            return line(g.effects.sparks ? "Modern sparks · hot trails, sharp flashes and moving spark light"
                                         : "Original weapon-block and clash particles");
        case Name::Gunfire:
            return line(g.effects.gunfire ? "Modern gunfire · muzzle flash and light · smoke and impact sparks"
                                          : "Original gun effects · the same attack timing and damage");
        case Name::ImageFinish:
            return line(format("Post {} · filmic {} · contrast {} · gamma {} · sharpen {}", on(g.post.enabled),
                               on(g.post.filmic), g.post.contrast, g.post.gamma, g.post.sharpen));
        case Name::ColorGrading:
            // The warmth can go either way from neutral, so it carries a sign: 15 reads "+15".
            // Saturation and vignette are printed as they are.
            return line(format("Warmth {} · saturation {}% · vignette {}%", signed_number(g.post.temperature),
                               g.post.saturation, g.post.vignette));
        case Name::Atmosphere: {
            static constexpr std::array<std::string_view, 4> tints{"Black", "Night", "Warm", "Mist"};
            // The tint is an index into the four names and falls back to its number; the other
            // values are printed unscaled.
            return line(format("Fog {} · distance {}% · haze {}% · tint {}", on(g.fog), g.fog_distance, g.post.haze,
                               named(tints, g.post.fog_tint)));
        }
        case Name::TextureSampling: {
            static constexpr std::array<std::string_view, 4> names{"Smooth", "Crisp", "Cubic", "Pixel"};
            return line(named(names, g.magnification));
        }
        case Name::DistanceFiltering: {
            static constexpr std::array<std::string_view, 7> names{
                "Nearest",        "Bilinear",       "Trilinear mipmaps", "2x anisotropic",
                "4x anisotropic", "8x anisotropic", "16x anisotropic"};
            // Without mipmaps the anisotropy setting is left out of the text, and only the first
            // two names can appear.
            if (!g.mipmaps) return line(std::string(names[g.bilinear ? 1 : 0]));
            // Only the powers of two from 1 to 16 have a name.
            const uint16_t a = g.anisotropy;
            // Zero needs its own test because 0 & (0 - 1) is 0 and would pass as a power of two;
            // countr_zero would then return 16 and index far past the list. A value such as 6
            // fails the last test, as 6 & 5 is 4, and is shown as a number.
            if (a == 0 || a > 16 || (a & (a - 1)) != 0) return line(format("{}", a));
            // The trailing zeros give the exponent, and the names for mipmapped filtering start at
            // index 2: 1 gives index 2, trilinear; 8 gives index 5, "8x anisotropic"; 16 gives
            // index 6, the last.
            return line(std::string(names[2 + size_t(std::countr_zero(a))]));
        }
        case Name::Vegetation: {
            static constexpr std::array<std::string_view, 3> names{"Original foliage",
                                                                   "Fuller leaf clusters and refined trunks",
                                                                   "Denser leaf clusters and refined trunks"};
            return line(named(names, g.models.foliage));
        }
        case Name::CharacterRefinement: {
            static constexpr std::array<std::string_view, 3> names{
                "Original character geometry", "Refined surfaces · original joints and UV seams",
                "Fine surfaces · original animation and attachments"};
            return line(named(names, g.models.characters));
        }
        case Name::HeroModels:
            return line(g.models.heroes ? "High-detail hero · rounded surfaces and finger creases · original rig"
                                        : "Existing Fine character surfaces");
        case Name::SecondaryMotion:
            return line(format("Hair, loose cloth and equipment motion {} · original weapons and gameplay",
                               on(g.motion.hair)));
        case Name::RoofDrips:
            return line(format("Eave drips {} · falling rain streaks hidden for clarity", on(g.weather.runoff)));
        case Name::ModelDetail: {
            static constexpr std::array<std::string_view, 3> names{"Original", "Subtle", "Rounded"};
            // Contour detail and smooth normals are separate settings, so a detail of "Original"
            // can appear together with smooth normals On.
            return line(format("{} contours · smooth normals {}", named(names, g.model_detail), on(g.smooth_models)));
        }
        case Name::ShadowQuality:
            return line(format("{}px per cube face · softness {} · blobs {} · model shadows {}", g.lighting.resolution,
                               g.lighting.softness, on(g.blob_shadows), on(g.lighting.shadows)));
        case Name::SkyDirection: {
            static constexpr std::array<std::string_view, 3> colours{"White", "Cool", "Warm"};
            return line(format("Moon {}° / {}° · sky tint {}% · {}", g.lighting.directional.azimuth,
                               g.lighting.directional.elevation, g.lighting.sky_tint,
                               named(colours, g.lighting.directional.color)));
        }
        case Name::SkyQuality:
            // The radius is printed unscaled in front of the "k", so a setting of 12 reads as 12k
            // units.
            return line(format("Moon coverage {}k units · {}px shadow map", g.lighting.directional.radius,
                               g.lighting.directional.resolution));
        case Name::Surfaces:
            return line(format("Textures {} · baked shading {} · exposure {}%", on(g.textures), on(g.shading),
                               g.exposure));
        case Name::ShopLighting:
            // With the shop lighting off, the time and weather have no part in the text, so the
            // line ends here.
            if (!g.shop_lighting) return line("Original painted room");
            // The sky time is a minute of the day: 1110 reads "18:30".
            return line(format("Sky and window shadows · {} · {} outside", clock(g.sky.time),
                               weather_mode(g.weather.mode)));
        case Name::PlayerModels:
            // The scene's model list supplies the label for the chosen identifier, and the first
            // match wins. An identifier that is not in the list falls through to "Original" below.
            for (const auto& [id, label] : player.scene.models)
                if (id == settings.player_model) return line(label);
            return line("Original");
        // The name is worked out from the current graphics values, so it follows the presets as
        // the script applies them.
        case Name::Presets: return line(preset_name(g));

        // Lines by stage.
        case Name::Teleport: {
            static constexpr std::array<std::string_view, 3> texts{"Player position · collision floor target",
                                                                   "Teleport to nearby floor",
                                                                   "Return to original position"};
            // The captions in this group follow the progress alone, not what is actually switched
            // on, so their thirds or quarters must agree with the clip's script. The count passed
            // to stage() must also equal the list's length, since count - 1 is the highest index
            // it returns. At progress 0.5 the index is floor(1.5) = 1.
            return line(std::string(texts[stage(p, 3)]));
        }
        case Name::Collision: {
            static constexpr std::array<std::string_view, 3> texts{"Collision surface overlay",
                                                                   "Collision geometry only", "Event regions and x-ray"};
            return line(std::string(texts[stage(p, 3)]));
        }
        case Name::Shadows: {
            static constexpr std::array<std::string_view, 3> texts{"Shadows off", "Hard model shadows",
                                                                   "Soft model shadows"};
            // Thirds again: the shadow settings are not read here, so this order of texts has to
            // match the order in which the script changes them.
            return line(std::string(texts[stage(p, 3)]));
        }
        case Name::Inspection: {
            static constexpr std::array<std::string_view, 4> texts{"Body and attack hitboxes", "Enemy sight volumes",
                                                                   "Patrol paths through walls", "Live actor state"};
            // In quarters, a progress of 0.6 gives floor(2.4) = 2, the patrol paths.
            return line(std::string(texts[stage(p, 4)]));
        }
        case Name::Photo: {
            static constexpr std::array<std::string_view, 4> texts{"Field of view sweep", "Overhead framing",
                                                                   "Camera bookmark",
                                                                   "Clean photo view · F9 screenshot"};
            return line(std::string(texts[stage(p, 4)]));
        }
        case Name::FlameMotion: {
            static constexpr std::array<std::string_view, 4> texts{
                "Steady flame lighting · no distortion", "Heat shimmer 100% · background only",
                "Flame motion 100% · cached shadow maps", "Modern High · gentle shimmer and dancing shadows"};
            return line(std::string(texts[stage(p, 4)]));
        }
        case Name::Experiment: {
            // The last two entries are the same on purpose of timing: the third caption stays up
            // for the whole second half while the stages remain quarters.
            static constexpr std::array<std::string_view, 4> texts{
                "F1 → Experiment · refill and edit mission inventory",
                "God mode and never-noticed stealth · optional gameplay tools",
                "Click a collision surface to teleport · no campaign-save changes",
                "Click a collision surface to teleport · no campaign-save changes"};
            return line(std::string(texts[stage(p, 4)]));
        }
        case Name::SnowFootprints:
            // One fifth of the clip is also how long Player::buttons holds kUp for this clip, so
            // the text changes when the walking stops.
            return line(p < 0.2f ? "Walking leaves grounded tracks in settled snow"
                                 : "Fresh snowfall buries the tracks · 10-second burial setting");

        // Lines timed by game updates.
        case Name::AnalogWalking:
            // At 30 updates a second, these windows run from 3 to 4 and from 7 to 8 seconds.
            // Update 240, where the next text begins, is also where the pad script lets go of kUp.
            if ((u >= 90 && u < 120) || (u >= 210 && u < 240))
                return line("Full stick tilt: original run speed · weapons and combat retained");
            if (u >= 240) return line("F1 → Movement · rebind Walk modifier under General → Controls");
            return line(
                "Light stick tilt / Walk modifier: borrowed ninja walk cycle and speed · optional gameplay change");
        case Name::Sheathing:
            // The limits follow the pad script: kUp is held from update 100 to 159, and kSquare is
            // pressed at 190 and again at 240, each time as a new text appears.
            if (u < 100) return line("Press Draw / sheathe: original ninja stowing animation · H by default");
            if (u < 190)
                return line("Weapons stay stowed while moving · speed, sight and vulnerability are configurable");
            if (u < 240) return line("Attack draws first · stealth kills draw immediately for their paired animation");
            return line("Armed attacks retain the hero's original moveset · assign a controller button in Controls");
        case Name::UnarmedAttacks:
            // Each text comes up shortly before the input it explains. The presses at 100, 122 and
            // 136 fall under the second text, the one with a direction at 220 under the third, and
            // the one at 340 under the last.
            if (u < 90) return line("Put away the blades · Unarmed attacks is a separate optional gameplay setting");
            if (u < 200) return line("Murreth's three-kick combo · original limb hitboxes, damage and timing");
            if (u < 300) return line("Directional attacks use the available Murreth moves · weapons remain stowed");
            return line(
                "Draw explicitly to return to the hero's own blade attacks · stealth kills still draw automatically");
        case Name::GuardControls:
            // The tests cover only updates 180 to 419. Before and after that the closing text
            // applies, which fits because the pad script holds kR1 throughout the clip.
            if (u >= 180 && u < 270) return line("The opponent pauses · recoil finishes before the next action");
            if (u >= 270 && u < 330) return line("Guard + right: one dash per press · character-relative direction");
            if (u >= 330 && u < 360) return line("Hold crouch + guard to prepare a roll");
            if (u >= 360 && u < 420) return line("Crouch + guard + left: one roll · original collision and motion");
            return line("Hold guard: stand and block frontal melee hits · original recoil · vulnerable from behind");
        case Name::Bleeding:
            if (u < 150) return line("Optional gameplay: enemy hits start bleeding · 3 HP/s in this demonstration");
            // The pad script presses kR2 at update 210, while this text is still up, and kTriangle
            // at 240, exactly when the bandage text replaces it.
            if (u < 240)
                return line(
                    "Opponent stands down · bleeding continues until treatment · cosmetic blood is independent");
            return line(
                "Use a bandage: stops blood loss without healing · chance, duration, damage and stock are configurable");

        // The player's clock and state.
        case Name::Step: return line(format("Single-step preview · {} demo game ticks", u));
        case Name::Cinematics:
            // This shows the speed set for the current third of the clip: 100, 400 and 1600 read
            // 1x, 4x and 16x. Player::step still runs at 100 percent until the cinematic starts,
            // so "4x" can stand beside "Normal gameplay at 1x".
            return line(format("Cutscene setting: {}x · {}", player.current_speed() / 100,
                               player.cinematic ? "Playing original script" : "Normal gameplay at 1x"));
        case Name::DayCycle: {
            const float seconds = float(player.ticks) / 60.0f;
            // The day starts at minute 360, which is 06:00, and moves 72 minutes each second.
            // After 10 seconds that is 1080, or 18:00; after 20 seconds the count is 1800, which
            // the remainder brings back to 06:00. It uses the ticks, not the progress, so a longer
            // clip shows more of the cycle rather than a slower one.
            const float at = std::trunc(72.0f * seconds + 360.0f);
            const uint32_t minute = uint32_t(at) % 1440;
            return line(format("{} · moving sun/moon shadows · original game logic", clock(minute)));
        }
        case Name::SightDistance: {
            // The tools may be absent, in which case the line shows the default range and stance.
            const debug::Debug& tools = tools_or_defaults(debug);
            return line(format("Sight range {}% · {} bounds", tools.sight_percent,
                               tools.sight_stance == 2 ? "Crouching" : "Standing"));
        }

        // The clip's own choices.
        case Name::EnemyBehavior:
            // The behavior comes from the catalog entry, so clips of the same feature differ only
            // by their own field here. The default branch takes every profile not listed, so a
            // newly added one would silently get the Watchman text.
            switch (clip.feature.behavior) {
                case morvek_core::ai::profiles::Combat::Original:
                    return line("Original authored decisions · same guard and starting positions");
                case morvek_core::ai::profiles::Combat::Coward:
                    return line(
                        "Coward retreats for help · valid ground and terrain cover required · recruits cannot call "
                        "again");
                case morvek_core::ai::profiles::Combat::Reckless:
                    return line("Reckless closes distance and attacks · original hitboxes, damage and recovery");
                case morvek_core::ai::profiles::Combat::Cautious:
                    return line("Cautious backs away and attacks in openings · does not interrupt committed moves");
                case morvek_core::ai::profiles::Combat::Flanker:
                    return line("Flanker alternates side dashes and attacks · ordinary collision rules");
                default:
                    return line(
                        "Watchman adapts to distance, health and player attacks · no items · F1 → Enemy behavior");
            }
        case Name::AttackAssist:
            // This too is the clip's own choice, not the player's setting, which lets two clips
            // compare the same scene.
            return line(clip.feature.assist
                            ? "Forward assist · ignores the closer guard behind · retains the front target through "
                              "the combo"
                            : "Original targeting · the closer guard behind is selected · same positions and inputs");
        case Name::Artwork:
            // A briefing page is about its text, so it is dealt with before the artwork captions;
            // the presence test must come first because a clip need not have a front-end scene.
            if (clip.frontend && clip.frontend->page == frontend::showcase::Menu::Briefing)
                return line(format("High-definition text: {}", on(settings.sharp_text)));
            // Clips not marked as artwork comparisons get a general status line; the marked ones
            // are labelled before or after by whether the pack is in use.
            if (!clip.artwork)
                return line(format("Replacement artwork: {} · original fallback when no pack is loaded",
                                   on(g.asset_pack)));
            return line(g.asset_pack ? "AFTER · Replacement artwork" : "BEFORE · Original artwork");
        case Name::Randomizer: {
            // Without a rolled run the clip's title stands in.
            if (!player.randomized) return line(clip.title);
            const auto& plan = player.randomized->plan;
            // Character 0 gives the first name and any other value the second. This is only the
            // starting point, since a rolled player model may replace it.
            std::string hero = plan.character == 0 ? "Vendaryo" : "Quira";
            // Without a model in the plan, or without a matching entry in the scene's list, the
            // character's name stays.
            if (plan.player_model)
                for (const auto& [id, label] : player.scene.models)
                    if (id == *plan.player_model) {
                        hero = label;
                        break;
                    }
            // The plan holds a health value only if the roll changed it; otherwise the word
            // "original" takes the number's place.
            const std::string hp = plan.health ? format("{}", *plan.health) : std::string("original");
            // Rounds count from zero, so the first is shown as roll 1; the value is widened before
            // the addition.
            return line(format("{} · {} HP · seed: {} · roll {}", hero, hp, player.randomized->run.document.seed,
                               uint64_t(player.randomized->run.round) + 1));
        }
        // The studio keeps its own texts; the explicit string makes a copy that the readout can
        // own.
        case Name::Studio: return line(std::string(studio::readout(clip.feature.studio)));
        // The tools pointer is passed on as it is, null included; the function below replaces a
        // null where it needs the values.
        case Name::Remake: return line(remake::readout(clip.feature.remake, player, settings, debug));
        // Features without a case end here with an empty readout, so forgetting one for a new
        // feature shows no text rather than failing.
        default: return {};
    }
}

}  // namespace presentation

namespace remake {

// Returns only the text; presentation::readout wraps it as a plain line, so these clips never show
// a meter. Features with a before and an after switch at half the clip's progress, others read the
// live settings, and the rest have one fixed text.
std::string readout(Feature feature, const Player& player, const settings::Settings& settings,
                    const debug::Debug* debug) {
    const settings::Graphics& g = settings.graphics;
    // Written as a negation so that a progress that is not a number would count as the second
    // half, in line with stage() and section(), which then choose the last part.
    const bool after = !(player.progress() < 0.5f);
    // Looks only at the halfway point, not at the settings, so a script that uses it has to make
    // its change at 0.5 as well.
    const auto pick = [&](std::string_view before, std::string_view later) {
        return std::string(after ? later : before);
    };
    switch (feature) {
        case Feature::ModernPresets:
            return format("{} · {}x MSAA · {} shadowed lamps", preset_name(g), g.samples, g.lighting.shadow_count);
        case Feature::Retro:
            // Follows the setting itself rather than the progress, so the text is right whenever
            // the script flips it.
            return settings.retro ? "F8: Original graphics · gameplay choices retained"
                                  : "F8: Your modern graphics restored";
        case Feature::GameplayProfiles: {
            // The result is an optional index, tested for presence and not for its value: index 0
            // is a valid preset and must not read as "Custom".
            const std::optional<size_t> n = settings::gameplay::current(settings, tools_or_defaults(debug));
            return n ? std::string(settings::gameplay::kPresets[*n].name) : std::string("Custom");
        }
        case Feature::SnowDrift:
            return pick("Fixed-direction shelter for comparison", "Soft drifting edges · continuous open-ground snow");
        case Feature::SnowTracks: return "Tracks gradually fill and fade beneath fresh snowfall";
        case Feature::ClearWeather:
            return pick("Settled snow before clearing",
                        "Clear weather now: accumulation, particles and tracks removed");
        case Feature::SightBounds: return "Sight bounds stop at terrain and walls";
        case Feature::DaylightLamps:
            // 720 is noon, 12 times 60 minutes. The comparison is exact, so 721 would already give
            // the night text.
            return g.sky.time == 720 ? "Noon: sunlight dominates exposed surfaces"
                                     : "Night: warm lantern fill and local shadows";
        case Feature::AreaLamps:
            return pick("Point-source lantern for comparison",
                        "Diffuse lantern · soft penumbrae · solid cap still occludes");
        case Feature::ShadowCoverage: return "Wider shadow coverage · stable slots · gradual handovers";
        case Feature::Botanical:
            return pick("Original vegetation geometry", "Botanical geometry · folded foliage / rounded stalks");
        case Feature::TreeVariation:
            return pick("Repeated original proportions", "Stable per-placement crown shapes and proportions");
        case Feature::BranchWind:
            return pick("Still foliage", "Anchored roots · branch sway · independent leaf flutter");
        case Feature::SeasonalFall: return "Falling foliage settles, scatters underfoot and fades";
        case Feature::Grapple:
            return pick("Original rope, hook and impact sprites",
                        "Round braided rope · refined hook · sparks and impact light");
        case Feature::WaterContact:
            return pick("Original water-contact sprites", "Droplets, ripples and nearby shore wetting");
        case Feature::SnowScatter:
        // Snow and puddle clips share this text, as both go through the same three gaits.
        case Feature::PuddleScatter: return "Walk → run → jump: increasing ground disturbance";
    }
    // The switch has no default, so compilers that check enum switches can point out a feature
    // without a text. This return covers a value outside the enumerators.
    return "";
}

}  // namespace remake

}  // namespace morvek_pc::demo
