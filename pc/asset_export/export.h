// The HD-pack template of a mission: every disc model as an OBJ, every
// texture as a PNG named by its identity, the shared materials, a catalog
// of what was exported and where the mission uses it, and a pack.json that
// a pack loader reads back as the starting point of an artwork pack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/visuals/catalog.h"
#include "pc/asset_export/usage.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_assets::stage {
struct MissionAssets;
}

namespace morvek_pc::visuals::exports {

// One exported model as the catalog lists it.
struct Model {
    std::string id;     // the model identity
    std::string label;
    std::string file;   // the OBJ, relative to the folder
    uint64_t vertices = 0;  // "v" lines
    uint64_t faces = 0;     // "f" lines: triangles
    MORVEK_FIELDS(id, label, file, vertices, faces)
    bool operator==(const Model&) const = default;
};

// catalog.json, members in field order.
struct Manifest {
    uint32_t version = 1;
    std::string stage;  // the stage key of the map models' identities
    std::string units;
    std::string alpha;
    std::vector<std::string> textures;  // ascending
    usage::Details texture_details;
    nlohmann::ordered_json mission_usage;
    std::vector<Model> models;  // in model-source order
    nlohmann::ordered_json json_write() const;
};

inline constexpr const char* kUnits =
    "Original game units; negative Y is up. Actor parts are local to the existing animation rig.";
inline constexpr const char* kAlpha =
    "PNG alpha 0 = hole, 128 = PS1 semi-transparency flag, 255 = opaque. Blend mode is still selected by the face.";

// The texture regions of the template: every face region of the mission's
// models, then each sprite definition's, each with its identity.
catalog::Regions texture_regions(const morvek_assets::stage::MissionAssets& assets);

// A 32-bit float as fixed-point text with that many decimals, correctly
// rounded from its exact value (ties to even), in any locale.
std::string fixed(float value, int decimals);

// Writes the template of the game's mission into a new or empty folder and
// prints one summary line. The first failure ends the export; what was
// written before it stays.
morvek_assets::Status write(const morvek_core::game::Game& game, const std::filesystem::path& folder);

}  // namespace morvek_pc::visuals::exports
