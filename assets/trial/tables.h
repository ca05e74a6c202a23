// The mission editor's own tables, read from its executable on the user's
// disc once the file is proved the supported build: the characters each tile
// theme offers, the cell vertices and the faces of each terrain kind, with
// the character rows and motion registry of that executable.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/executable_tables.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/trial/mission.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_assets::trial {

inline constexpr std::string_view kTrialPath = "MORVEK/TRIAL.EXE";
inline constexpr uint64_t kTrialSize = 555008;
inline constexpr uint32_t kThemeListAddress = 0x80087DC0;
inline constexpr uint32_t kMotionTableAddress = 0x80087DF0;
inline constexpr uint32_t kCharacterTableAddress = 0x80089DC0;
inline constexpr uint32_t kVertexAddress = 0x8008D720;
inline constexpr uint32_t kFaceAddress = 0x8008D820;
inline constexpr size_t kThemes = 12;
inline constexpr size_t kThemeKinds = 64;  // most characters of one theme
inline constexpr size_t kVertices = 32;
inline constexpr size_t kTerrainKindCount = 10;
inline constexpr size_t kKindFaces = 22;  // most faces of one terrain kind

// One face of a cell of a terrain kind.
struct TerrainFace {
    int64_t side = 0;   // 4 a top face, else a side turned with the cell
    uint8_t mode = 0;   // 0 the whole texture, 1 its upper half, 2 its lower
    uint64_t slot = 0;  // the tile's face-texture slot, 0 to 9
    std::array<uint64_t, 4> corners{};  // indices into the vertex table

    MORVEK_FIELDS(side, mode, slot, corners)
    bool operator==(const TerrainFace&) const = default;
};

// A corner index turned by a cell's variant (a quarter turn each): the low
// two bits advance by the variant, within each group of four.
inline uint64_t turn_corner(uint64_t index, uint64_t variant) { return (index & ~uint64_t(3)) | ((index + variant) & 3); }

struct Tables {
    std::vector<executable::Character> character_table;
    std::vector<executable::MotionRegistration> motion_table;
    std::array<std::vector<int16_t>, kThemes> theme_characters;
    Bytes executable;  // the whole file, for readers that wrap it again
    std::array<std::array<int16_t, 3>, kVertices> vertices{};  // x, z half cells; y metres, negative up
    std::array<std::vector<TerrainFace>, kTerrainKindCount> faces;  // terrain kinds 1 to 10

    MORVEK_FIELDS(character_table, motion_table, theme_characters, executable, vertices, faces)
    bool operator==(const Tables&) const = default;

    // Proves TRIAL.EXE the supported build (size, then the profile's digest)
    // before reading any table.
    static Result<Tables> load(const game::GameAssets& game);
    // The sixteen example missions of the data volume; a file that does not
    // decode is named by its number from 1.
    static Result<std::vector<mission::Mission>> presets(const AssetReader& assets);
};

}  // namespace morvek_assets::trial
