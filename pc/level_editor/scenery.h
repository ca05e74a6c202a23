// Which game a studio item comes from, and the scenery entries that place
// one of its disc models or a custom model.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "pc/level_editor/custom.h"

namespace morvek_pc::level_editor::project {

// Which game a studio item comes from; values order as declared, so a game
// and a stage number key ordered maps.
enum class Game : uint8_t { Morvek, Morvek2 };
MORVEK_ENUM_NAMES(Game, "Morvek", "Morvek2")

// One placed model: a part of a disc source (game, stage), or a custom
// model, which still stores and range-checks the disc fields.
struct Scenery {
    static constexpr std::string_view json_name = "Scenery";
    std::optional<custom::Model> custom;  // none: the disc part
    std::string name;
    Game game = Game::Morvek;
    uint64_t stage = 0;  // a first-game stage, or a second-game map
    uint64_t part = 0;   // in the source's part list
    std::array<int32_t, 3> position{};
    int16_t yaw = 0;  // 4096 to a turn
    MORVEK_FIELDS(custom, name, game, stage, part, position, yaw)
    bool operator==(const Scenery&) const = default;
};

}  // namespace morvek_pc::level_editor::project
