// The launch options of a main-game mission: which mission, which hero,
// which enemy layout, the difficulty and the caption language.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "assets/fields.h"
#include "assets/script/language.h"
#include "core/ai/difficulty.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::session {

// The starting equipment handed to the hero: item counts 0 to 19; byte 19
// is also the outfit (0 normal, 1 armour, 0xFF alternate).
inline constexpr size_t kEquipmentBytes = 20;
using Equipment = std::array<uint8_t, kEquipmentBytes>;
inline constexpr size_t kOutfitByte = 19;
inline constexpr Equipment kDefaultEquipment{0xFF, 0x0A, 0x05, 0x02};
// The seed of a game built without one.
inline constexpr uint32_t kDefaultSeed = 1;

struct Options {
    uint64_t mission = 1;  // 1 to 10; 0 the training
    int16_t character = 0;  // 0 Vendaryo, 1 Quira
    uint64_t layout = 1;  // 1 to 3; 0 a random layout
    morvek_core::ai::Difficulty difficulty = morvek_core::ai::Difficulty::Normal;
    std::optional<morvek_assets::script::Language> language;  // none keeps the language chosen elsewhere
    MORVEK_FIELDS(mission, character, layout, difficulty, language)

    // Reads (name, value) pairs over the defaults; a later pair of one name
    // replaces the earlier value. The first bad pair ends the parse.
    static morvek_assets::Result<Options> parse(std::span<const std::string> arguments);

    // The chosen mission as a new game with the generator at `seed`; the
    // hero takes the equipment, whose outfit byte is cleared in the
    // caller's record once the mission is loaded.
    morvek_assets::Result<morvek_core::game::Game> load_equipped(const morvek_assets::game::GameAssets& assets,
                                                                 uint32_t seed, Equipment& equipment) const;
    // The same with seed 1 and the default equipment.
    morvek_assets::Result<morvek_core::game::Game> load(const morvek_assets::game::GameAssets& assets) const;

    friend bool operator==(const Options&, const Options&) = default;
};

}  // namespace morvek_pc::session
