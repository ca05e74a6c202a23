// The main executable's stage table: the eleven stages from which the launch
// options, the campaign and the mission loader pick a mission.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::game {

inline constexpr uint32_t kStageTableAddress = 0x80011F18;
inline constexpr uint32_t kStageAuxAddress = 0x8008ED50;
inline constexpr size_t kStageCount = 11;
inline constexpr size_t kStageRecordSize = 28;

struct Stage {
    uint64_t index = 0;                 // position in the table, the mission loader's stage number
    int32_t mission = 0;                // the key the launch options and the campaign select by; 0 the training
    std::string title;                  // display name, white space collapsed
    std::string folder;                 // the stage's folder in the data volume: STAGE/{folder}/...
    std::array<int32_t, 3> focus{};     // world position the camera aims at when a mission is set up
    int32_t param = 0;                  // carried for the mission loader
    uint64_t aux = 0;                   // the second table's i16, sign-extended
    MORVEK_FIELDS(index, mission, title, folder, focus, param, aux)

    // The player's start facing: the low 16 bits of the second table's value.
    uint16_t start_facing() const { return static_cast<uint16_t>(aux & 0xFFFF); }
    // The item slot a top grade unlocks.
    int32_t reward_slot() const { return param; }
    friend bool operator==(const Stage&, const Stage&) = default;
};

// The eleven stages of a main executable.
Result<std::vector<Stage>> read_stages(const executable::Executable& main);

// Runs of Unicode white space become one space; none at either end.
std::string collapse_white_space(std::string_view text);
// "\" becomes "/", trailing "/" go, then the last component.
std::string folder_of(std::string_view path);

}  // namespace morvek_assets::game
