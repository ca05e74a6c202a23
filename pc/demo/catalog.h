// A showcase catalog's clips: short scripted scenes that each stage one
// mission, one hero, one visual preset and one demonstrated feature, with a
// camera shot and optional staging. The catalog's reader owns the bounds
// and the rules between keys; everything else reads clips as declared here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/ai/profiles.h"
#include "pc/demo/framing.h"
#include "pc/demo/randomized.h"
#include "pc/demo/remake.h"
#include "pc/demo/studio.h"
#include "pc/frontend/showcase.h"

namespace morvek_assets::codec {
class JsonPull;
}

namespace morvek_pc::demo::catalog {

// The demonstrated feature. Four names carry data, each in its own member;
// every other member keeps its default.
struct Feature {
    // The order is the feature's number.
    enum class Name : uint8_t {
        Randomizer,
        Studio,
        Remake,
        Presets,
        Lanterns,
        FireLights,
        FlameMotion,
        Shadows,
        Moon,
        DayCycle,
        Rain,
        Rainstorm,
        Snowstorm,
        Blizzard,
        RainReflections,
        RainHaze,
        RainPuddles,
        RoofDrips,
        RainWind,
        SnowWind,
        SnowFootprints,
        BloodSnow,
        GrenadeLight,
        VeskLight,
        Experiment,
        Snow,
        Water,
        WaterReflective,
        Waterfalls,
        Vegetation,
        CharacterRefinement,
        HeroModels,
        SecondaryMotion,
        Breeze,
        Blood,
        WoundSpurts,
        Bleeding,
        DeathGush,
        Dismemberment,
        ShopLighting,
        Gunfire,
        WeaponSparks,
        GuardControls,
        AnalogWalking,
        Sheathing,
        UnarmedAttacks,
        AttackAssist,
        EnemyBehavior,
        WeaponFinishes,
        TextureSampling,
        Reconstruction,
        Antialiasing,
        ModelDetail,
        Interpolation,
        PlayerModels,
        ContactShading,
        Bloom,
        Atmosphere,
        ColorGrading,
        Inspection,
        Collision,
        FreeCamera,
        EnemySimulation,
        Simulation,
        Cinematics,
        Performance,
        Artwork,
        DistanceFiltering,
        Surfaces,
        LightRange,
        LightBudget,
        MovableLight,
        ShadowQuality,
        SkyDirection,
        SkyQuality,
        ImageFinish,
        SightDistance,
        Teleport,
        Photo,
        Interface,
        Step,
    };

    Name name = Name::Randomizer;
    studio::Feature studio = studio::Feature::Workspace;     // of `Studio`
    remake::Feature remake = remake::Feature::ModernPresets;  // of `Remake`
    bool assist = false;  // of `AttackAssist`: forward melee assist instead of the retail targeting
    morvek_core::ai::profiles::Combat behavior = morvek_core::ai::profiles::Combat::Original;  // of `EnemyBehavior`

    bool operator==(const Feature&) const = default;

    // JSON form: the name, or an object whose one key is the name and whose
    // value is the feature's data (null for a feature without data).
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};
MORVEK_ENUM_NAMES(Feature::Name, "randomizer", "studio", "remake", "presets", "lanterns", "fire-lights",
                  "flame-motion", "shadows", "moon", "day-cycle", "rain", "rainstorm", "snowstorm", "blizzard",
                  "rain-reflections", "rain-haze", "rain-puddles", "roof-drips", "rain-wind", "snow-wind",
                  "snow-footprints", "blood-snow", "grenade-light", "vesk-light", "experiment", "snow", "water",
                  "water-reflective", "waterfalls", "vegetation", "character-refinement", "hero-models",
                  "secondary-motion", "breeze", "blood", "wound-spurts", "bleeding", "death-gush", "dismemberment",
                  "shop-lighting", "gunfire", "weapon-sparks", "guard-controls", "analog-walking", "sheathing",
                  "unarmed-attacks", "attack-assist", "enemy-behavior", "weapon-finishes", "texture-sampling",
                  "reconstruction", "antialiasing", "model-detail", "interpolation", "player-models",
                  "contact-shading", "bloom", "atmosphere", "color-grading", "inspection", "collision",
                  "free-camera", "enemy-simulation", "simulation", "cinematics", "performance", "artwork",
                  "distance-filtering", "surfaces", "light-range", "light-budget", "movable-light",
                  "shadow-quality", "sky-direction", "sky-quality", "image-finish", "sight-distance", "teleport",
                  "photo", "interface", "step")

// The camera shot; its JSON form is its name, and the order is its number.
enum class Shot : uint8_t { Player, Lamp, Fire, Guard, Wide, Cinematic, Gameplay };
MORVEK_ENUM_NAMES(Shot, "player", "lamp", "fire", "guard", "wide", "cinematic", "gameplay")

// A recording as a catalog writes it: the path as a string.
struct StoredRecording {
    static constexpr std::string_view json_name = "Recording";
    static constexpr size_t json_required = 1;
    static constexpr bool json_deny_unknown = true;

    std::string path;
    uint32_t start_tick = 0;

    MORVEK_FIELDS(path, start_tick)
};

// An input recording that drives the player.
struct Recording {
    std::filesystem::path path;  // a user catalog's relative path is joined onto the catalog's folder
    uint32_t start_tick = 0;     // recorded updates played before the clip's clock starts

    MORVEK_FIELDS(path, start_tick)
    using json_stored = StoredRecording;
    static Recording from_stored(const StoredRecording& s) { return {s.path, s.start_tick}; }
    bool operator==(const Recording&) const = default;
};

// One clip, its members in the catalog's key order.
struct Clip {
    std::string id;           // 1 to 64 of a-z, 0-9 and '-': the name in listings and file names
    std::string title;        // caption title, list entry and video chapter title
    std::string description;  // caption text and the list's second line
    uint16_t seconds = 0;     // length in clip time
    uint64_t mission = 0;     // 0 the training, 1 to 10 the campaign's
    int16_t character = 0;    // 0 Vendaryo, 1 Quira
    bool alternate_outfit = false;  // the hero starts in the armour outfit
    uint16_t preset = 0;            // built-in visual preset
    Feature feature;
    Shot shot = Shot::Player;
    std::optional<bool> artwork;  // the artwork-pack setting of the feature script, when given
    std::optional<bool> fog;      // the fog setting at the feature script's start, when given
    std::optional<framing::Path> camera;
    std::optional<Recording> recording;
    bool hud = false;         // the game's HUD is shown
    bool sharp_text = false;  // the sharp-text setting of the clip
    uint16_t weather_warmup = 0;  // seconds of weather run ahead, 30 weather ticks a second
    std::optional<frontend::showcase::Scene> frontend;  // a front-end page staged instead of gameplay
    std::optional<uint8_t> music;                        // the track started with the clip
    std::optional<randomized::Scene> randomizer;         // of the randomizer feature

    MORVEK_FIELDS(id, title, description, seconds, mission, character, alternate_outfit, preset, feature, shot,
                  artwork, fog, camera, recording, hud, sharp_text, weather_warmup, frontend, music, randomizer)
    bool operator==(const Clip&) const = default;
};

// A catalog's bytes as its clips in catalog order, or the one message of the
// first fault: the reader's, or that of the first clip breaking a rule.
morvek_assets::Result<std::vector<Clip>> parse(std::span<const uint8_t> bytes);

// The catalogs the program carries: what `demo` plays, what `--studio`
// plays, and the benchmark's scenes.
enum class Builtin : uint8_t { Showcase, Studio, Benchmark };
// A built-in catalog's text, as the source tree holds it.
std::span<const uint8_t> builtin_text(Builtin which);
// The built-in showcase catalog, parsed anew at every call.
morvek_assets::Result<std::vector<Clip>> builtin();
// The same for any built-in catalog.
morvek_assets::Result<std::vector<Clip>> builtin(Builtin which);

}  // namespace morvek_pc::demo::catalog
