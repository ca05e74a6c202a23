// A second-game stage map: one of the 24 folders of the volume, with its
// grid and scenery, object models and placements, textures with scrolling
// water, collision, background and shade table, and the two values GAME.EXE
// keeps per map. The loader assembles it in a fixed order, reading every file
// afresh on each call; texture archives are unrelocated ARC archives of TIM
// images uploaded into the stage's Vram.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/frozen.h"
#include "assets/game/stage.h"
#include "assets/model/model.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/level/background.h"
#include "assets/morvek2/level/grid.h"
#include "assets/morvek2/level/objects.h"
#include "assets/morvek2/level/scenery.h"
#include "assets/morvek2/level/shading.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_assets::morvek2::level {

// More than any archive of the game holds; refused before anything is
// uploaded.
inline constexpr uint32_t kMaxTextures = 4096;
inline constexpr uint32_t kMaxObjectModels = 1024;
inline constexpr uint32_t kMapCount = 24;
inline constexpr uint32_t kMapRecordSize = 20;
inline constexpr int32_t kMaxDrawDistance = 32767;
// Scenery parts hang from no part of the stage.
inline constexpr int16_t kSceneryParent = -1000;

using objects::Variant;

// "o:\cdimage\game\stage\map" and the index in decimal.
std::string directory(uint32_t index);

// Every TIM of the archive in entry order; the first failure ends the call,
// keeping what was uploaded before it.
Status upload_textures(ByteSpan archive, morvek_assets::texture::Vram& vram);

// Copies the two water pictures of a water map beside the stage's textures
// and scrolls them; other maps are left as they are.
Status initialize_water(uint32_t index, morvek_assets::texture::Vram& vram);

// The object variant the Japanese disc loads for a sequence on a map.
Variant scene_variant(uint32_t map, uint32_t sequence, bool story);

using Stumps = std::map<uint32_t, morvek_assets::model::Part>;

// The stump of every object model a tree placement uses, built from the
// object archive once per model and resolved against the stage's texels.
Result<Stumps> stumps(const objects::Objects& objects, ByteSpan archive, const morvek_assets::texture::Vram& vram);

using Parts = std::vector<morvek_assets::model::Part>;

// Half the vertical extent of a model over all its geometry, from the game's
// running extremes: a model without vertices gives (-32,768 - 32,767) / 2.
int32_t half_height(const morvek_assets::model::Part& part);

// An imported main-game stage takes map number stage + 24.
inline constexpr uint64_t kImportedMapBase = 24;

// The stage's conveyor table, indexed by a surface's slope code: at most
// kSurfaceTableEntries entries; a code without an entry moves nothing. No
// loader fills it yet, so a loaded or imported level has none. (The slope
// pushes are the collision rules' pairs.)
inline constexpr size_t kSurfaceTableEntries = 16;

// A conveyor entry: kind 1 moves actors toward `direction`; other kinds do
// nothing.
inline constexpr uint16_t kConveyorKind = 1;
struct Conveyor {
    uint16_t kind = 0;
    uint16_t direction = 0;  // 4,096 to a turn

    MORVEK_FIELDS(kind, direction)
    bool operator==(const Conveyor&) const = default;
};

// The large parts that never change after loading are each held once: copies
// of a level share them, a writer copies first (`edit`), and a rewind frame
// of an unchanged level neither copies nor compares them.
struct Level {
    uint32_t index = 0;
    std::optional<morvek_assets::game::Stage> stage;  // empty in a level read from the disc
    int32_t draw_distance = 1;
    Frozen<grid::Grid> grid;
    Frozen<Parts> scenery;        // one per occupied cell, in cell order
    Frozen<Parts> object_models;  // in archive order
    std::vector<int32_t> object_sizes;  // half the vertical extent of each object model
    Stumps stumps;
    objects::Objects objects;
    Frozen<morvek_assets::texture::Vram> vram;
    Frozen<collision::Collision> collision;
    background::Background background;
    shading::Shading shading;
    std::vector<Conveyor> conveyors;  // by slope code
    // Read by the world's scenery each frame; empty after loading.
    std::vector<level::scenery::Emitter> emitters;
    std::vector<level::scenery::LightColour> stage_lights;  // fires and torches; 16 or more when present
    std::vector<level::scenery::LightColour> light_colours;
    std::vector<level::scenery::SceneryModel> scenery_models;   // height offsets
    std::vector<level::scenery::SceneryModel> scenery_extents;  // half extents

    MORVEK_FIELDS(index, stage, draw_distance, grid, scenery, object_models, object_sizes, stumps, objects, vram,
                  collision, background, shading, conveyors, emitters, stage_lights, light_colours,
                  scenery_models, scenery_extents)
    MORVEK_VALUE_OUT_OF_LINE(Level)
    bool operator==(const Level&) const;
    // The renderer and the environment index scenery, models and stumps by
    // the numbers the load guarantees; a decoded level must keep them. An
    // imported stage (`stage` present) is numbered after its stage and its
    // grid cells number every grid position rather than the scenery.
    // The conveyor table holds at most kSurfaceTableEntries entries.
    Status validate() const;

    // The conveyor entry of a slope code; none past the table.
    std::optional<Conveyor> conveyor(uint32_t code) const;

    // Every load of a map goes through this one.
    static Result<Level> load_variant(const DiscInput& input, uint32_t index, Variant variant,
                                      std::optional<uint32_t> sequence);
    // The Japanese disc's variant for the sequence.
    static Result<Level> japanese_scene(const DiscInput& input, uint32_t map, uint32_t sequence, bool story);
    // The maps whose folder holds a grid, ascending.
    static Result<std::vector<uint32_t>> available(const DiscInput& input);

    // Writes the level into a rewind frame or save state, its large parts
    // shared.
    Status capture(checkpoint::Capture& capture) const;
};
MORVEK_CODEC_COMPILED(Level)

}  // namespace morvek_assets::morvek2::level
