// The mission editor's files of a main-game disc, made in code: TRIAL.EXE
// (555,008 bytes) with the theme character lists, the cell vertex table, the
// faces of every terrain kind, a character table and its motion registry;
// and the data volume's TRIAL/ folder: sixteen presets and theme 0, a small
// theme with a ground tile of every kind, plain, cover, block and shading
// ornaments and a 4 m ornament. Tests edit the values, then install them.
//
//     TrialFiles trial;
//     trial.theme_characters[3] = std::vector<int16_t>(64, 7);  // no terminator
//     DravelDisc game;
//     trial.install(game);
//     auto tables = Tables::load(game.open(game.files()).value());
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/executable_tables.h"
#include "assets/model/model.h"
#include "assets/motion/clip.h"
#include "assets/trial/mission.h"
#include "assets/trial/tables.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/weapon_tables.h"

namespace morvek_assets::trial {
struct Theme;
}
namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_test {

using morvek_assets::Bytes;
struct MissionDisc;

// Where TRIAL.EXE loads: its tables reach 0x800971CC, past the end of a
// file of its size loaded at the usual address.
inline constexpr uint32_t kTrialLoad = 0x80012000;

// Tile numbers of theme 0: tile k − 1 is the ground tile of kind k.
inline constexpr uint8_t kTrialGround = 0, kTrialLedge2 = 2, kTrialRamp1 = 5, kTrialWall = 7, kTrialPit = 8,
                         kTrialWater = 9;
inline constexpr uint8_t kTrialPlain = 10, kTrialCover = 11, kTrialBlock = 12, kTrialShading = 13,
                         kTrialLedge4Ornament = 14;
// Ground tiles whose words set bit 12 and 13 (kTrialBit12), bit 13 alone
// (kTrialBit13, a 2 m ledge; kTrialFlatBit13, flat ground) for the
// tile-mission runtime's cell codes.
inline constexpr uint8_t kTrialBit12 = 15, kTrialBit13 = 16, kTrialFlatBit13 = 17;
inline constexpr size_t kTrialImages = 2;

// One tile record of a theme's LND file.
struct TrialTileRecord {
    TrialTileRecord(uint16_t tile_word = 0, std::string model_name = {})
        : word(tile_word), model(std::move(model_name)) {}

    uint16_t word = 0;              // kind << 4 | bits
    std::string model;              // ornament tiles
    std::array<int16_t, 10> textures{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // ground tiles
};
Bytes lnd(const std::vector<TrialTileRecord>& tiles);

struct TrialFiles {
    TrialFiles();

    // Written as given, with a 0xFFFF after each list shorter than 64.
    std::array<std::vector<int16_t>, 12> theme_characters;
    // A cube of corners in half-cell units: corner 4k + i is corner i
    // (0 north-west, 1 north-east, 2 south-east, 3 south-west) at height
    // -k metres.
    std::array<std::array<int16_t, 3>, 32> vertices{};
    // Written with a side -1 record after each list shorter than 22.
    std::array<std::vector<morvek_assets::trial::TerrainFace>, 10> faces;
    std::vector<morvek_assets::executable::Character> characters;
    std::vector<morvek_assets::executable::MotionRegistration> motions;
    // The weapon tables (the tile-mission addresses and folder) and the
    // stealth death events TRIAL.EXE carries for the loader.
    WeaponTables weapons;
    morvek_assets::executable::DeathEvents death_events;
    // TRIAL/HUMAN/{name}.MAD of each character row by name, and
    // TRIAL/HUMAN/MOTION/{name}.AMD: COMMON, VENDARYO, QUIRA, TRIAL1 to TRIAL12.
    std::map<std::string, std::vector<morvek_assets::model::Part>> bodies;
    std::map<std::string, std::vector<morvek_assets::motion::Clip>> clips;
    // Data-volume files by short path: PRESET0.MSN to PRESET15.MSN (theme i
    // mod 12), theme 0's LND, TPD and models, and TRIAL/IMAGE's COMMON.TPD,
    // TRIALCMN.TPD, TRIAL1.TPD to TRIAL12.TPD, TIME.TIM and ROUSOKU.ARC.
    std::map<std::string, Bytes> volume;

    Bytes executable() const;
    // The tables TRIAL.EXE carries, without the file: for builders that
    // need no disc.
    morvek_assets::trial::Tables tables() const;
    // The editor data set a main-game mission's files make, so that tile
    // missions play as that mission does: its heroes' rows (kinds 0 and 1,
    // their action → clip lists, those clips in VENDARYO.AMD and QUIRA.AMD),
    // its guard's row (kGuardKind) as kinds 30 and 31, its citizen's row
    // (kCitizenKind) for the princess 5, the lord 6, 169, the herb 170 and
    // the theme kinds; the clips every other row names in COMMON.AMD; its
    // registrations, weapons and stealth deaths; a 15-part body of boxes
    // per row (the heroes red and blue, the guards teal, the others each
    // a colour of their own).
    void cast_from(const MissionDisc& mission);
    // Themes 1 to 11 where the volume lacks them: theme 0's tiles, the
    // theme's default ground a flat ground tile (the ornament there moved
    // to the end), pictures in colours of the theme's own.
    void add_themes();
    // TRIAL.EXE on the disc (named by its profile) and the volume files
    // with the bodies, clips and weapon models (a volume entry of the same
    // path is written in their place).
    void install(DravelDisc& game) const;
};

// Theme 0's tile records as the default files hold them.
std::vector<TrialTileRecord> trial_tiles();

// Theme 0 of the default files, loaded once.
const morvek_assets::trial::Theme& trial_theme();

// The default files on a disc, opened once, with every theme but 2 a copy
// of theme 0, so that the challenges of those themes load.
const morvek_assets::game::GameAssets& trial_disc();

}  // namespace morvek_test
