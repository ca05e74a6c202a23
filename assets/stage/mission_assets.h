// Everything one main-game mission needs from the disc and the executable,
// in one record: scenery and object models with their placements, terrain,
// the texture image with every upload done, characters with their body
// models and clips, weapons, layouts, scripts, font and HUD pictures.
//
// The record is read-only once loaded, except for the active layout
// (select_layout) and imported actors (import_actor). Its large parts are
// shared between copies (the running game, save states, rewind frames) and
// copied on write, so copying a record copies references, not models. The
// field order below is also the order of its binary form.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/audio/voice.h"
#include "assets/executable_tables.h"
#include "assets/fields.h"
#include "assets/font/font.h"
#include "assets/game/stage.h"
#include "assets/hud/hud.h"
#include "assets/misc/misc.h"
#include "assets/model/model.h"
#include "assets/motion/clip.h"
#include "assets/random.h"
#include "assets/result.h"
#include "assets/script/scripts.h"
#include "assets/stage/imports.h"
#include "assets/stage/layout.h"
#include "assets/terrain.h"
#include "assets/texture/vram.h"
#include "assets/tracked.h"
#include "assets/trial/setup.h"
#include "assets/weapon/weapons.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_assets::executable {
class Executable;
}
namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_assets::trial {
struct Tables;
struct Theme;
}

namespace morvek_assets::stage {

// Tables the loader reads from the supported main executable.
inline constexpr uint32_t kStageKindsAddress = 0x80089E14;      // two i16 per stage
inline constexpr uint32_t kHeroStageKindsAddress = 0x8008E3EC;  // a byte at 2 × stage OR hero
// The stage with a second terrain map, and the first hero's last stage,
// with its tanka sprites.
inline constexpr size_t kOrvanStage = 4;
inline constexpr size_t kTankaStage = 10;
// A character kind every mission loads.
inline constexpr int16_t kAlwaysLoadedKind = 169;
// The heroes' file-name words, by hero number.
inline constexpr std::array<std::string_view, 2> kHeroWords = {"VENDARYO", "QUIRA"};

using Parts = std::vector<model::Part>;
// Body models by character model number.
using CharacterModels = std::map<int16_t, Parts>;
using Clips = std::vector<motion::Clip>;
using ImportedModels = std::map<int16_t, imports::Model>;
using VoiceSets = std::map<int16_t, std::shared_ptr<const audio::voice::VoiceSet>>;
// The item drawing's models of IMAGE/MODELS.ARC, and the common pictures up
// to the aiming sight's, entry 52: every mission holds them.
inline constexpr std::array<uint32_t, 4> kItemModels = {20, 21, 27, 28};
inline constexpr size_t kSightPicture = 52;
// Models of IMAGE/MODELS.ARC by entry number; 25 is the shadow model, 26 the
// grappling hook.
using NumberedModels = std::map<uint32_t, std::vector<model::Geometry>>;

struct MissionAssets {
    std::optional<trial::setup::Setup> trial_setup;  // tile missions only
    // The tables play only reads are held with change stamps (tracked.h):
    // edit() and assignment are their only writers, so a rewind frame copies
    // an unchanged table's form without comparing it.
    Tracked<misc::Misc> misc;
    game::Stage stage;
    std::shared_ptr<const Parts> map = std::make_shared<const Parts>();  // MAP.MAD; every part a root
    texture::Image map_image;                                           // CHIZU.TIM
    hud::MapPlacement map_placement;
    std::shared_ptr<const Parts> objects = std::make_shared<const Parts>();  // OBJECTS.MAD; one part per object
    Tracked<std::vector<std::string>> object_names;  // named object records of STAGE.CON
    Tracked<std::vector<Placement>> placements;      // named and cloned object records
    terrain::AreaMap terrain;
    std::optional<terrain::AreaMap> orvan_terrain;  // stage 4's second map
    texture::Vram vram;
    // The second game's image, when a second-game map is hosted.
    std::optional<std::shared_ptr<const texture::Vram>> sandbox_vram;
    Tracked<std::vector<texture::Image>> images;  // the 62 common pictures of IMAGES.ARC
    Tracked<std::vector<executable::Character>> characters;
    std::shared_ptr<const CharacterModels> models = std::make_shared<const CharacterModels>();
    std::shared_ptr<const ImportedModels> imported_models = std::make_shared<const ImportedModels>();
    std::vector<imports::Voice> imported_voices;
    std::shared_ptr<const VoiceSets> voice_sets = std::make_shared<const VoiceSets>();
    std::shared_ptr<const Clips> motions = std::make_shared<const Clips>();  // every clip, in load order
    std::vector<executable::MotionRegistration> registrations;
    weapon::Weapons weapons;
    Tracked<executable::DeathEvents> death_events;
    std::shared_ptr<const NumberedModels> item_models = std::make_shared<const NumberedModels>();
    // The active layout: its enemies and pickups (its bytes and index below).
    Tracked<std::vector<Enemy>> enemies;
    std::vector<Enemy> stage_enemies;  // enemy records of STAGE.CON
    std::vector<std::pair<uint64_t, Pickup>> stage_pickups;  // record number and pickup
    std::vector<Pickup> pickups;
    int16_t hero_stage_kind = 0;
    std::array<int16_t, 2> stage_kinds{};
    std::array<std::optional<imports::Reinforcement>, 2> reinforcements;
    Tracked<std::vector<executable::StoryActor>> story_actors;  // hero placeholders resolved
    Tracked<Bytes> stage_con;
    Tracked<Bytes> layout_bytes;
    uint32_t layout = 0;
    // All three layouts when the game setup draws one; absent otherwise.
    std::optional<std::vector<Layout>> layouts;
    Tracked<script::Scripts> scripts;
    Tracked<font::Font> font;
    std::vector<texture::Image> tanka_images;

    MORVEK_FIELDS(trial_setup, misc, stage, map, map_image, map_placement, objects, object_names, placements,
                  terrain, orvan_terrain, vram, sandbox_vram, images, characters, models, imported_models,
                  imported_voices, voice_sets, motions, registrations, weapons, death_events, item_models,
                  enemies, stage_enemies, stage_pickups, pickups, hero_stage_kind, stage_kinds, reinforcements,
                  story_actors, stage_con, layout_bytes, layout, layouts, scripts, font, tanka_images)
    MORVEK_VALUE_OUT_OF_LINE(MissionAssets)
    // Shared parts compare by content.
    bool operator==(const MissionAssets& other) const;
    // A decoded record places only objects it holds and has what the items
    // draw.
    Status validate() const;
    // The item models and the sight's picture are there.
    Status check_items() const;

    // The shared parts, empty when unset.
    const Parts& map_parts() const;
    const Parts& object_parts() const;
    const CharacterModels& character_models() const;
    const Clips& clips() const;
    const ImportedModels& imported_model_records() const;
    const NumberedModels& numbered_models() const;

    // Makes a layout the active one: its index, bytes, enemies and pickups
    // replace the active layout's; nothing else changes.
    void select_layout(Layout chosen);

    // Loads one disc stage (number 0 to 10) for hero 0 or 1 with layout 1
    // to 3, or 0 for all three with the first active, from the game and its
    // main executable. A non-zero outfit dresses the heroes in their
    // alternate models. The first failing step ends the load; nothing
    // partial is returned.
    static Result<MissionAssets> load_equipped(const AssetReader& game, const executable::Executable& main,
                                               size_t stage, uint16_t hero, uint32_t layout,
                                               script::Language language, int8_t outfit);

    // A tile mission on the game's engine: the theme's stage build (which
    // draws from `random`; the game goes on from the state it leaves), the
    // editor's own textures, characters, motions and weapon tables, and the
    // setup the tile-mission runtime keeps. Hero 0 or 1.
    static Result<MissionAssets> load_trial(const game::GameAssets& game, const trial::Tables& tables,
                                            const trial::Theme& theme, const trial::mission::Mission& mission,
                                            uint16_t hero, random::Random& random);

    // Triangles of the scenery and of every placed object (clones again):
    // per face its corner count minus 2, wrapping modulo 2^64.
    uint64_t triangle_count() const;

    // Adds an imported character: a new model number, the clips renumbered
    // into the imported range, its registrations rewritten to them (those
    // naming no given clip dropped) and the definition appended to the
    // character list. All or nothing: on a message the record is unchanged.
    Result<imports::Actor> import_actor(executable::Character definition, Parts parts,
                                        std::span<const motion::Clip> clips,
                                        std::shared_ptr<const texture::Vram> vram);

    // Writes the record into a rewind frame: values for the small fields,
    // the large parts shared (models and clips by identity, terrain by
    // content), the image and the weapons through their own captures.
    Status capture(checkpoint::Capture& capture) const;
};
MORVEK_CODEC_COMPILED(MissionAssets)

}  // namespace morvek_assets::stage
