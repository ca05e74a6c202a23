// Everything a second-game world is built from for one mission area and one
// hero: the stage level, the executable's and the data module's rule tables,
// the actor registry with the clips, rigs and weapon models of every kind the
// area can place, and the campaign table. The world never holds it: every
// world operation that needs game data is handed it. Once loaded it changes
// only between frames, when an actor kind or an import is added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/frozen.h"
#include "assets/model/model.h"
#include "assets/morvek2/camera.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/combat.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/items.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/loot.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "assets/weapon/weapons.h"
#include "core/effects/texture.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_core::morvek2::world::assets {

using morvek_assets::Result;
using morvek_assets::Status;

// The model the story character of map 12 wears there. No disc was at hand
// to read the real name: this stand-in obeys the model name rule and is
// replaced once the name is known.
inline constexpr std::string_view kStoryModel = "story0";
// Map 12's answer when the disc holds no model of that name.
inline constexpr std::string_view kNoStoryModel =
    "Map 12's story character needs its retail model name, which this build does not have";
// The motion spline basis of the executable: 33 rows of four weights.
using SplineBasis = std::array<std::array<int16_t, 4>, 33>;
// An item placed on an imported stage: its kind and position.
using Pickup = std::pair<uint8_t, morvek_core::math::Vector3<int32_t>>;

struct Assets {
    morvek_assets::morvek2::campaign::Campaign campaign;
    int16_t ambience_interval = 0;
    morvek_assets::morvek2::items::Items items;
    morvek_assets::morvek2::effects::Sprites sprites;
    morvek_assets::morvek2::effects::Rules effect_rules;
    morvek_assets::morvek2::camera::Tables camera_tables;
    size_t hero = 0;      // 0 Vendaryo, 1 Quira, 2 Brennomar
    size_t sequence = 0;  // of the stage layout loaded for
    int32_t draw_distance = 0;
    actor::Resources resources;
    std::vector<int16_t> cast;  // the kinds the stage layout may place
    morvek_assets::morvek2::level::Level level;
    // By model name; each rig held once, so a rewind frame of an unchanged
    // rig neither copies nor compares its image.
    std::map<std::string, morvek_assets::Frozen<morvek_assets::morvek2::characters::Rig>> rigs;
    std::map<std::string, std::vector<morvek_assets::model::Part>> weapon_models;
    morvek_assets::texture::Vram weapon_textures;
    // Stored and written without being read here.
    std::map<std::string, std::shared_ptr<const morvek_assets::weapon::ImportedModel>> imported_models;
    std::map<std::string, std::vector<std::string>> model_sources;
    std::map<uint32_t, std::string> imported_part_names;  // by level model part index
    std::vector<morvek_core::effects::texture::TextureScroll> texture_scrolls;
    std::vector<Pickup> pickups;
    morvek_assets::morvek2::loot::Loot loot;
    morvek_assets::morvek2::collision::Rules collision_rules;
    morvek_assets::morvek2::combat::Rules combat_rules;
    SplineBasis spline_basis{};

    MORVEK_FIELDS(campaign, ambience_interval, items, sprites, effect_rules, camera_tables, hero, sequence,
                  draw_distance, resources, cast, level, rigs, weapon_models, weapon_textures, imported_models,
                  model_sources, imported_part_names, texture_scrolls, pickups, loot, collision_rules,
                  combat_rules, spline_basis)
    MORVEK_VALUE_OUT_OF_LINE(Assets)
    // Shared parts compare by content.
    bool operator==(const Assets& other) const;

    // The area of the layout's map and sequence for `hero` (0 to 2), wearing
    // the alternate outfit when `alternate` is set. The first failure ends
    // the load and nothing of it is kept.
    static Result<Assets> equipped(const morvek_assets::morvek2::DiscInput& input, size_t hero,
                                   const morvek_assets::morvek2::layout::Layout& layout, bool alternate);

    // Makes one more actor kind placeable: its missing clips, its rig and its
    // weapon models. What was inserted before a failure stays.
    Status load_actor(const morvek_assets::morvek2::DiscInput& input, int16_t kind);

    // Replaces the level by the stage of a main game's freshly built `Game`
    // (read only) and fills the pickups and texture scrolls from it. A
    // failure leaves the value partly converted, for the caller to drop.
    Status import_stage(const morvek_core::game::Game& game);

    // `cast` becomes the actors' distinct kinds in ascending order, and each
    // kind is loaded in that order; the first failure is returned.
    Status import_cast(const morvek_assets::morvek2::DiscInput& input,
                       const std::vector<morvek_assets::morvek2::layout::Actor>& actors);

    // The area standing for the mission of a main game's freshly built
    // `Game` (read only), for `hero` wearing the alternate outfit when
    // `alternate` is set: the tables of map 8, the main-game stage as its
    // level, its enemies and story actors loaded, and a campaign of one
    // gameplay sequence and its results. The layout places the live roster
    // but the player. Nothing is kept on a failure.
    static Result<std::pair<Assets, morvek_assets::morvek2::layout::Layout>> dravel_campaign(
        const morvek_assets::morvek2::DiscInput& input, const morvek_core::game::Game& game, size_t hero,
        bool alternate);

    // The second-game kind of a main-game actor kind, as the stage import
    // translates it; none where the second game has no such actor.
    static std::optional<int16_t> dravel_actor_kind(uint16_t kind);

    // Writes the value into a rewind frame or save state in field order, its
    // large immutable parts shared.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};
MORVEK_CODEC_COMPILED(Assets)

}  // namespace morvek_core::morvek2::world::assets
