// A tile theme of the data volume: up to 64 tiles, each a ground tile drawn
// from ten face textures or an ornament drawn as a model, with the terrain
// kind that fixes its height and how characters walk on it; and the
// walkable area map of a mission's 32 × 32 map built from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/random.h"
#include "assets/result.h"
#include "assets/terrain.h"
#include "assets/texture/vram.h"
#include "assets/trial/mission.h"

namespace morvek_assets::trial {

struct Tables;
namespace terrain {
struct Terrain;
}

enum class Walk : uint8_t { Flat, Ramp, Wall, Pit, Water };

struct TerrainKind {
    std::string_view label;  // the name a ground tile of the kind carries
    int16_t height = 0;      // metres, negative up
    Walk walk = Walk::Flat;
};

// Terrain kinds 1 to 10, by kind − 1.
inline constexpr std::array<TerrainKind, 10> kTerrainKinds = {{
    {"Ground", 0, Walk::Flat},
    {"1 m ledge", -1, Walk::Flat},
    {"2 m ledge", -2, Walk::Flat},
    {"3 m ledge", -3, Walk::Flat},
    {"4 m ledge", -4, Walk::Flat},
    {"1 m ramp", -1, Walk::Ramp},
    {"2 m ramp", -2, Walk::Ramp},
    {"Wall", -99, Walk::Wall},
    {"Pit", 99, Walk::Pit},
    {"Water", 0, Walk::Water},
}};

// Tile word bits beside the kind (bits 4 to 7).
inline constexpr uint16_t kOrnamentBits = 0x0C00;  // either: an ornament tile
inline constexpr uint16_t kBlockBit = 0x0800;      // raises part of its cell
inline constexpr uint16_t kCoverBit = 0x2000;      // a floor laid over a pit
inline constexpr uint16_t kShadingBit = 0x4000;    // shades the ground's corners around it

struct Tile {
    std::optional<uint64_t> model;  // index into the theme's models: ornament tiles
    std::string name;               // the model's name, or the kind's label
    std::array<int16_t, 10> textures{};  // image numbers per face-texture slot, -1 none
    uint16_t flags = 0;                  // the whole tile word

    MORVEK_FIELDS(model, name, textures, flags)
    bool operator==(const Tile&) const = default;

    uint16_t kind() const { return uint16_t((flags >> 4) & 0xF); }
    bool ornament() const { return (flags & kOrnamentBits) != 0; }
};

struct Theme {
    std::vector<Tile> tiles;  // index = tile number
    std::vector<texture::Image> images;
    std::vector<std::vector<model::Geometry>> models;  // one per ornament tile
    texture::Vram vram;

    MORVEK_FIELDS(tiles, images, models, vram)
    bool operator==(const Theme&) const = default;

    // THEME{n}.LND, THEME{n}.TPD and the ornaments' models.
    static Result<Theme> load(const AssetReader& assets, uint64_t n);
    // The mission's own rules, then every map byte names a tile of its layer.
    Status validate(const mission::Mission& mission) const;
    // A cell's height in metres (negative up), clamped to ±99; -99 off the map.
    int16_t height(const mission::Mission& mission, int16_t x, int16_t z, bool with_ornament) const;
    // The walkable map: ten layers of merged cell nodes.
    Result<morvek_assets::terrain::AreaMap> collision(const mission::Mission& mission) const;
    // The stage a mission becomes: shaded, textured chunk meshes, the placed
    // ornaments and the collision map. The shading draws from `random`, so
    // the draws are part of the result.
    Result<terrain::Terrain> build(const mission::Mission& mission, const Tables& tables,
                                   random::Random& random) const;

    // The tile a map byte names (low six bits), none for 0xFF or past the tiles.
    const Tile* tile(uint8_t byte) const;
};

}  // namespace morvek_assets::trial

namespace morvek_assets::terrain {

// Joins neighbouring whole-cell flat nodes of equal height and surface in
// place; a node merged into another keeps division 0. With `same_size`
// only nodes of equal extent join, along a row on even passes and along a
// column on odd ones.
void merge(std::vector<Node>& nodes, bool same_size);

}  // namespace morvek_assets::terrain
